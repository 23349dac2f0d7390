/*
 * Implements the shared part of the property-tree panels: every row is registered under a text key
 * in two maps, so that a panel sets rows by key and turns an edited row back into its key. The
 * editor factory hands each editor it creates to the panel's event filter. A fixed table links
 * line-width entries to widths, and small static helpers turn variants into numbers and colours.
 */
#include "ZVMeaPropertyPane.h"

#include "ZVGlobalClass.h"

#include <QVBoxLayout>

namespace
{
// Maps entry index to width: entry 5 is width 10; the two helpers below walk this table both ways.
const int c_arrLineWidths[] = {1, 2, 3, 4, 5, 10, 15};
constexpr int c_iLineWidthCount = int(sizeof(c_arrLineWidths) / sizeof(c_arrLineWidths[0]));

// The editor factory of a panel's tree: the panel filters every editor it makes as it filters
// its own drop-down lists, so that a wheel over a list or spin box without focus scrolls the
// panel column and changes no value.
class PaneEditorFactory : public QtVariantEditorFactory
{
public:
    explicit PaneEditorFactory(ZVPane* pane)
        : QtVariantEditorFactory(pane)
        , m_pPane(pane)
    {
    }

protected:
    QWidget* createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent) override
    {
        // The base factory may return null for a row type it has no editor for; only a real editor
        // gets the filter.
        QWidget* editor = QtVariantEditorFactory::createEditor(manager, property, parent);
        if (editor)
            editor->installEventFilter(m_pPane);
        return editor;
    }

private:
    ZVPane* m_pPane;
};
} // namespace

ZVMeaPropertyPane::ZVMeaPropertyPane(QWidget* parent)
    : ZVMeaPane(parent)
{
}

ZVMeaPropertyPane::~ZVMeaPropertyPane()
{
    // The rows outlive the panel's own part while QWidget deletes the children; no edit may
    // reach the slot of a panel that is half gone.
    if (m_pPropertyManager)
        disconnect(m_pPropertyManager, nullptr, this, nullptr);
}

QtVariantProperty* ZVMeaPropertyPane::GetProperty(const QString& key) const
{
    return m_mapKeyToProperty.value(key, nullptr);
}

QString ZVMeaPropertyPane::GetPropertyKey(QtProperty* property) const
{
    return m_mapPropertyToKey.value(property);
}

QStringList ZVMeaPropertyPane::LineWidthNames()
{
    QStringList names;
    for (int width : c_arrLineWidths)
        names.append(QString::number(width));
    return names;
}

int ZVMeaPropertyPane::LineWidthOfEntry(int index)
{
    // Index 3 gives width 4; index 7 or -1 gives 0.
    return index >= 0 && index < c_iLineWidthCount ? c_arrLineWidths[index] : 0;
}

int ZVMeaPropertyPane::EntryOfLineWidth(int width)
{
    // Width 15 gives entry 6; width 6, which is not in the table, gives -1.
    for (int i = 0; i < c_iLineWidthCount; ++i) {
        if (c_arrLineWidths[i] == width)
            return i;
    }
    return -1;
}

QStringList ZVMeaPropertyPane::LineStyleNames()
{
    return {tr("Solid Line"), tr("Dash Line"), tr("Dot Line"), tr("DashDot Line"), tr("DashDotDot Line")};
}

int ZVMeaPropertyPane::TextToInt(const QVariant& value)
{
    bool ok = false;
    // The value goes through its text, so "12" gives 12, while a double 2.5 becomes "2.5" and
    // gives 0.
    const int number = value.toString().toInt(&ok);
    return ok ? number : 0;
}

QColor ZVMeaPropertyPane::ToColor(const QVariant& value)
{
    // A colour variant is returned as it is; other types are tried through QVariant's conversion.
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.canConvert<QColor>())
        return qvariant_cast<QColor>(value);
    return QColor();
}

void ZVMeaPropertyPane::CreatePropertyBrowser()
{
    // All three take the panel as parent and are deleted with it.
    m_pPropertyBrowser = new QtTreePropertyBrowser(this);
    m_pPropertyBrowser->setObjectName(QStringLiteral("propertyBrowser"));
    m_pEditorFactory = new PaneEditorFactory(this);
    m_pPropertyManager = new QtVariantPropertyManager(this);
    m_pPropertyBrowser->setFactoryForManager(m_pPropertyManager, m_pEditorFactory);
}

QtProperty* ZVMeaPropertyPane::AddGroup(const QString& label)
{
    return m_pPropertyManager->addProperty(QtVariantPropertyManager::groupTypeId(), label);
}

QtVariantProperty* ZVMeaPropertyPane::AddRow(QtProperty* group, int type, const QString& label, const QString& key,
                                             const QStringList& enumNames)
{
    QtVariantProperty* row = m_pPropertyManager->addProperty(type, label);
    // Colour and font rows lose their sub-rows, so that each is edited as one value.
    if (type == QtVariantPropertyManager::enumTypeId())
        m_pPropertyManager->setAttribute(row, QStringLiteral("enumNames"), enumNames);
    else if (type == QVariant::Color || type == QVariant::Font)
        removeAllSubProperty(row);
    AddPropertyMap(group, row, key);
    return row;
}

void ZVMeaPropertyPane::AddPropertyMap(QtProperty* group, QtVariantProperty* property, const QString& key)
{
    // A repeated key then points to the newer row, while the older row keeps its key in the
    // reverse map.
    m_mapKeyToProperty[key] = property;
    m_mapPropertyToKey[property] = key;
    group->addSubProperty(property);
}

void ZVMeaPropertyPane::removeAllSubProperty(QtVariantProperty* property)
{
    QList<QtProperty*> subs = property->subProperties();
    while (!subs.isEmpty()) {
        property->removeSubProperty(subs.last());
        subs = property->subProperties();
    }
}

void ZVMeaPropertyPane::ConnectPropertyManager()
{
    // The string-based connect is resolved at run time: a panel without the slot gets no
    // connection, only a warning.
    connect(m_pPropertyManager, SIGNAL(valueChanged(QtProperty*, const QVariant&)), this,
            SLOT(valueChanged(QtProperty*, const QVariant&)));
}

void ZVMeaPropertyPane::PlacePropertyBrowser(QVBoxLayout* layout, int index, const QString& title, int height)
{
    layout->insertWidget(index, m_pPropertyBrowser);
    SetFrameLayout(layout, title);
    m_pPropertyBrowser->setFixedHeight(ZVGlobalClass::GetDpiTransfer(height));
}

void ZVMeaPropertyPane::SetPropertyValue(const QString& key, const QVariant& value)
{
    // Values set here go through the manager, so once it is connected, the panel's slot also sees
    // them whenever the value changes.
    if (QtVariantProperty* row = m_mapKeyToProperty.value(key, nullptr))
        m_pPropertyManager->setValue(row, value);
}

void ZVMeaPropertyPane::SetPropertyEnabled(const QString& key, bool enabled)
{
    if (QtVariantProperty* row = m_mapKeyToProperty.value(key, nullptr))
        row->setEnabled(enabled);
}

#include "moc_ZVMeaPropertyPane.cpp"
