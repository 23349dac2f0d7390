#ifndef ZVPROPERTYPANETEST_H
#define ZVPROPERTYPANETEST_H

#include "CZVGraphicsScene.h"
#include "ZVGlobalClass.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMeaPropertyPane.h"
#include "ZVMessageBox.h"
#include "zvmeacalibration.h"
#include "zvmeaview.h"
#include "zvwidgettest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// Helpers of the property panels' tests: image views with their measurement managers, the
// process-wide measurement state, and the editors of a panel's rows driven as a person does.
namespace ZVTest
{
// Image views of @p image, each with its scene and measurement manager; the managers are
// destroyed before their views, as the host does.
class MeaViews
{
public:
    explicit MeaViews(int count, const QRectF& image = QRectF(0, 0, 1296, 972))
    {
        for (int i = 0; i < count; ++i) {
            auto* view = new ZVMeaView;
            view->resize(320, 240);
            auto* scene = new CZVGraphicsScene(image, view);
            view->setScene(scene);
            auto* mgr = new ZVMeaPluginsMgr(scene);
            view->setManager(mgr);
            m_views.emplace_back(view);
            m_managers.push_back(mgr);
        }
    }
    ~MeaViews()
    {
        for (ZVMeaPluginsMgr*& mgr : m_managers)
            dropManager(mgr);
    }
    MeaViews(const MeaViews&) = delete;
    MeaViews& operator=(const MeaViews&) = delete;

    // Returns the manager of view @p i (null once dropped).
    ZVMeaPluginsMgr* mgr(int i) const { return m_managers.at(size_t(i)); }
    // Returns view @p i.
    ZVMeaView* view(int i) const { return m_views.at(size_t(i)).get(); }
    // Returns every view, in order.
    QList<ZVMeaView*> all() const
    {
        QList<ZVMeaView*> views;
        for (const std::unique_ptr<ZVMeaView>& view : m_views)
            views.append(view.get());
        return views;
    }
    // Destroys the manager of view @p i now; the view stays.
    void dropManager(int i) { dropManager(m_managers.at(size_t(i))); }

private:
    static void dropManager(ZVMeaPluginsMgr*& mgr)
    {
        delete mgr;
        mgr = nullptr;
    }

    std::vector<std::unique_ptr<ZVMeaView>> m_views;
    std::vector<ZVMeaPluginsMgr*> m_managers;
};

// A property panel as the host has it: registered with the measurement channel and, given a
// manager, activated for that manager's view.
template <class Pane>
class HostedPanel
{
public:
    explicit HostedPanel(ZVMeaPluginsMgr* mgr)
        : m_pPane(new Pane)
    {
        ZVMeaPluginsMgr::AttachObserver(m_pPane.get());
        if (mgr)
            m_pPane->ActivateControlUI(mgr);
    }
    Pane* operator->() const { return m_pPane.get(); }
    Pane* get() const { return m_pPane.get(); }

private:
    std::unique_ptr<Pane> m_pPane;
};

// Returns the rows of @p pane as its tree shows them: "key=Label" per top-level row, or
// "Group: key=Label, ..." per heading with its rows.
inline QStringList shownRows(const ZVMeaPropertyPane* pane)
{
    QStringList shown;
    const auto describe = [pane](QtBrowserItem* item) {
        return pane->GetPropertyKey(item->property()) + QLatin1Char('=') + item->property()->propertyName();
    };
    for (QtBrowserItem* item : pane->GetPropertyBrowser()->topLevelItems()) {
        if (item->property()->hasValue()) {
            shown.append(describe(item));
            continue;
        }
        QStringList rows;
        for (QtBrowserItem* child : item->children())
            rows.append(describe(child));
        shown.append(item->property()->propertyName() + QStringLiteral(": ") + rows.join(QStringLiteral(", ")));
    }
    return shown;
}

// Returns an empty string when @p pane has the form of the overlay panels, else the first
// difference: named @p className with the title "Form", no frame caption, a vertical layout
// "verticalLayout" (spacing 3, no margins) of a row with the unchecked check box @p checkBox
// (text @p checkText) between two spacers, the tree at index 1 with the fixed height @p height
// (for 96 DPI, scaled), and a row with "pushButtonDefault" ("Default") between two spacers. The
// spacers are 40 x 20, expanding sideways.
inline QString overlayFormDifference(const ZVMeaPropertyPane* pane, const QString& className, const QString& checkBox,
                                     const QString& checkText, int height)
{
    if (pane->objectName() != className || pane->windowTitle() != QLatin1String("Form"))
        return QStringLiteral("name or title: %1, %2").arg(pane->objectName(), pane->windowTitle());
    if (pane->GetFrameTitle() != QLatin1String("") || pane->GetFrameTitle().isNull())
        return QStringLiteral("frame caption: %1").arg(pane->GetFrameTitle());
    auto* layout = pane->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    if (!layout || layout->spacing() != 3 || layout->contentsMargins() != QMargins() || layout->count() != 3)
        return QStringLiteral("verticalLayout missing or not 3 items, spacing 3, no margins");
    if (layout->indexOf(pane->GetPropertyBrowser()) != 1)
        return QStringLiteral("the tree is not at index 1");
    const int fixed = ZVGlobalClass::GetDpiTransfer(height);
    if (pane->GetPropertyBrowser()->minimumHeight() != fixed || pane->GetPropertyBrowser()->maximumHeight() != fixed)
        return QStringLiteral("tree height %1, expected %2").arg(pane->GetPropertyBrowser()->maximumHeight()).arg(fixed);
    auto* box = pane->findChild<QCheckBox*>(checkBox);
    auto* defaults = pane->findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    if (!box || box->text() != checkText || box->isChecked())
        return QStringLiteral("no unchecked check box %1 \"%2\"").arg(checkBox, checkText);
    if (!defaults || defaults->text() != QLatin1String("Default"))
        return QStringLiteral("no button pushButtonDefault \"Default\"");
    const QWidget* centred[] = {box, defaults};
    for (int i = 0; i < 2; ++i) {
        QLayout* row = layout->itemAt(i * 2)->layout();
        if (!row || row->count() != 3 || row->indexOf(const_cast<QWidget*>(centred[i])) != 1)
            return QStringLiteral("row %1 does not centre its widget").arg(i * 2);
        for (int j : {0, 2}) {
            QSpacerItem* spacer = row->itemAt(j)->spacerItem();
            if (!spacer || spacer->sizeHint() != QSize(40, 20)
                || spacer->sizePolicy().horizontalPolicy() != QSizePolicy::Expanding
                || spacer->sizePolicy().verticalPolicy() != QSizePolicy::Minimum)
                return QStringLiteral("row %1, item %2 is no 40 x 20 expanding spacer").arg(i * 2).arg(j);
        }
    }
    return QString();
}

// Puts the process-wide measurement state the property panels read and write back to that of
// a new process: tool state, channels, the overlays' styles, the draw properties of new
// graphics, precision, name visibility, the message log and the save counters.
inline void resetPropertyPanelState()
{
    ZVMeaPluginsMgr::m_tMeaToolState = _tagZVMEA_TOOL_STATE();
    ZVMeaGraphItem::s_lstObserver.clear();
    ZVMeaScale::s_lstObserver.clear();
    ZVMeaRuler::s_lstObserver.clear();
    ZVMeaScale::m_tDrawProp = ZVMeaScale::initScaleDrawProperty();
    ZVMeaRuler::m_tDrawProp = ZVMeaRuler::DefaultRulerDrawProperty();
    ZVMeaGrid::s_property = ZVMeaGrid::DefaultGridProperty();
    ZVMeaGraphItem::s_tCurGrpDrawProp = ZVMeaGraphItem::DefaultDrawProperty();
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();
    ZVMeaGraphItem::s_uiPrecision = 3;
    ZVMeaGraphInfo::s_graphNameVisible = false;
    ZVMeaScale::s_iSaveCount = 0;
    ZVMeaRuler::s_iSaveCount = 0;
    ZVMeaGrid::s_iSaveCount = 0;
    ZVMeaGraphItem::s_iSaveCount = 0;
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestLog();
    QFile::remove(ZVMeaScale::GetSettingsPath());
    QFile::remove(ZVMeaRuler::GetSettingsPath());
    QFile::remove(ZVMeaGrid::GetSettingsPath());
}

// Ends a property panel test: puts the rows' colour and font dialog back to the real one and
// returns whether every measurement manager is gone.
inline bool finishPropertyPanelTest()
{
    QtVariantEditorFactory::setValueDialog(QtVariantEditorFactory::ValueDialog());
    return ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty();
}

// Returns whether @p a and @p b are both invalid or the same colour, alpha included.
inline bool sameColor(const QColor& a, const QColor& b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a.rgba64() == b.rgba64());
}

// Returns the bytes of the file @p path, or "<missing>".
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns the editor shown for the row of @p key of @p pane, or null.
inline QWidget* rowEditor(const ZVMeaPropertyPane* pane, const QString& key)
{
    QtVariantProperty* row = pane->GetProperty(key);
    if (!row)
        return nullptr;
    const QList<QtBrowserItem*> items = pane->GetPropertyBrowser()->items(row);
    return items.isEmpty() ? nullptr : pane->GetPropertyBrowser()->editorOf(items.first());
}

// Returns the editor of the row of @p key as a @p T, or null.
template <class T>
T* rowEditorAs(const ZVMeaPropertyPane* pane, const QString& key)
{
    return qobject_cast<T*>(rowEditor(pane, key));
}

// Replaces the text of the row of @p key by typing @p text into its line edit, one key at a
// time; returns false when the row has no line edit or it takes no input.
inline bool typeInto(const ZVMeaPropertyPane* pane, const QString& key, const QString& text)
{
    auto* edit = rowEditorAs<QLineEdit>(pane, key);
    if (!edit || !edit->isEnabled())
        return false;
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    return true;
}

// Replaces the text of the row of @p key by pasting @p text into its line edit: one edit with the
// whole text. Returns false when the row has no line edit or it takes no input.
inline bool pasteInto(const ZVMeaPropertyPane* pane, const QString& key, const QString& text)
{
    auto* edit = rowEditorAs<QLineEdit>(pane, key);
    if (!edit || !edit->isEnabled() || text.isEmpty())
        return false;
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    return true;
}

// Chooses entry @p index in the drop-down list of the row of @p key; returns false without one.
inline bool chooseEntry(const ZVMeaPropertyPane* pane, const QString& key, int index)
{
    auto* combo = rowEditorAs<QComboBox>(pane, key);
    if (!combo || !combo->isEnabled() || index < 0 || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    return true;
}

// Clicks the check box of the row of @p key; returns false without one.
inline bool clickCheck(const ZVMeaPropertyPane* pane, const QString& key)
{
    auto* box = rowEditorAs<QCheckBox>(pane, key);
    if (!box || !box->isEnabled())
        return false;
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
    return true;
}

// Presses the button of the colour or font row of @p key, whose dialog answers @p value (an
// invalid value cancels it); returns false when the row has no such button.
inline bool pickValue(const ZVMeaPropertyPane* pane, const QString& key, const QVariant& value)
{
    QWidget* editor = rowEditor(pane, key);
    auto* button = editor ? editor->findChild<QToolButton*>() : nullptr;
    if (!button || !button->isEnabled())
        return false;
    QtVariantEditorFactory::setValueDialog([value](int, const QVariant&, QWidget*) { return value; });
    QTest::mouseClick(button, Qt::LeftButton);
    QtVariantEditorFactory::setValueDialog(QtVariantEditorFactory::ValueDialog());
    return true;
}

// Edits the row of @p key through its editor: types the text of @p input into a line edit,
// chooses entry @p input of a list, clicks a check box (@p input unused), or answers the colour
// or font dialog with @p input. Returns false when the row has no editor that takes input.
inline bool editRow(const ZVMeaPropertyPane* pane, const QString& key, const QVariant& input)
{
    QWidget* editor = rowEditor(pane, key);
    if (qobject_cast<QLineEdit*>(editor))
        return typeInto(pane, key, input.toString());
    if (qobject_cast<QComboBox*>(editor))
        return chooseEntry(pane, key, input.toInt());
    if (qobject_cast<QCheckBox*>(editor))
        return clickCheck(pane, key);
    return pickValue(pane, key, input);
}

// The style of one overlay (scale bar, ruler, grid) that its panel edits: the class-wide record,
// its save counter, its settings file, its load as a new process does it, and the comparison of
// two records field by field.
template <class Record>
struct OverlayStyle
{
    Record& record;
    const int& saveCount;
    QString path;
    std::function<void()> load;
    std::function<bool(const Record&, const Record&)> same;
};

// Edits the row of @p key of @p panel through its editor with @p input and returns an empty
// string when the style follows, else what went wrong: before initialisation nothing is stored,
// saved or redrawn; afterwards the record is the one before with @p change, saved once to a file
// that a new process loads, and every view @p repaints watches is redrawn.
template <class Record>
QString overlayEditDifference(const OverlayStyle<Record>& style, const ZVMeaPropertyPane* panel, const QString& key,
                              const QVariant& input, bool initialised, const std::function<void(Record&)>& change,
                              RepaintWatch& repaints)
{
    const Record before = style.record;
    const QByteArray file = fileBytes(style.path);
    const int saves = style.saveCount;
    repaints.restart();
    if (!editRow(panel, key, input))
        return QStringLiteral("the row %1 takes no input").arg(key);
    const int redrawn = repaints.repainted();
    if (!initialised) {
        if (!style.same(style.record, before))
            return QStringLiteral("the style changed before initialisation");
        if (style.saveCount != saves || fileBytes(style.path) != file)
            return QStringLiteral("saved before initialisation");
        return redrawn == 0 ? QString() : QStringLiteral("%1 views redrawn before initialisation").arg(redrawn);
    }
    Record expected = before;
    change(expected);
    if (!style.same(style.record, expected))
        return QStringLiteral("the style is not the edited one");
    if (style.saveCount != saves + 1)
        return QStringLiteral("saved %1 times, not once").arg(style.saveCount - saves);
    if (fileBytes(style.path) == file)
        return QStringLiteral("the file did not change");
    if (redrawn != repaints.views())
        return QStringLiteral("%1 of %2 views redrawn").arg(redrawn).arg(repaints.views());
    style.load();
    return style.same(style.record, expected) ? QString() : QStringLiteral("a new process loads another style");
}

// Refreshes @p panel and returns an empty string when the style stays as stored, saved once by
// each of its @p changedRows changed rows, every view @p repaints watches redrawn when a row
// changed and none otherwise, and a second refresh then saves and redraws nothing; else what
// went wrong.
template <class Record>
QString overlayRefreshDifference(const OverlayStyle<Record>& style, ZVMeaPropertyPane* panel, int changedRows,
                                 RepaintWatch& repaints)
{
    const Record stored = style.record;
    const int saves = style.saveCount;
    repaints.restart();
    panel->UpdateControlUI();
    if (!style.same(style.record, stored))
        return QStringLiteral("the refresh changed the style");
    if (style.saveCount != saves + changedRows)
        return QStringLiteral("saved %1 times for %2 changed rows").arg(style.saveCount - saves).arg(changedRows);
    const int redrawn = repaints.repainted();
    if (redrawn != (changedRows > 0 ? repaints.views() : 0))
        return QStringLiteral("%1 of %2 views redrawn for %3 changed rows").arg(redrawn).arg(repaints.views()).arg(changedRows);
    repaints.restart();
    panel->UpdateControlUI();
    if (style.saveCount != saves + changedRows || repaints.repainted() != 0)
        return QStringLiteral("a refresh in step saved or redrew");
    return QString();
}

// Sets the application font to @p pointSize points while it lives (0 keeps Qt's own): the
// panels' fixed heights are made for a desktop font of 9 points, Qt's offscreen default is 12.
class ApplicationFontSize
{
public:
    explicit ApplicationFontSize(int pointSize)
        : m_font(QApplication::font())
    {
        if (pointSize > 0) {
            QFont font = m_font;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
    }
    ~ApplicationFontSize() { QApplication::setFont(m_font); }
    ApplicationFontSize(const ApplicationFontSize&) = delete;
    ApplicationFontSize& operator=(const ApplicationFontSize&) = delete;

private:
    QFont m_font;
};

// Shows @p panel as a dock would, 300 pixels wide at 96 DPI (scaled) and as high as its layout
// asks, and returns what it draws; with ZV_GRAB_DIR set, also saves it there as @p name + the
// DPI + ".png".
inline QImage grabPanel(QWidget* panel, const QString& name)
{
    panel->show();
    if (!QTest::qWaitForWindowExposed(panel))
        return QImage();
    panel->resize(ZVGlobalClass::GetDpiTransfer(300), panel->sizeHint().height());
    QCoreApplication::processEvents();
    const QImage shot = panel->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("ZV_GRAB_DIR"))
        shot.save(qEnvironmentVariable("ZV_GRAB_DIR") + QLatin1Char('/') + name + QString::number(panel->logicalDpiY())
                  + QStringLiteral("dpi.png"));
    return shot;
}

// Returns the colour that @p shot of @p panel shows in the middle of the swatch of the colour row
// of @p key.
inline QColor swatchColor(const ZVMeaPropertyPane* panel, const QImage& shot, const QString& key)
{
    QWidget* editor = rowEditor(panel, key);
    if (!editor || !editor->isVisible())
        return QColor();
    const int side = editor->fontMetrics().height() - 4;
    const QPoint centre = editor->mapTo(panel, QPoint(2 + side / 2, editor->height() / 2));
    return shot.pixelColor(centre * shot.devicePixelRatio());
}

// Returns whether the editor of the row of @p key lies wholly inside the tree's fixed height.
inline bool rowFitsTree(const ZVMeaPropertyPane* panel, const QString& key)
{
    QWidget* editor = rowEditor(panel, key);
    return editor && editor->mapTo(panel->GetPropertyBrowser(), QPoint(0, editor->height())).y()
                         <= panel->GetPropertyBrowser()->height();
}

// Returns the number of widgets below @p widget once the deferred deletions have run.
inline int widgetCount(const QWidget* widget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return widget->findChildren<QWidget*>().size();
}

// Runs @p cycle once, then @p cycles times more, and returns whether @p panel then has as many
// widgets as after the first: its editors are reused, none is made anew. (The benchmarks run a
// thousand cycles and measure the heap; a few show the reuse here.)
inline bool editorsReused(const QWidget* panel, const std::function<void()>& cycle, int cycles = 50)
{
    cycle();
    const int widgets = widgetCount(panel);
    for (int i = 0; i < cycles; ++i)
        cycle();
    return widgetCount(panel) == widgets;
}

// Shows @p panel and runs refresh and Default cycles on it, each first storing a style through
// @p store; returns an empty string when its editors are reused, else what went wrong.
inline QString defaultCyclesDifference(ZVMeaPropertyPane* panel, const std::function<void()>& store)
{
    if (!showAndWait(panel))
        return QStringLiteral("the panel was never exposed");
    auto* defaults = panel->findChild<QPushButton*>(QStringLiteral("pushButtonDefault"));
    if (!defaults)
        return QStringLiteral("no button pushButtonDefault");
    const auto cycle = [&]() {
        store();
        panel->UpdateControlUI();
        QTest::mouseClick(defaults, Qt::LeftButton);
    };
    return editorsReused(panel, cycle) ? QString() : QStringLiteral("the cycles made editors anew");
}
} // namespace ZVTest

#endif // ZVPROPERTYPANETEST_H
