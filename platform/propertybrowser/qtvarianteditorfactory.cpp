/*
 * Builds the editor widgets for variant properties and keeps them showing the manager's values.
 * createEditor picks a widget by property type: line edit, check box, spin box, combo box, or
 * QtValueButtonEditor for colours and fonts. Every editor is registered in two maps: editorsOf
 * lists the editors of a property, and propertyOf gives the property of an editor. The manager's
 * value and attribute signals refresh each editor under a signal blocker. User input travels
 * through commit into the manager's setValue, and the manager's signal then brings the change back
 * to every editor. Colour and font values come from a modal dialog, which setValueDialog can
 * replace for every factory at once.
 */
#include "qtvarianteditors_p.h"
#include "qtvariantproperty.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

// The left margin makes room for the swatch, which is drawn at x = 2 by paintEvent. For example, a
// 16-pixel font gives a 12-pixel swatch and an 18-pixel margin. The label ignores its width hint
// so a long value cannot widen the editor. The button is the focus proxy, so focusing the editor
// focuses the button.
QtValueButtonEditor::QtValueButtonEditor(bool showSwatch, QWidget* parent)
    : QWidget(parent)
    , m_showSwatch(showSwatch)
    , m_text(new QLabel(this))
    , m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    const int swatch = fontMetrics().height() - 4;
    layout->setContentsMargins(showSwatch ? swatch + 6 : 2, 0, 0, 0);
    layout->setSpacing(2);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_button->setText(QStringLiteral("..."));
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_button);
}

// Only the swatch area is repainted, and only when the colour changes. Without a swatch the colour
// is not stored.
void QtValueButtonEditor::showValue(const QString& text, const QColor& color)
{
    m_text->setText(text);
    if (m_showSwatch && color != m_color) {
        m_color = color;
        update(swatchRect());
    }
}

// The white base lets translucent colours show against white. An invalid colour gets a diagonal
// stroke instead of a fill.
void QtValueButtonEditor::paintEvent(QPaintEvent*)
{
    if (!m_showSwatch)
        return;
    QPainter painter(this);
    const QRect r = swatchRect();
    painter.fillRect(r, Qt::white);
    if (m_color.isValid()) {
        painter.fillRect(r, m_color);
    } else {
        painter.setPen(QPen(palette().color(QPalette::Mid)));
        painter.drawLine(r.bottomLeft(), r.topRight());
    }
    painter.setPen(QPen(palette().color(QPalette::Dark)));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// A square whose side is the font height minus 4, centred vertically. For example, with a 19-pixel
// widget and a 16-pixel font the side is 12 and the top is at y = 3.
QRect QtValueButtonEditor::swatchRect() const
{
    const int side = fontMetrics().height() - 4;
    return QRect(2, (height() - side) / 2, side, side);
}

class QtVariantEditorFactoryPrivate
{
public:
    explicit QtVariantEditorFactoryPrivate(QtVariantEditorFactory* factory)
        : q(factory)
    {
    }

    void registerEditor(QWidget* editor, QtProperty* property);
    void updateEditor(QWidget* editor, QtProperty* property);
    void updateEditors(QtProperty* property);
    void commit(QWidget* editor, const QVariant& value);
    void askForValue(QtValueButtonEditor* editor);
    void forgetProperty(QtProperty* property);

    QtVariantEditorFactory* q;
    QHash<QtProperty*, QList<QWidget*>> editorsOf;
    QHash<QWidget*, QtProperty*> propertyOf;
};

namespace
{
// A function-local static, so one dialog hook serves every factory in the process. While it is
// empty, qtDialog is used.
QtVariantEditorFactory::ValueDialog& valueDialog()
{
    static QtVariantEditorFactory::ValueDialog dialog;
    return dialog;
}

// Any kind other than Color is treated as a font. A cancelled dialog returns an invalid QVariant,
// which askForValue takes as "no change".
QVariant qtDialog(int propertyType, const QVariant& current, QWidget* parent)
{
    if (propertyType == QVariant::Color) {
        const QColor c = QColorDialog::getColor(current.value<QColor>(), parent, QString(), QColorDialog::ShowAlphaChannel);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, current.value<QFont>(), parent);
    return ok ? QVariant(f) : QVariant();
}
// The value as the narrow value column shows it: a colour's alpha only when it is not opaque.
QString shortText(const QVariant& value)
{
    if (value.userType() == QMetaType::QFont) {
        const QFont f = value.value<QFont>();
        return QStringLiteral("%1, %2").arg(f.family()).arg(f.pointSize());
    }
    const QColor c = value.value<QColor>();
    if (!c.isValid())
        return QString();
    QString text = QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue());
    if (c.alpha() != 255)
        text += QStringLiteral(", %1").arg(c.alpha());
    return text;
}
} // namespace

// When the widget is destroyed, it is dropped from both maps. A property's list is erased once it
// is empty, so editorsOf keys only properties that still have editors. If the property was
// forgotten first, the lookup finds nothing.
void QtVariantEditorFactoryPrivate::registerEditor(QWidget* editor, QtProperty* property)
{
    editorsOf[property].append(editor);
    propertyOf.insert(editor, property);
    QObject::connect(editor, &QObject::destroyed, q, [this, editor]() {
        QtProperty* property = propertyOf.take(editor);
        auto it = editorsOf.find(property);
        if (it != editorsOf.end()) {
            it->removeOne(editor);
            if (it->isEmpty())
                editorsOf.erase(it);
        }
    });
}

void QtVariantEditorFactoryPrivate::updateEditor(QWidget* editor, QtProperty* property)
{
    QtVariantPropertyManager* manager = q->propertyManager(property);
    if (!manager)
        return;
    const QVariant value = manager->value(property);
    // The blocker keeps the editor's change signals quiet while the value is filled in, so a
    // refresh is never committed back as a user edit.
    const QSignalBlocker blocker(editor);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // An equal text is left alone, so the cursor stays where the user types.
        if (line->text() != value.toString())
            line->setText(value.toString());
    } else if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        box->setChecked(value.toBool());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // The spin range comes from the property's minimum and maximum attributes before the value
        // is set, so the value is not clipped by an older range.
        spin->setRange(manager->attributeValue(property, QStringLiteral("minimum")).toInt(),
                       manager->attributeValue(property, QStringLiteral("maximum")).toInt());
        spin->setValue(value.toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QStringList names = manager->attributeValue(property, QStringLiteral("enumNames")).toStringList();
        // The combo is rebuilt only when its item texts differ from the enum names. An empty name
        // list leaves the index at -1, so no item is selected.
        bool same = combo->count() == names.size();
        for (int i = 0; same && i < names.size(); ++i)
            same = combo->itemText(i) == names.at(i);
        if (!same) {
            combo->clear();
            combo->addItems(names);
        }
        combo->setCurrentIndex(value.toInt());
    } else if (auto* button = qobject_cast<QtValueButtonEditor*>(editor)) {
        button->showValue(shortText(value), value.value<QColor>());
    }
}

// Works on a copy of the list, and updates only editors that are still mapped to this property.
void QtVariantEditorFactoryPrivate::updateEditors(QtProperty* property)
{
    const QList<QWidget*> editors = editorsOf.value(property);
    for (QWidget* editor : editors) {
        if (propertyOf.value(editor) == property)
            updateEditor(editor, property);
    }
}

// The manager's valueChanged then refreshes every editor of the property, including this one.
void QtVariantEditorFactoryPrivate::commit(QWidget* editor, const QVariant& value)
{
    QtProperty* property = propertyOf.value(editor);
    if (QtVariantPropertyManager* manager = q->propertyManager(property))
        manager->setValue(property, value);
}

// The current value goes to the dialog as its starting point. An invalid result means the user
// cancelled, and nothing is written.
void QtVariantEditorFactoryPrivate::askForValue(QtValueButtonEditor* editor)
{
    QtProperty* property = propertyOf.value(editor);
    QtVariantPropertyManager* manager = q->propertyManager(property);
    if (!manager)
        return;
    const QPointer<QtVariantEditorFactory> factory(q);
    const QPointer<QWidget> alive(editor);
    const int kind = manager->propertyType(property);
    const QVariant current = manager->value(property);
    const QVariant chosen = valueDialog() ? valueDialog()(kind, current, editor) : qtDialog(kind, current, editor);
    // The dialog runs an event loop, in which the row, the editor or this factory may have gone.
    if (!factory || !alive || !chosen.isValid())
        return;
    commit(editor, chosen);
}

// Only the mappings are dropped. The editor widgets stay alive, but refreshes no longer reach them
// and their commits find no property.
void QtVariantEditorFactoryPrivate::forgetProperty(QtProperty* property)
{
    const QList<QWidget*> editors = editorsOf.take(property);
    for (QWidget* editor : editors)
        propertyOf.remove(editor);
}

QtVariantEditorFactory::QtVariantEditorFactory(QObject* parent)
    : QtAbstractEditorFactory<QtVariantPropertyManager>(parent)
    , d(new QtVariantEditorFactoryPrivate(this))
{
}

// Each editor is cut from this factory's slots and hidden at once, so no editor handler reaches
// the deleted d and nothing shows until the deferred deletion.
QtVariantEditorFactory::~QtVariantEditorFactory()
{
    // Deferred, since the factory may go from inside a signal of one of its editors.
    const QList<QWidget*> editors = d->propertyOf.keys();
    for (QWidget* editor : editors) {
        disconnect(editor, nullptr, this, nullptr);
        editor->hide();
        editor->deleteLater();
    }
    delete d;
}

// Stored in the shared static, so it affects every factory.
void QtVariantEditorFactory::setValueDialog(const ValueDialog& dialog)
{
    valueDialog() = dialog;
}

// Value and attribute changes both trigger a full refresh of the property's editors. A destroyed
// property is only forgotten.
void QtVariantEditorFactory::connectPropertyManager(QtVariantPropertyManager* manager)
{
    connect(manager, &QtVariantPropertyManager::valueChanged, this, [this](QtProperty* property) { d->updateEditors(property); });
    connect(manager, &QtVariantPropertyManager::attributeChanged, this,
            [this](QtProperty* property) { d->updateEditors(property); });
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty* property) { d->forgetProperty(property); });
}

// After the signals are cut, every property owned by this manager is forgotten. Its editors stay
// alive but are left unmapped.
void QtVariantEditorFactory::disconnectPropertyManager(QtVariantPropertyManager* manager)
{
    disconnect(manager, &QtVariantPropertyManager::valueChanged, this, nullptr);
    disconnect(manager, &QtVariantPropertyManager::attributeChanged, this, nullptr);
    disconnect(manager, &QtAbstractPropertyManager::propertyDestroyed, this, nullptr);
    const QList<QtProperty*> properties = d->editorsOf.keys();
    for (QtProperty* property : properties) {
        if (property->propertyManager() == manager)
            d->forgetProperty(property);
    }
}

// Kinds without an editor, such as groups, return null before anything is registered. Registration
// comes before the first update, and the update runs under the blocker, so filling in the initial
// value commits nothing.
QWidget* QtVariantEditorFactory::createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    const int kind = manager->propertyType(property);
    QWidget* editor = nullptr;
    if (kind == QVariant::String) {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        // The row's background and selection show through; disabled keeps its grey.
        QPalette palette = line->palette();
        palette.setColor(QPalette::Active, QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Inactive, QPalette::Base, Qt::transparent);
        line->setPalette(palette);
        // textEdited fires only on user typing, so setText during a refresh is never committed.
        // Each keystroke commits the whole text.
        connect(line, &QLineEdit::textEdited, this, [this, line](const QString& text) { d->commit(line, text); });
        editor = line;
    } else if (kind == QVariant::Bool) {
        auto* box = new QCheckBox(parent);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { d->commit(box, on); });
        editor = box;
    } else if (kind == QVariant::Int) {
        auto* spin = new QSpinBox(parent);
        spin->setFrame(false);
        // With keyboard tracking on, every typed digit commits a value, not only the finished
        // number.
        spin->setKeyboardTracking(true);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, spin](int v) { d->commit(spin, v); });
        editor = spin;
    } else if (kind == QtVariantPropertyManager::enumTypeId()) {
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo](int index) {
            // Index -1, reported when the combo is cleared or empty, is never committed.
            if (index >= 0)
                d->commit(combo, index);
        });
        editor = combo;
    } else if (kind == QVariant::Color || kind == QVariant::Font) {
        auto* button = new QtValueButtonEditor(kind == QVariant::Color, parent);
        connect(button->button(), &QToolButton::clicked, this, [this, button]() { d->askForValue(button); });
        editor = button;
    } else {
        return nullptr;
    }
    d->registerEditor(editor, property);
    d->updateEditor(editor, property);
    return editor;
}

#include "moc_qtvarianteditors_p.cpp"
