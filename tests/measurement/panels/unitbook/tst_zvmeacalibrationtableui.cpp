/*
 * Qt Test suite for the calibration table panel ZVMeaCalibrationTableUI, driven through real
 * clicks, key presses, context-menu events and slots invoked by name. Before each test, init()
 * resets shared statics, attaches a CodeRecorder as observer and builds two view sets whose images
 * differ by a factor of two. It also replaces the panel's menu and file-dialog seams with lambdas
 * that record their arguments and answer from fixture fields, then makes a fresh panel activated
 * on the smaller view. Tests then compare the shared calibration list, the applied calibration in
 * ZVMeaGraphItem::s_tCalibration, both managers' scale factors, recorded notification codes and
 * the ZVMessageBox test log. cleanup() undoes all of this in a fixed order, so tests can run in
 * any order.
 */
#include "ZVGlobalClass.h"
#include "ZVMeaCalibrationTableUI.h"
#include "zvcalibrationfixture.h"
#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace
{
// Two calibrations after entry 0: "10x" typed by hand, "Sensor" drawn on a 2592 x 1944 image.
void addTwo()
{
    // Only a name is given, so the other values come from CalibrationTest::add's defaults;
    // cellClicks expects this entry to show as length 1.000, 4.000 pixels and unit mm.
    QVERIFY(CalibrationTest::add(QStringLiteral("10x")));
    // 100 over 400 pixels gives 0.25 per pixel. The image size equals m_pFull's view, which is
    // twice m_pHalf's 1296 x 972, so applying this entry is expected to give m_pHalf a scale
    // factor of 2 and m_pFull a factor of 1.
    QVERIFY(CalibrationTest::add(QStringLiteral("Sensor"), QStringLiteral("μm"), 100.0, 400.0, QStringLiteral("2592x1944")));
}

QByteArray readTableFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// True only when the file opened, truncating any earlier content, and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray iniEntry(int i, const QByteArray& name, const QByteArray& length, const QByteArray& pixels)
{
    const QByteArray n = QByteArray::number(i);
    return n + "\\Name=" + name + "\n" + n + "\\Unit=mm\n" + n + "\\Length=" + length + "\n" + n + "\\Pixels=" + pixels
        + "\n";
}
} // namespace

// Fixture for the panel tests; every slot with a _data twin runs once per data row, and the
// private fields hold the state the seams in init() read and write.
class tst_ZVMeaCalibrationTableUI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plugin();
    void form();
    void refresh_data();
    void refresh();
    void cellClicks_data();
    void cellClicks();
    void checkColumnAfterItsViewClosed();
    void edit_data();
    void edit();
    void add_data();
    void add();
    void contextMenu_data();
    void contextMenu();
    void deleteEntry_data();
    void deleteEntry();
    void load_data();
    void load();
    void saveAs_data();
    void saveAs();
    void failedSaveAsKeepsFile_data();
    void failedSaveAsKeepsFile();
    void brokenDefaultList_data();
    void brokenDefaultList();
    void applyWithoutCheckColumn();
    void drawButton();
    void codes_data();
    void codes();
    void destroyedPanelIsSafe();
    void looks();

private:
    void makePanel();
    // Looked up by object name on every call, so after makePanel() the helpers reach the new
    // panel's widgets.
    QTableWidget* table() const { return m_pPanel->findChild<QTableWidget*>(QStringLiteral("tableWidget")); }
    QLineEdit* field(const char* name) const { return m_pPanel->findChild<QLineEdit*>(QLatin1String(name)); }
    QPushButton* button(const char* name) const { return m_pPanel->findChild<QPushButton*>(QLatin1String(name)); }
    // Texts of columns 1 onward, skipping the check column; a cell without an item reads "<null>".
    QStringList rowTexts(int row) const;
    // One flag per table row, true only when the check-column item exists and is checked.
    QList<bool> ticks() const;
    void clickCell(int row, int column);
    // Presses the right button on @p row (below the last row when @p row is the row count) and
    // asks for the context menu there, as the window system does.
    void rightClick(int row);

    // Created once for the whole run; tests keep their files apart by naming them after the
    // current data tag.
    QTemporaryDir m_tDir;
    // Default locale at start, restored in cleanup() because add() changes the default locale.
    QLocale m_tLocale;
    std::unique_ptr<MeaViewSet> m_pHalf; // a 1296 x 972 view
    std::unique_ptr<MeaViewSet> m_pFull; // a 2592 x 1944 view
    // QPointer reads null once the panel is deleted, so the deletes in makePanel() and cleanup()
    // stay harmless after a test has destroyed it.
    QPointer<ZVMeaCalibrationTableUI> m_pPanel;
    // Receives the codes sent to ZVMeaPluginsMgr observers; m_fnAnswer, when set, also sees each
    // payload.
    CodeRecorder m_tRecorder;
    // Number of times the panel asked the menu seam to show a menu.
    int m_iMenus = 0;
    QList<bool> m_lstMenuEntries;        // enabled state of Delete, Load, Save As at the last menu
    QString m_strMenuChoice;             // object name of the entry the menu seam picks
    QStringList m_lstDialogCalls;        // caption, start path, filter, selected filter
    // Path both dialog seams return when the panel is the parent; an empty string stands for a
    // cancelled dialog.
    QString m_strDialogAnswer;
};

void tst_ZVMeaCalibrationTableUI::initTestCase()
{
    // Message boxes go to a test log that tests read through PanelTest::messages() and
    // ZVMessageBox::GetTestLog(), and that answers come from ZVMessageBox::QueueTestAnswer().
    ZVMessageBox::SetTestMode(true);
    m_tLocale = QLocale();
    QVERIFY(m_tDir.isValid());
}

void tst_ZVMeaCalibrationTableUI::init()
{
    PanelTest::reset();
    // Three decimals by default, which is why most expected texts read like "100.000".
    ZVMeaGraphItem::s_uiPrecision = 3;
    CalibrationTest::clear();
    // A fresh recorder forgets codes and any answer callback left from the previous test before it
    // is attached again.
    m_tRecorder = CodeRecorder();
    ZVMeaPluginsMgr::AttachObserver(&m_tRecorder);
    m_pHalf.reset(new MeaViewSet(QRectF(0, 0, 1296, 972)));
    m_pFull.reset(new MeaViewSet(QRectF(0, 0, 2592, 1944)));
    m_iMenus = 0;
    m_lstMenuEntries.clear();
    m_strMenuChoice.clear();
    // For every menu it records the enabled state of each entry, in menu order. It picks an entry
    // only when the menu is shown at the current cursor position, which rightClick() sets to the
    // click point. The chosen action is triggered only if it is enabled, but it is returned either
    // way.
    ZVPanelCommon::s_execMenu = [this](QMenu* menu, const QPoint& at) -> QAction* {
        ++m_iMenus;
        m_lstMenuEntries.clear();
        for (QAction* action : menu->actions())
            m_lstMenuEntries.append(action->isEnabled());
        if (at != QCursor::pos())
            return nullptr;
        QAction* chosen = m_strMenuChoice.isEmpty() ? nullptr : menu->findChild<QAction*>(m_strMenuChoice);
        if (chosen && chosen->isEnabled())
            chosen->trigger();
        return chosen;
    };
    m_lstDialogCalls.clear();
    m_strDialogAnswer.clear();
    const auto dialog = [this](QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                               QString* selected) {
        m_lstDialogCalls = QStringList{caption, start, filter, selected ? *selected : QStringLiteral("<none>")};
        return parent == m_pPanel.data() ? m_strDialogAnswer : QString();
    };
    ZVPanelCommon::s_getOpenFileName = dialog;
    ZVPanelCommon::s_getSaveFileName = dialog;
    // Every test starts with a panel that observes notifications and shows the table for m_pHalf.
    makePanel();
}

void tst_ZVMeaCalibrationTableUI::cleanup()
{
    // The panel goes before the views it may still point at. Only then must the manager list be
    // empty, which it cannot be while a MeaViewSet lives.
    delete m_pPanel;
    m_pHalf.reset();
    m_pFull.reset();
    ZVMeaPluginsMgr::DetachObserver(&m_tRecorder);
    QVERIFY(ZVMeaPluginsMgr::m_tMeaMgrList.isEmpty());
    ZVPanelCommon::ResetSeams();
    // Undoes the locale change that add() rows make.
    QLocale::setDefault(m_tLocale);
    // Later tests, and brokenDefaultList in particular, rely on the default list file being gone
    // at this point.
    QFile::remove(ZVMeaCalibrationMgr::DefaultListPath());
}

void tst_ZVMeaCalibrationTableUI::makePanel()
{
    // Deleting through the QPointer is a no-op when no panel exists yet or a test already deleted
    // it.
    delete m_pPanel;
    // The panel is 300 high here, taller than the form's 145, which looks() restores before
    // checking layout.
    m_pPanel = new ZVMeaCalibrationTableUI;
    m_pPanel->resize(947, 300);
    // Attached before activation, so notification codes sent from now on reach the panel.
    ZVMeaPluginsMgr::AttachObserver(m_pPanel);
    m_pPanel->ActivateControlUI(m_pHalf->m_pMgr);
}

QStringList tst_ZVMeaCalibrationTableUI::rowTexts(int row) const
{
    QStringList texts;
    // Column 0 is the check column, so it is left out; rowTexts(0).mid(0, 1) therefore yields the
    // name column.
    for (int column = 1; column < table()->columnCount(); ++column)
        texts.append(table()->item(row, column) ? table()->item(row, column)->text() : QStringLiteral("<null>"));
    return texts;
}

QList<bool> tst_ZVMeaCalibrationTableUI::ticks() const
{
    QList<bool> ticked;
    for (int row = 0; row < table()->rowCount(); ++row)
        ticked.append(table()->item(row, 0) && table()->item(row, 0)->checkState() == Qt::Checked);
    return ticked;
}

void tst_ZVMeaCalibrationTableUI::clickCell(int row, int column)
{
    QTableWidget* t = table();
    // visualRect is only meaningful once the panel is shown, so callers that click run
    // showAndWait() first.
    const QRect cell = t->visualRect(t->model()->index(row, column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void tst_ZVMeaCalibrationTableUI::rightClick(int row)
{
    QTableWidget* t = table();
    // The row-1 column of the last row serves as the reference cell for a click below the table.
    const QRect last = t->visualRect(t->model()->index(t->rowCount() - 1, 1));
    // Below the last row, the point keeps the last row's x and lies one row height past its bottom
    // edge. For example, a last row from y 60 to 89 (height 30) gives y 119.
    const QPoint at = row < t->rowCount() ? t->visualRect(t->model()->index(row, 1)).center()
                                          : QPoint(last.center().x(), last.bottom() + last.height());
    // The point must fall inside the viewport, or the click would land on the header or off the
    // view.
    QVERIFY(t->viewport()->rect().contains(at));
    QTest::mousePress(t->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The menu seam accepts only a menu shown at QCursor::pos(), so the cursor is moved to the
    // click's global point before the event is sent.
    QCursor::setPos(t->viewport()->mapToGlobal(at));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
    QApplication::sendEvent(t->viewport(), &event);
}

void tst_ZVMeaCalibrationTableUI::plugin()
{
    // Expected row for this panel in the unit book. The control type 10 agrees with
    // GetControlUIType() in form().
    const ZVControlRow row{QStringLiteral("ZVMeaCalibrationTablePlugin"),
                           QStringLiteral("CTRL_PLUGIN_MEA_CALIBRATION_TABLE"),
                           9,
                           1,
                           QStringLiteral("ZVMeaCalibrationTablePlugin"),
                           QStringLiteral("ZVMeaCalibrationTableUI"),
                           10,
                           QString()};
    // Compares the row against the unit book file compiled in as UNITBOOK_FILE.
    ZV_CHECK_CONTROL_ROW(QStringLiteral(UNITBOOK_FILE), row);
}

void tst_ZVMeaCalibrationTableUI::form()
{
    // A stack panel that is never attached or activated, so this test sees only what the form
    // itself builds.
    ZVMeaCalibrationTableUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaCalibrationTableUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    // The form's own size; makePanel() resizes fixture panels to 947 x 300.
    QCOMPARE(panel.size(), QSize(947, 145));
    QCOMPARE(panel.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(panel.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(panel.GetControlUIType(), 10);
    QVERIFY(panel.GetFrameTitle().isNull());

    ZV_FIND_CHILD(top, QGridLayout, &panel, "gridLayout_3");
    QCOMPARE(top->contentsMargins(), QMargins());
    ZV_FIND_CHILD(row, QHBoxLayout, &panel, "horizontalLayout");
    QCOMPARE(row->contentsMargins(), QMargins());
    QCOMPARE(row->stretch(0), 10);
    QCOMPARE(row->stretch(1), 3);
    ZV_FIND_CHILD(grid, QGridLayout, &panel, "gridLayout");
    QCOMPARE(grid->horizontalSpacing(), 10);
    QCOMPARE(grid->verticalSpacing(), 3);
    QCOMPARE((QList<int>{grid->columnStretch(0), grid->columnStretch(1), grid->columnStretch(2)}), (QList<int>{1, 1, 1}));

    // checkFields returns an empty string when every field is as expected, and otherwise a reason
    // that QVERIFY2 prints.
    const QString why = CalibrationTest::checkFields(&panel);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    ZV_FIND_CHILD(draw, QPushButton, &panel, "pushButtonCalibration");
    QVERIFY(draw->isHidden());
    ZV_FIND_CHILD(add, QPushButton, &panel, "pushButtonAdd");
    QCOMPARE(add->text(), QStringLiteral("Add"));
    ZV_FIND_CHILD(edit, QPushButton, &panel, "pushButtonEdit");
    QCOMPARE(edit->text(), QStringLiteral("Edit"));
    ZV_FIND_CHILD(name, QLineEdit, &panel, "lineEditName");
    QCOMPARE(name->text(), QString());
    ZV_FIND_CHILD(pixels, QLineEdit, &panel, "lineEditPixels");
    QVERIFY(pixels->isEnabled());

    ZV_FIND_CHILD(t, QTableWidget, &panel, "tableWidget");
    QVERIFY(t->hasMouseTracking());
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(t->contextMenuPolicy(), Qt::CustomContextMenu);
    // No rows, since this panel was never activated.
    QCOMPARE(t->rowCount(), 0);
    const QStringList headers{"Current", "Name", "Length", "TotalPixel", "Unit", "Unit/Pixel", "Resolution"};
    const QList<int> widths{100, 120, 100, 100, 100, 100, 100};
    QCOMPARE(t->columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(t->horizontalHeaderItem(column)->text(), headers.at(column));
        // Widths pass through GetDpiTransfer, so the comparison holds at any screen resolution.
        QCOMPARE(t->columnWidth(column), ZVGlobalClass::GetDpiTransfer(widths.at(column)));
    }

    // The first QMenu child is the context menu; its entry order is the same order the menu seam
    // records in m_lstMenuEntries.
    auto* menu = panel.findChild<QMenu*>();
    QVERIFY(menu);
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries.append(action->text());
    QCOMPARE(entries, (QStringList{"Delete", "Load", "Save As..."}));
}

void tst_ZVMeaCalibrationTableUI::refresh_data()
{
    // Code 0 means activation through ActivateControlUI(); other codes are sent through sNotify
    // with a null payload.
    QTest::addColumn<int>("code"); // 0: activation
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<uint>("precision");
    QTest::addColumn<QStringList>("row2");
    // At precision 3, Sensor's 100 over 400 shows 0.250 per pixel.
    QTest::newRow("activation") << 0 << true << 3u
                                << QStringList{"Sensor", "100.000", "400.000", "μm", "0.250", "2592x1944"};
    // The disabled rows show that the panel refreshes on these codes even while disabled; at
    // precision 2 the same row reads 100.00 and 0.25.
    QTest::newRow("code 8 while disabled") << int(ZVMEA_NOTIFY_CALIBRATION_ADDED) << false << 2u
                                           << QStringList{"Sensor", "100.00", "400.00", "μm", "0.25", "2592x1944"};
    QTest::newRow("code 9 while disabled") << int(ZVMEA_NOTIFY_PRECISION_CHANGED) << false << 2u
                                           << QStringList{"Sensor", "100.00", "400.00", "μm", "0.25", "2592x1944"};
}

// Three entries, the second applied: three rows, only row 1 ticked, Calibration3 proposed.
void tst_ZVMeaCalibrationTableUI::refresh()
{
    QFETCH(int, code);
    QFETCH(bool, enabled);
    QFETCH(uint, precision);
    QFETCH(QStringList, row2);
    addTwo();
    // Set directly, without notifying anyone, so only the refresh below can bring the tick to row
    // 1.
    ZVMeaGraphItem::s_tCalibration = CalibrationTest::entry(1);
    ZVMeaGraphItem::s_uiPrecision = precision;
    m_pPanel->setEnabled(enabled);
    // Enabled by hand, so the test can see the refresh turn Edit off.
    button("pushButtonEdit")->setEnabled(true);
    // Still one row: addTwo() grew the list without telling the panel.
    QCOMPARE(table()->rowCount(), 1);

    // Activation happens with the other manager, so the refresh does not depend on the manager the
    // panel already holds.
    if (code == 0)
        m_pPanel->ActivateControlUI(m_pFull->m_pMgr);
    else
        ZVMeaGraphItem::sNotify(code, nullptr);
    QCOMPARE(table()->rowCount(), 3);
    QCOMPARE(ticks(), (QList<bool>{false, true, false}));
    QCOMPARE(rowTexts(0).mid(0, 1), QStringList{"Pixel"});
    QCOMPARE(rowTexts(2), row2);
    // The proposed name is "Calibration" followed by the entry count: three entries give
    // Calibration3, and in codes() four entries give Calibration4.
    QCOMPARE(field("lineEditName")->text(), QStringLiteral("Calibration3"));
    QVERIFY(!button("pushButtonEdit")->isEnabled());
    // The applied row's check item cannot be toggled by the user.
    QVERIFY(!(table()->item(1, 0)->flags() & Qt::ItemIsUserCheckable));
}

void tst_ZVMeaCalibrationTableUI::cellClicks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Before the click, entry 2 is deleted directly from the list while the table still shows it.
    QTest::addColumn<bool>("listShrank"); // the last entry deleted behind the table's back
    QTest::addColumn<QString>("applied");
    QTest::addColumn<float>("halfFactor");
    QTest::addColumn<float>("fullFactor");
    QTest::addColumn<bool>("editEnabled");
    QTest::addColumn<QStringList>("fields"); // name, length, pixels, unit
    // A click outside column 0 only fills the form; 10x stays applied and both scale factors stay
    // 1.
    QTest::newRow("column 3 of row 2") << 2 << 3 << false << "10x" << 1.0f << 1.0f << true
                                       << QStringList{"Sensor", "100.000", "400.000", "μm"};
    // Applying Sensor (2592 x 1944) to the 1296 x 972 view gives a factor of 2, and 1 on the
    // full-size view.
    QTest::newRow("column 0 of row 2") << 2 << 0 << false << "Sensor" << 2.0f << 1.0f << true
                                       << QStringList{"Sensor", "100.000", "400.000", "μm"};
    // Entry 0 can be applied but not edited.
    QTest::newRow("column 0 of row 0") << 0 << 0 << false << "Pixel" << 1.0f << 1.0f << false
                                       << QStringList{"Pixel", "1.000", "1.000", "nm"};
    QTest::newRow("column 1 of row 1") << 1 << 1 << false << "10x" << 1.0f << 1.0f << true
                                       << QStringList{"10x", "1.000", "4.000", "mm"};
    // The clicked row no longer has an entry, so nothing is applied. The form instead shows the
    // proposed name for the two remaining entries with empty numbers.
    QTest::newRow("column 0 of a row the list lost") << 2 << 0 << true << "10x" << 1.0f << 1.0f << false
                                                     << QStringList{"Calibration2", "", "", "nm"};
}

// A click fills the form; a click in the check column applies the row to every view.
void tst_ZVMeaCalibrationTableUI::cellClicks()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, listShrank);
    QFETCH(QString, applied);
    QFETCH(float, halfFactor);
    QFETCH(float, fullFactor);
    QFETCH(bool, editEnabled);
    QFETCH(QStringList, fields);
    addTwo();
    // Unlike refresh(), this applies entry 1 through the manager.
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(1));
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    // Fills the table with the three entries, so the clicked rows exist.
    m_pPanel->UpdateControlUI();
    if (listShrank)
        QVERIFY(ZVMeaPluginsMgr::calibrationMgr.DeleteCalibration(2));
    ZVTest::RepaintWatch repaints({m_pHalf->m_pView, m_pFull->m_pView});
    // Codes sent during setup are dropped, so only what the click sends is compared.
    m_tRecorder.m_lstCodes.clear();

    clickCell(row, column);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, applied);
    QCOMPARE(m_pHalf->m_pMgr->m_fScaleFactor, halfFactor);
    QCOMPARE(m_pFull->m_pMgr->m_fScaleFactor, fullFactor);
    QCOMPARE(button("pushButtonEdit")->isEnabled(), editEnabled);
    const auto* units = m_pPanel->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"));
    QCOMPARE((QStringList{field("lineEditName")->text(), field("lineEditLength")->text(), field("lineEditPixels")->text(),
                          units->currentText()}),
             fields);
    // A click applies only in the check column and only when the row still has its entry; an apply
    // sends one CALIBRATION_CHANGED code and repaints both views once each.
    const bool applies = column == 0 && !listShrank;
    QCOMPARE(m_tRecorder.m_lstCodes, applies ? QList<int>{ZVMEA_NOTIFY_CALIBRATION_CHANGED} : QList<int>());
    QCOMPARE(repaints.repainted(), applies ? 2 : 0);
    // In the shrunken case the click also refreshes the table down to the list's size.
    QCOMPARE(table()->rowCount(), CalibrationTest::names().size());
    QList<bool> ticked;
    for (const QString& name : CalibrationTest::names())
        ticked.append(name == applied);
    QCOMPARE(ticks(), ticked);
    // Current row and selection are checked only when the clicked row still exists.
    if (!listShrank) {
        QCOMPARE(table()->currentRow(), row);
        QVERIFY(table()->selectionModel()->isRowSelected(row, QModelIndex()));
    }
}

// The view whose manager the panel kept was closed: the list still shows, and applying still
// reaches every other view.
void tst_ZVMeaCalibrationTableUI::checkColumnAfterItsViewClosed()
{
    addTwo();
    {
        // The view set is destroyed at the closing brace, right after the panel took its manager.
        MeaViewSet closed(QRectF(0, 0, 640, 480));
        m_pPanel->ActivateControlUI(closed.m_pMgr);
    }
    // The panel drops the manager of the closed view instead of keeping a dangling pointer.
    QVERIFY(m_pPanel->GetMeaPluginsMgr() == nullptr);
    // The rows come from the shared list, not from the manager, so all three still show.
    QCOMPARE(table()->rowCount(), 3);
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    ZVTest::RepaintWatch repaints({m_pHalf->m_pView, m_pFull->m_pView});

    clickCell(2, 0);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Sensor"));
    QCOMPARE(m_pHalf->m_pMgr->m_fScaleFactor, 2.0f);
    QCOMPARE(m_pFull->m_pMgr->m_fScaleFactor, 1.0f);
    QCOMPARE(repaints.repainted(), 2);
    QCOMPARE(ticks(), (QList<bool>{false, false, true}));
}

void tst_ZVMeaCalibrationTableUI::edit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("rowApplied");
    QTest::addColumn<QString>("name");
    // A null string leaves the field as the click filled it; the length then still reads "0.12"
    // while 0.123456 stays stored.
    QTest::addColumn<QString>("length"); // null: left as the click showed it
    QTest::addColumn<QString>("pixels");
    QTest::addColumn<bool>("listShrank");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<double>("storedLength");
    QTest::addColumn<double>("storedPixels");

    const QString same;
    const QString duplicate = QStringLiteral("Name already exists, please re-fill in a name!");
    // Renaming keeps the stored length 0.123456 even though the field showed only 0.12.
    QTest::newRow("rename the applied row") << 2 << true << "Sensor B" << same << same << false << "" << "Sensor B"
                                            << 0.123456 << 400.5;
    QTest::newRow("new length of the applied row") << 2 << true << "Sensor" << "0.5" << same << false << "" << "Sensor"
                                                   << 0.5 << 400.5;
    QTest::newRow("rename a row not applied") << 2 << false << "Sensor B" << same << same << false << "" << "Sensor B"
                                              << 0.123456 << 400.5;
    // Duplicate names, including entry 0's name, are refused with a message and leave the entry as
    // it was.
    QTest::newRow("name of another row") << 2 << true << "10x" << same << same << false << duplicate << "Sensor"
                                         << 0.123456 << 400.5;
    QTest::newRow("name of entry 0") << 2 << true << "Pixel" << same << same << false << duplicate << "Sensor"
                                     << 0.123456 << 400.5;
    // Pixels 0, negative lengths and 1e999 are refused without any message, and the entry keeps
    // its name and values.
    QTest::newRow("Pixels 0") << 2 << true << "Sensor B" << same << "0" << false << "" << "Sensor" << 0.123456 << 400.5;
    QTest::newRow("Length -5") << 2 << true << "Sensor B" << "-5" << same << false << "" << "Sensor" << 0.123456 << 400.5;
    QTest::newRow("Length 1e999") << 2 << true << "Sensor B" << "1e999" << same << false << "" << "Sensor" << 0.123456
                                  << 400.5;
    // An empty name is reported with the same text the add path uses.
    QTest::newRow("empty name") << 2 << true << "" << same << same << false << "The calibration could not be added."
                                << "Sensor" << 0.123456 << 400.5;
    // The entry is deleted between the click and Edit; the stored columns of this row are never
    // read because the test returns early.
    QTest::newRow("the row left the list") << 2 << true << "Sensor B" << same << same << true << "" << "<gone>" << 0.0
                                           << 0.0;
}

// Edit writes the form into the clicked row; the image size and the stored values behind
// unchanged rounded texts stay, and an applied row is applied again.
void tst_ZVMeaCalibrationTableUI::edit()
{
    QFETCH(int, row);
    QFETCH(bool, rowApplied);
    QFETCH(QString, name);
    QFETCH(QString, length);
    QFETCH(QString, pixels);
    QFETCH(bool, listShrank);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    QFETCH(double, storedLength);
    QFETCH(double, storedPixels);
    QVERIFY(CalibrationTest::add(QStringLiteral("10x")));
    QVERIFY(CalibrationTest::add(QStringLiteral("Sensor"), QStringLiteral("μm"), 0.123456, 400.5, QStringLiteral("2592x1944")));
    // Either the edited row is the applied one, or entry 1 (10x) is applied and row 2 is edited as
    // a row that is not applied.
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(rowApplied ? row : 1));
    // Two decimals before the refresh, so 0.123456 shows as 0.12 and rounding is really exercised.
    ZVMeaGraphItem::s_uiPrecision = 2;
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    m_pPanel->UpdateControlUI();
    clickCell(row, 1);
    // Length 0.123456 at two decimals.
    QCOMPARE(field("lineEditLength")->text(), QStringLiteral("0.12"));
    QVERIFY(button("pushButtonEdit")->isEnabled());
    field("lineEditName")->setText(name);
    if (!length.isNull())
        field("lineEditLength")->setText(length);
    if (!pixels.isNull())
        field("lineEditPixels")->setText(pixels);
    // Removed after the click, so the panel still believes row 2 shows that entry.
    if (listShrank)
        QVERIFY(ZVMeaPluginsMgr::calibrationMgr.DeleteCalibration(row));
    const QStringList before = CalibrationTest::names();
    const QString appliedBefore = ZVMeaGraphItem::s_tCalibration.strName;
    m_tRecorder.m_lstCodes.clear();
    // Clears the log, so only messages caused by the Edit click are compared.
    ZVMessageBox::ClearTestLog();

    QTest::mouseClick(button("pushButtonEdit"), Qt::LeftButton);

    // Every panel message carries the "Calibration: " prefix.
    QCOMPARE(PanelTest::messages(), message.isEmpty() ? QStringList() : QStringList{QStringLiteral("Calibration: ") + message});
    // A row that lost its entry changes nothing: no entry is renamed, no row is added and no code
    // is sent.
    if (listShrank) {
        QCOMPARE(CalibrationTest::names(), before);
        QCOMPARE(table()->rowCount(), before.size());
        QVERIFY(m_tRecorder.m_lstCodes.isEmpty());
        return;
    }
    const _tagZVCALIBRATION& stored = CalibrationTest::entry(row);
    QCOMPARE(stored.strName, storedName);
    QCOMPARE(stored.dLength, storedLength);
    QCOMPARE(stored.dPixels, storedPixels);
    // Per-pixel value is recomputed from what is stored; for example, 0.5 over 400.5 for the
    // new-length row.
    QCOMPARE(stored.dLengthPerPixel, storedLength / storedPixels);
    QCOMPARE(stored.strUnit, QStringLiteral("μm"));
    // Editing never touches the image size, which the form does not show.
    QCOMPARE(stored.strImageSize, QStringLiteral("2592x1944"));
    QCOMPARE(CalibrationTest::names().size(), 3);
    // An applied row is applied again, edited or not, unless the edit was refused with a message.
    const bool reapplied = rowApplied && message.isEmpty();
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, reapplied ? storedName : appliedBefore);
    QCOMPARE(m_tRecorder.m_lstCodes, reapplied ? QList<int>{ZVMEA_NOTIFY_CALIBRATION_CHANGED} : QList<int>());
    if (reapplied) {
        QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLength, storedLength);
        QCOMPARE(ZVMeaGraphItem::s_tCalibration.strImageSize, QStringLiteral("2592x1944"));
        // Reapplying keeps the 2592 x 1944 image size, so the half view's factor stays 2.
        QCOMPARE(m_pHalf->m_pMgr->m_fScaleFactor, 2.0f);
    }
    QList<bool> ticked;
    for (const QString& entry : CalibrationTest::names())
        ticked.append(entry == ZVMeaGraphItem::s_tCalibration.strName);
    QCOMPARE(ticks(), ticked);
    // After a refused edit the current row and its text are not checked.
    if (message.isEmpty()) {
        QCOMPARE(table()->currentRow(), row);
        QCOMPARE(table()->item(row, 1)->text(), storedName);
    }
}

void tst_ZVMeaCalibrationTableUI::add_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("pixels");
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<QString>("message");
    // A length of 0 marks a row whose Add must leave the list unchanged.
    QTest::addColumn<double>("storedLength"); // 0: nothing added
    QTest::addColumn<QString>("nameAfter");

    const QLocale::Language c = QLocale::C;
    const QString duplicate = QStringLiteral("Name already exists, please re-fill in a name!");
    // 0.5 over 250 pixels stores 0.002 per pixel, and the next proposed name is Calibration3 for
    // three entries.
    QTest::newRow("0.5 over 250") << "20x" << "0.5" << "250" << c << "" << 0.5 << "Calibration3";
    // Refused rows add nothing and show no message; the proposed name stays Calibration2 for the
    // two entries present.
    QTest::newRow("Pixels 0") << "20x" << "0.5" << "0" << c << "" << 0.0 << "Calibration2";
    QTest::newRow("Pixels empty") << "20x" << "0.5" << "" << c << "" << 0.0 << "Calibration2";
    QTest::newRow("Length -5") << "20x" << "-5" << "250" << c << "" << 0.0 << "Calibration2";
    QTest::newRow("Length 1e999") << "20x" << "1e999" << "250" << c << "" << 0.0 << "Calibration2";
    // The field accepts the comma as typed (checked below), but in the C locale Add refuses it,
    // whereas in German it reads as 0.5.
    QTest::newRow("Length 0,5 in C") << "20x" << "0,5" << "250" << c << "" << 0.0 << "Calibration2";
    QTest::newRow("Length 0,5 in German") << "20x" << "0,5" << "250" << QLocale::German << "" << 0.5 << "Calibration3";
    QTest::newRow("existing name") << "10x" << "0.5" << "250" << c << duplicate << 0.0 << "10x";
    // Duplicate names are matched with letter case, so "10X" next to "10x" is accepted.
    QTest::newRow("another letter case") << "10X" << "0.5" << "250" << c << "" << 0.5 << "Calibration3";
    // The list refuses a calibration without name: said as the calibration panel says it.
    QTest::newRow("empty name") << "" << "0.5" << "250" << c << "The calibration could not be added." << 0.0
                                << "Calibration2";
}

void tst_ZVMeaCalibrationTableUI::add()
{
    QFETCH(QString, name);
    QFETCH(QString, length);
    QFETCH(QString, pixels);
    QFETCH(QLocale::Language, language);
    QFETCH(QString, message);
    QFETCH(double, storedLength);
    QFETCH(QString, nameAfter);
    QVERIFY(CalibrationTest::add(QStringLiteral("10x")));
    // Set before makePanel(), so the new panel's validators take the locale of the row.
    QLocale::setDefault(QLocale(language));
    makePanel();
    field("lineEditName")->setText(name);
    // Typed as a person types: what the validator of the user's locale lets through.
    QTest::keyClicks(field("lineEditLength"), length);
    QTest::keyClicks(field("lineEditPixels"), pixels);
    QCOMPARE(field("lineEditLength")->text(), length);
    QCOMPARE(field("lineEditPixels")->text(), pixels);
    // Index 2 is expected to be stored as unit "mm".
    m_pPanel->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"))->setCurrentIndex(2);
    const QStringList before = CalibrationTest::names();
    ZVMessageBox::ClearTestLog();

    QTest::mouseClick(button("pushButtonAdd"), Qt::LeftButton);
    QCOMPARE(PanelTest::messages(), message.isEmpty() ? QStringList() : QStringList{QStringLiteral("Calibration: ") + message});
    QCOMPARE(field("lineEditName")->text(), nameAfter);
    // After Add, Edit is off whether or not anything was added.
    QVERIFY(!button("pushButtonEdit")->isEnabled());
    if (storedLength == 0.0) {
        QCOMPARE(CalibrationTest::names(), before);
        return;
    }
    QCOMPARE(CalibrationTest::names(), before + QStringList{name});
    QCOMPARE(table()->rowCount(), before.size() + 1);
    const _tagZVCALIBRATION& added = CalibrationTest::entry(before.size());
    QCOMPARE(added.dLength, storedLength);
    QCOMPARE(added.dPixels, 250.0);
    QCOMPARE(added.dLengthPerPixel, storedLength / 250.0);
    QCOMPARE(added.strUnit, QStringLiteral("mm"));
    // A typed calibration has no image size.
    QVERIFY(added.strImageSize.isEmpty());
    // Adding applies nothing; the applied calibration keeps the empty name it has after init().
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QString());
}

void tst_ZVMeaCalibrationTableUI::contextMenu_data()
{
    // Row 3 is one row height below the last of the three rows.
    QTest::addColumn<int>("row"); // 3: below the last row
    QTest::addColumn<int>("menus");
    QTest::addColumn<QList<bool>>("entries");
    // Delete is disabled for entry 0 and for the applied row; Load and Save As are always enabled.
    QTest::newRow("row 0") << 0 << 1 << QList<bool>{false, true, true};
    QTest::newRow("the applied row") << 1 << 1 << QList<bool>{false, true, true};
    QTest::newRow("another row") << 2 << 1 << QList<bool>{true, true, true};
    // No menu is shown below the last row.
    QTest::newRow("below the last row") << 3 << 0 << QList<bool>();
}

void tst_ZVMeaCalibrationTableUI::contextMenu()
{
    QFETCH(int, row);
    QFETCH(int, menus);
    QFETCH(QList<bool>, entries);
    addTwo();
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(1));
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    m_pPanel->UpdateControlUI();
    // m_strMenuChoice is empty here, so the seam only records and triggers nothing.
    rightClick(row);
    QCOMPARE(m_iMenus, menus);
    QCOMPARE(m_lstMenuEntries, entries);
}

void tst_ZVMeaCalibrationTableUI::deleteEntry_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    // "delete" removes the clicked row's entry, and "apply" makes it the applied one, after the
    // menu enabled Delete but before the question.
    QTest::addColumn<QString>("behind"); // what happens to the list while the menu is open
    QTest::addColumn<QStringList>("names");
    // Only the yes answer with nothing changed behind removes the entry; the test removes the
    // expected name below.
    QTest::newRow("yes") << 2 << 1 << "" << QStringList{"Pixel", "10x", "Sensor", "40x"};
    QTest::newRow("no") << 2 << 0 << "" << QStringList{"Pixel", "10x", "Sensor", "40x"};
    // Row 3 (40x) is already gone, so no other entry may be deleted in its place.
    QTest::newRow("the row left the list") << 3 << 1 << "delete" << QStringList{"Pixel", "10x", "Sensor"};
    QTest::newRow("the row became the applied one") << 2 << 1 << "apply" << QStringList{"Pixel", "10x", "Sensor", "40x"};
}

// The delete question, then the entry of the current row goes, unless it is entry 0, the applied
// one, or a row that no longer shows its entry.
void tst_ZVMeaCalibrationTableUI::deleteEntry()
{
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QString, behind);
    QFETCH(QStringList, names);
    addTwo();
    QVERIFY(CalibrationTest::add(QStringLiteral("40x"), QStringLiteral("mm"), 1.0, 40.0));
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(1));
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    m_pPanel->UpdateControlUI();
    // The expected list loses the clicked row only when the answer is yes and nothing changed
    // behind the menu.
    if (answer == 1 && behind.isEmpty())
        names.removeAt(row);
    // Answers the delete question: 1 means yes, 0 means no.
    ZVMessageBox::QueueTestAnswer(answer);
    m_strMenuChoice = QStringLiteral("actionDelete");
    if (!behind.isEmpty()) {
        // The menu decided with the table as it was; the list changed before the question.
        m_strMenuChoice.clear();
        rightClick(row);
        // Delete was enabled when the menu opened, so any refusal later comes from the check made
        // after the question.
        QCOMPARE(m_lstMenuEntries.value(0), true);
        if (behind == QLatin1String("delete"))
            QVERIFY(ZVMeaPluginsMgr::calibrationMgr.DeleteCalibration(row));
        else
            ZVMeaGraphItem::s_tCalibration = CalibrationTest::entry(row);
        m_pPanel->findChild<QAction*>(QStringLiteral("actionDelete"))->trigger();
    } else {
        rightClick(row);
    }
    // The question is asked exactly once in every row, even when nothing is then deleted.
    QCOMPARE(PanelTest::messages(), QStringList{"Calibration: Are you sure to delete the calibration?"});
    QCOMPARE(CalibrationTest::names(), names);
    QCOMPARE(table()->rowCount(), names.size());
    // Whatever the outcome, Edit ends disabled.
    QVERIFY(!button("pushButtonEdit")->isEnabled());
}

void tst_ZVMeaCalibrationTableUI::load_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names"); // empty: refused
    // Two valid entries with their count; loading keeps entry 0 (Pixel) in front of them.
    const QByteArray good = "[Calibration]\n" + iniEntry(1, "A", "1", "2") + iniEntry(2, "B", "3", "4") + "size=2\n";
    QTest::newRow("two entries") << "file" << good << QStringList{"Pixel", "A", "B"};
    // Entry 2 has only a name, 3 has none, 4 repeats "A", 5 has length 0 and 6 has -2 pixels. Each
    // of these is skipped, leaving A and B.
    QTest::newRow("entries cut short, unnamed, doubled, not above 0")
        << "file"
        << QByteArray("[Calibration]\n" + iniEntry(1, "A", "1", "2") + "2\\Name=Cut\n" + iniEntry(3, "", "1", "2")
                      + iniEntry(4, "A", "1", "2") + iniEntry(5, "Zero", "0", "2") + iniEntry(6, "Minus", "1", "-2")
                      + iniEntry(7, "B", "3", "4") + "size=7\n")
        << QStringList{"Pixel", "A", "B"};
    QTest::newRow("missing") << "missing" << QByteArray() << QStringList();
    QTest::newRow("a folder") << "folder" << QByteArray() << QStringList();
    // Sixteen bytes of binary content that are not an ini list.
    QTest::newRow("not ini") << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QStringList();
    // Everything up to the "size" key, so the file has entries but no count.
    QTest::newRow("cut before the count") << "file" << good.left(good.indexOf("size")) << QStringList();
    QByteArray huge = good;
    // Padding comment lines are appended until the file exceeds 1 MiB (1048576 bytes).
    while (huge.size() <= (1 << 20))
        huge += "; padding padding padding padding padding padding padding padding padding padding\n";
    QTest::newRow("over 1 MiB") << "file" << huge << QStringList();
    QTest::newRow("dialog cancelled") << "cancelled" << QByteArray() << QStringList();
}

void tst_ZVMeaCalibrationTableUI::load()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    addTwo();
    // Entry 2 (Sensor) is applied, so the test can check that loading leaves it applied.
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(2));
    m_pPanel->UpdateControlUI();
    const QStringList before = CalibrationTest::names();
    // One file per data row, with spaces in the tag turned into underscores.
    const QString path = m_tDir.filePath(QStringLiteral("load-%1.ini").arg(QTest::currentDataTag()).replace(' ', '_'));
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(path, content));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    // An empty answer stands for a cancelled dialog.
    m_strDialogAnswer = kind == QLatin1String("cancelled") ? QString() : path;
    ZVMessageBox::ClearTestLog();

    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "slotLoadCalibrationTable"));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The dialog starts at Calibration.ini on the desktop and uses the INI filter as both the
    // filter and the selected filter.
    QCOMPARE(m_lstDialogCalls, (QStringList{"Load Calibration Table", QDir(desktop).absoluteFilePath("Calibration.ini"),
                                            "INI File(*.ini)", "INI File(*.ini)"}));
    // A cancelled dialog is silent; every other row without names must report that loading failed.
    const bool refused = names.isEmpty() && kind != QLatin1String("cancelled");
    QCOMPARE(PanelTest::messages(),
             refused ? QStringList{"Calibration: The calibration table could not be loaded."} : QStringList());
    // A refused load keeps the list that was there.
    QCOMPARE(CalibrationTest::names(), names.isEmpty() ? before : names);
    QCOMPARE(table()->rowCount(), CalibrationTest::names().size());
    // Loading never changes the applied calibration.
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Sensor"));
}

void tst_ZVMeaCalibrationTableUI::saveAs_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("reason");
    // Reasons are those shown in parentheses after the path; a folder target is reported as "not a
    // regular file", and the other two reasons come from the system.
    QTest::newRow("a new file") << "table.ini" << true << "";
    QTest::newRow("over an existing file") << "existing.ini" << true << "";
    QTest::newRow("a folder") << "folder" << false << "not a regular file";
    QTest::newRow("below a file") << "existing.ini/table.ini" << false << "Not a directory";
    QTest::newRow("a missing folder") << "no/such/folder/table.ini" << false << "No such file or directory";
    QTest::newRow("dialog cancelled") << "" << false << "";
}

// A failed save says so and leaves what was there whole.
void tst_ZVMeaCalibrationTableUI::saveAs()
{
    QFETCH(QString, target);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    addTwo();
    // A separate folder per data row holds a subfolder with one file and an existing list.
    QDir dir(m_tDir.filePath(QStringLiteral("save-%1").arg(QTest::currentDataTag()).replace(' ', '_')));
    QVERIFY(dir.mkpath(QStringLiteral("folder")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("existing.ini")), "[Calibration]\nsize=0\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("folder/inside.txt")), "kept"));
    // The cancelled row answers with an empty path.
    m_strDialogAnswer = target.isEmpty() ? QString() : dir.filePath(target);
    ZVMessageBox::ClearTestLog();

    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "slotSaveCalibrationTableAs"));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Unlike loading, the start path has no file extension.
    QCOMPARE(m_lstDialogCalls, (QStringList{"Save Calibration Table", desktop + "/Calibration", "INI File(*.ini)",
                                            "INI File(*.ini)"}));
    const bool refused = !saved && !target.isEmpty();
    // A failed save names the full path and the reason in parentheses.
    QCOMPARE(PanelTest::messages(),
             refused ? QStringList{QStringLiteral("Calibration: The calibration table could not be saved.\n%1 (%2)")
                                       .arg(dir.filePath(target), reason)}
                     : QStringList());
    // In every row, the folder's content stays untouched.
    QCOMPARE(readTableFile(dir.filePath(QStringLiteral("folder/inside.txt"))), QByteArray("kept"));
    if (!saved) {
        QCOMPARE(readTableFile(dir.filePath(QStringLiteral("existing.ini"))), QByteArray("[Calibration]\nsize=0\n"));
        return;
    }
    // A separate manager reads the saved file back, so the check covers writing and reading
    // together.
    ZVMeaCalibrationMgr reloaded;
    QVERIFY(reloaded.LoadCalibrationList(dir.filePath(target)));
    QStringList names;
    for (const _tagZVCALIBRATION* c : qAsConst(reloaded.m_lstCalibration))
        names.append(c->strName);
    QCOMPARE(names, CalibrationTest::names());
    // Entry 2 keeps its unit and image size through the round trip.
    QCOMPARE(reloaded.m_lstCalibration.at(2)->strUnit, QStringLiteral("μm"));
    QCOMPARE(reloaded.m_lstCalibration.at(2)->strImageSize, QStringLiteral("2592x1944"));
}

void tst_ZVMeaCalibrationTableUI::failedSaveAsKeepsFile_data()
{
    // Adds the "failure" column with the kinds of write failure the helper knows.
    ZVTest::addWriteFailureRows();
}

// A list saved over an earlier one that cannot be written keeps the earlier file, leaves no
// temporary file and names the file and why.
void tst_ZVMeaCalibrationTableUI::failedSaveAsKeepsFile()
{
    QFETCH(ZVTest::WriteFailure, failure);
    addTwo();
    QDir dir(m_tDir.filePath(QStringLiteral("failed-%1").arg(QTest::currentDataTag()).replace(' ', '_')));
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    const QByteArray earlier("[Calibration]\nsize=0\n");
    QVERIFY(writeFile(dir.filePath(QStringLiteral("table.ini")), earlier));
    m_strDialogAnswer = dir.filePath(QStringLiteral("table.ini"));
    ZVMessageBox::ClearTestLog();
    QString reason;
    {
        // Within this scope, writes below the folder fail the way the row asks.
        ZV_WRITE_FAILURE(scope, failure, dir.path(), 16);
        QVERIFY(QMetaObject::invokeMethod(m_pPanel, "slotSaveCalibrationTableAs"));
        // The scope is ended before its reason is read, so the expected message can name that
        // reason.
        scope.end();
        reason = scope.reason();
    }
    QCOMPARE(readTableFile(m_strDialogAnswer), earlier);
    // Nothing but table.ini may remain in the folder, so no temporary file is left behind.
    QCOMPARE(ZVTest::strayFiles(dir.path(), {QStringLiteral("table.ini")}), QStringList());
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Calibration: The calibration table could not be saved.\n%1 (%2)").arg(m_strDialogAnswer, reason)});
}

void tst_ZVMeaCalibrationTableUI::brokenDefaultList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("told");
    // Lists that are missing, valid or empty are not reported.
    QTest::newRow("not written yet") << "missing" << QByteArray() << false;
    QTest::newRow("a good list") << "file" << QByteArray("[Calibration]\n" + iniEntry(1, "A", "1", "2") + "size=1\n") << false;
    QTest::newRow("an empty list") << "file" << QByteArray("[Calibration]\nsize=0\n") << false;
    QTest::newRow("not ini") << "file" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
    QTest::newRow("cut before the count") << "file" << QByteArray("[Calibration]\n" + iniEntry(1, "A", "1", "2")) << true;
    // 1048577 semicolons, one byte over 1 MiB.
    QTest::newRow("over 1 MiB") << "file" << QByteArray((1 << 20) + 1, ';') << true;
    QTest::newRow("a folder") << "folder" << QByteArray() << true;
}

// The panel made at start-up tells of a default list that the start-up load could not read; the
// list, the applied calibration and the file stay as they are.
void tst_ZVMeaCalibrationTableUI::brokenDefaultList()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, told);
    addTwo();
    // Set directly, so the check below shows that the new panel does not change what is applied.
    ZVMeaGraphItem::s_tCalibration = CalibrationTest::entry(2);
    const QString path = ZVMeaCalibrationMgr::DefaultListPath();
    // A default list file must exist at this point, since the removal has to succeed.
    QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(path, content));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    const QStringList names = CalibrationTest::names();
    ZVMessageBox::ClearTestLog();

    // The new panel is what reports the broken list.
    makePanel();
    QCOMPARE(PanelTest::messages(),
             told ? QStringList{"Calibration: The calibration table could not be loaded."} : QStringList());
    // The message has the panel as its parent; with an empty log, value(0) gives a default entry
    // whose parent is null.
    QCOMPARE(ZVMessageBox::GetTestLog().value(0).parent, told ? static_cast<QWidget*>(m_pPanel.data()) : nullptr);
    QCOMPARE(CalibrationTest::names(), names);
    // The applied calibration set above stays unchanged.
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Sensor"));
    if (kind == QLatin1String("file"))
        QCOMPARE(readTableFile(path), content);
    // The folder is removed here because cleanup() removes only files.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(path).removeRecursively());
}

void tst_ZVMeaCalibrationTableUI::applyWithoutCheckColumn()
{
    addTwo();
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(1));
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    m_pPanel->UpdateControlUI();
    // Column 2 only makes row 2 current and fills the form; nothing is applied yet.
    clickCell(2, 2);
    // slotApplyToImage applies the current row: Sensor, with a factor of 2 on the half view and a
    // confirmation message.
    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "slotApplyToImage"));
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Sensor"));
    QCOMPARE(ticks(), (QList<bool>{false, false, true}));
    QCOMPARE(m_pHalf->m_pMgr->m_fScaleFactor, 2.0f);
    QCOMPARE(PanelTest::messages(), QStringList{"Calibration: Apply OK!"});

    // A current row that no longer shows its entry only refreshes.
    QVERIFY(ZVMeaPluginsMgr::calibrationMgr.DeleteCalibration(2));
    ZVMessageBox::ClearTestLog();
    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "slotApplyToImage"));
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Sensor"));
    QCOMPARE(table()->rowCount(), 2);
    QVERIFY(PanelTest::messages().isEmpty());
}

void tst_ZVMeaCalibrationTableUI::drawButton()
{
    m_tRecorder.m_lstCodes.clear();
    QList<void*> payloads;
    // Collects each payload sent along with a code.
    m_tRecorder.m_fnAnswer = [&payloads](int, void* data) { payloads.append(data); };
    // The draw button is clicked by invoking its slot, because the button itself is hidden.
    QVERIFY(QMetaObject::invokeMethod(m_pPanel, "on_pushButtonCalibration_clicked", Q_ARG(bool, true)));
    QCOMPARE(m_tRecorder.m_lstCodes, QList<int>{ZVMEA_NOTIFY_TOOL_BUTTON});
    // The payload is the button itself.
    QCOMPARE(payloads, QList<void*>{button("pushButtonCalibration")});
    // The callback captures the local list by reference, so it is removed before that list goes
    // out of scope.
    m_tRecorder.m_fnAnswer = nullptr;
}

void tst_ZVMeaCalibrationTableUI::codes_data()
{
    // Adds a row per code with the "code" and "enabled" columns.
    CalibrationTest::addCodeRows();
}

// Codes 8 and 9 refresh, enabled or not; every other code changes nothing.
void tst_ZVMeaCalibrationTableUI::codes()
{
    QFETCH(int, code);
    QFETCH(bool, enabled);
    addTwo();
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    m_pPanel->UpdateControlUI();
    // Fills the form and enables Edit, so the test can see whether a code resets them.
    clickCell(2, 1);
    // Added without notification, so only a refresh brings the fourth row.
    QVERIFY(CalibrationTest::add(QStringLiteral("40x"), QStringLiteral("mm"), 1.0, 40.0));
    // A typed name that only a refresh overwrites.
    field("lineEditName")->setText(QStringLiteral("typed"));
    m_pPanel->setEnabled(enabled);
    // Precision 1 makes a refresh visible: row 2's length turns from "100.000" into "100.0".
    ZVMeaGraphItem::s_uiPrecision = 1;
    // A copy of the applied calibration, so the test can check that no code changes it.
    const _tagZVCALIBRATION applied = ZVMeaGraphItem::s_tCalibration;

    // Holds one payload for each code, as the code expects.
    CalibrationTest::Payloads payloads(nullptr);
    ZVMeaGraphItem::sNotify(code, payloads.at(code));

    const bool refreshed = code == ZVMEA_NOTIFY_CALIBRATION_ADDED || code == ZVMEA_NOTIFY_PRECISION_CHANGED;
    QCOMPARE(table()->rowCount(), refreshed ? 4 : 3);
    QCOMPARE(table()->item(2, 2)->text(), refreshed ? QStringLiteral("100.0") : QStringLiteral("100.000"));
    QCOMPARE(field("lineEditName")->text(), refreshed ? QStringLiteral("Calibration4") : QStringLiteral("typed"));
    // isEnabledTo checks Edit's own state, unaffected by a panel disabled by the row.
    QCOMPARE(button("pushButtonEdit")->isEnabledTo(m_pPanel), !refreshed);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, applied.strName);
    QVERIFY(PanelTest::messages().isEmpty());
}

void tst_ZVMeaCalibrationTableUI::destroyedPanelIsSafe()
{
    // A second panel, separate from the fixture's panel, that is attached and activated and then
    // deleted.
    auto* panel = new ZVMeaCalibrationTableUI;
    ZVMeaPluginsMgr::AttachObserver(panel);
    panel->ActivateControlUI(m_pHalf->m_pMgr);
    delete panel;
    // Deleting the panel takes it off the observer list.
    QVERIFY(!ZVMeaGraphItem::s_lstObserver.contains(static_cast<ZVObserver*>(panel)));
    CalibrationTest::Payloads payloads(nullptr);
    // Sends every code from 0 to 15 after the deletion; the fixture panel still shows only entry
    // 0, because this test never grew the list.
    for (int code = 0; code <= 15; ++code)
        ZVMeaGraphItem::sNotify(code, payloads.at(code));
    QCOMPARE(table()->rowCount(), 1);
}

// The table and form as the user sees them, at the test's resolution: headers within their
// columns, fields and buttons inside the panel. With ZV_GRAB_DIR set the picture is written there.
void tst_ZVMeaCalibrationTableUI::looks()
{
    addTwo();
    // A long name and a long unit make a worst case for the column widths.
    QVERIFY(CalibrationTest::add(QStringLiteral("40x objective"), QStringLiteral("1/100inch"), 0.25, 812.5));
    ZVMeaPluginsMgr::SetCalibration(CalibrationTest::entry(2));
    // Back to the form's own height, so the layout is checked at the size the panel really has.
    m_pPanel->resize(947, 145);
    QVERIFY(ZVTest::showAndWait(m_pPanel));
    m_pPanel->UpdateControlUI();
    // Fills the form with the longest texts in the list.
    clickCell(3, 1);
    const QImage picture = m_pPanel->grab().toImage();
    const QByteArray folder = qgetenv("ZV_GRAB_DIR");
    if (!folder.isEmpty())
        picture.save(QStringLiteral("%1/unitbook_%2dpi.png").arg(QString::fromLocal8Bit(folder)).arg(m_pPanel->logicalDpiY()));

    QTableWidget* t = table();
    for (int column = 0; column < t->columnCount(); ++column) {
        const QString header = t->horizontalHeaderItem(column)->text();
        // Every header must be narrower than its column.
        QVERIFY2(t->horizontalHeader()->fontMetrics().horizontalAdvance(header) < t->columnWidth(column), qPrintable(header));
    }
    for (const char* name : {"lineEditName", "lineEditPixels", "lineEditLength", "comboBoxUnit", "pushButtonAdd",
                             "pushButtonEdit", "tableWidget"}) {
        auto* widget = m_pPanel->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget && widget->isVisible(), name);
        // The widget's box is mapped into panel coordinates before the containment check.
        const QRect box(widget->mapTo(m_pPanel, QPoint(0, 0)), widget->size());
        QVERIFY2(m_pPanel->rect().contains(box), name);
    }
    for (const char* name : {"lineEditName", "lineEditPixels", "lineEditLength"}) {
        auto* edit = field(name);
        // Each field's text must fit within the field's content area.
        QVERIFY2(edit->contentsRect().width() > edit->fontMetrics().horizontalAdvance(edit->text()), name);
    }
}

ZV_TEST_MAIN(tst_ZVMeaCalibrationTableUI)
#include "tst_zvmeacalibrationtableui.moc"
