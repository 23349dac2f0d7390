/*
 * Qt Test suite for the ZVMeaLayerUI layer panel. LayerPanelFixture builds a view whose manager
 * holds named layers, puts the panel on a host, attaches it as an observer and activates it. The
 * tests then drive it through button clicks, cell clicks, name dialogs answered by
 * answerNameDialog, and broadcast notifications. Each test compares the table and the manager in
 * one text form, "<name> <current> <visible>". cleanup requires every armed modal answer to be
 * used or dropped, so tests that expect no dialog arm one with kNoDialogMs and wait for it to
 * clear.
 */
#include "ZVMeaLayerUI.h"

#include "ZVGlobalClass.h"
#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// A layer panel on a shown host, registered on the measurement channel and activated with the
// manager of one view whose layers are named as given (the first is the background).
struct LayerPanelFixture
{
    explicit LayerPanelFixture(const QStringList& names = {}, int current = 0)
        : view(QRectF(0, 0, 400, 300))
    {
        // Index 0 is skipped, so the first name is only counted in the rows and never created; the
        // manager's existing first layer stands for it.
        for (int i = 1; i < names.size(); ++i)
            view.m_pMgr->CreateLayer(names.at(i));
        // The current layer is set before the panel exists, so the activation below already shows
        // it checked.
        view.m_pMgr->SetCurrentLayer(current);
        auto* layout = new QVBoxLayout(&host);
        panel = new ZVMeaLayerUI(&host);
        layout->addWidget(panel);
        host.resize(400, 500);
        // Looked up by object name; the other helpers dereference it, so a form without this table
        // would crash them.
        table = panel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        // Attached before activation, so later ZVMeaGraphItem::sNotify broadcasts reach the panel.
        ZVMeaPluginsMgr::AttachObserver(panel);
        // Activation fills the table from the manager, which is why refreshAndHeight can compare
        // rows right after construction.
        panel->ActivateControlUI(view.m_pMgr);
    }

    // Returns each row as "<name> <current> <visible>", with 1 for a checked box.
    QStringList rows() const
    {
        QStringList all;
        for (int r = 0; r < table->rowCount(); ++r) {
            const auto state = [&](int c) {
                QTableWidgetItem* item = table->item(r, c);
                // Qt::Checked is 2 and Qt::Unchecked 0, so dividing by 2 gives 1 or 0. A missing
                // item gives "-", which makes a short row visible in the comparison.
                return item ? QString::number(item->data(Qt::CheckStateRole).toInt() / 2) : QStringLiteral("-");
            };
            // Column 2 holds the name, and columns 0 and 1 hold the current and visible boxes,
            // e.g. "Layer01 1 1".
            QTableWidgetItem* name = table->item(r, 2);
            all.append((name ? name->text() : QStringLiteral("-")) + QLatin1Char(' ') + state(0) + QLatin1Char(' ') + state(1));
        }
        return all;
    }
    // Returns the manager's layers in the form of rows().
    QStringList layers() const
    {
        QList<_tagZVMEA_LAYER_PROP> all;
        // Booleans go through QString::number the same way as in rows(), so tests can compare the
        // two lists directly.
        view.m_pMgr->GetAllLayerProperty(all);
        QStringList texts;
        for (const _tagZVMEA_LAYER_PROP& layer : all)
            texts.append(layer.strName + QLatin1Char(' ') + QString::number(layer.bCurrent) + QLatin1Char(' ')
                         + QString::number(layer.bVisible));
        return texts;
    }
    // Clicks cell (@p row, @p column): its centre, or the check box it shows.
    void clickCell(int row, int column, bool onBox = false)
    {
        const QModelIndex index = table->model()->index(row, column);
        QRect rect = table->visualRect(index);
        // On a box, the click point is the style's check-indicator rectangle inside the cell
        // rather than the cell's centre. cellClicks checks that both points act the same.
        if (onBox) {
            QStyleOptionViewItem option;
            option.initFrom(table);
            option.rect = rect;
            // Without this feature flag the style has no indicator to place, and the rectangle
            // would not be the box.
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            rect = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
        }
        // Item views receive mouse input on their viewport, not on the view widget itself.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(QLatin1String(name)); }

    // Members are destroyed in reverse order, so host, and with it the panel, goes before view and
    // the manager the panel watches.
    MeaViewSet view;
    QWidget host;
    ZVMeaLayerUI* panel;
    // Points into the panel's form; it is owned by the panel.
    QTableWidget* table;
};

// What a run of the name dialog saw and did.
struct DialogRun
{
    bool opened = false;
    QString title;
    // The line edit's text when the dialog opened, or "(no line edit)" when the dialog has none.
    QString proposed;
    bool openAfterOk = false; // still open after OK
};

// Answers the next name dialog within @p timeoutMs: reads it, types @p text (unless null),
// presses OK (when @p pressOk) and, when the dialog is still open, Cancel.
void answerNameDialog(DialogRun* run, const QString& text, bool pressOk = true, int timeoutMs = 5000)
{
    // The lambda holds run by pointer, so the DialogRun must outlive the dialog; each test keeps
    // it on its stack until the click returns.
    ZVTest::onNextModal([run, text, pressOk](QWidget* modal) {
        run->opened = true;
        run->title = modal->windowTitle();
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        run->proposed = edit ? edit->text() : QStringLiteral("(no line edit)");
        // A null QString keeps the proposal. An empty but non-null one ("") clears the field,
        // which "new with an empty name" relies on.
        if (edit && !text.isNull())
            edit->setText(text);
        if (pressOk) {
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButtonOK")), Qt::LeftButton);
            // Still visible after OK means the dialog refused the name; okRefusals compares this
            // with its refused column.
            run->openAfterOk = modal->isVisible();
        }
        // A dialog left open is cancelled so its modal loop ends and the click in the test
        // returns.
        if (modal->isVisible())
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")), Qt::LeftButton);
    }, timeoutMs);
}

// How long a test waits for a dialog that must not open.
const int kNoDialogMs = 300;
} // namespace

class tst_ZVMeaLayerUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void form();
    void refreshAndHeight_data();
    void refreshAndHeight();
    void deleteRow_data();
    void deleteRow();
    void cellClicks_data();
    void cellClicks();
    void staleCellClick_data();
    void staleCellClick();
    void proposals_data();
    void proposals();
    void okRefusals_data();
    void okRefusals();
    void renameOpensNoDialog_data();
    void renameOpensNoDialog();
    void dialogForm();
    void withoutManager_data();
    void withoutManager();
    void disabledKeepsTable();
    void everyCode_data();
    void everyCode();
    void destroyedPanelIsSafe();
    void grab();
};

void tst_ZVMeaLayerUI::init()
{
    // Shared PanelTest state is reset before each test, so results from one test do not reach the
    // next.
    PanelTest::reset();
}

void tst_ZVMeaLayerUI::cleanup()
{
    // An answer still armed here could answer a dialog in the next test, so each one must be used
    // or dropped first. QTRY_COMPARE retries until its timeout.
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
}

void tst_ZVMeaLayerUI::plugin()
{
    // The row the strata plugin file under measure/ui is expected to declare for the layer panel.
    const ZVControlRow row{QStringLiteral("ZVMeaLayerPlugin"), QStringLiteral("CTRL_PLUGIN_MEA_LAYER"), 2, 0,
                           QStringLiteral("ZVMeaLayerPlugin"), QStringLiteral("ZVMeaLayerUI"), 2, QStringLiteral("Layer")};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "strata"), row);
}

void tst_ZVMeaLayerUI::form()
{
    // A panel with no parent, no manager and no activation, so this checks the form as built.
    ZVMeaLayerUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaLayerUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.GetControlUIType(), 2);
    QCOMPARE(panel.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    auto* table = panel.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QVERIFY(table);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(PanelTest::headers(table), (QStringList{"Current", "Visible", "Name"}));
    // Widths go through GetDpiTransfer, so the expected values follow the display density.
    QCOMPARE(table->columnWidth(0), ZVGlobalClass::GetDpiTransfer(65));
    QCOMPARE(table->columnWidth(1), ZVGlobalClass::GetDpiTransfer(65));
    QCOMPARE(table->columnWidth(2), ZVGlobalClass::GetDpiTransfer(120));
    // Minimum and maximum height are equal before any refresh; refreshAndHeight shows the maximum
    // is reset from the row count.
    QCOMPARE(table->minimumHeight(), ZVGlobalClass::GetDpiTransfer(200));
    QCOMPARE(table->maximumHeight(), ZVGlobalClass::GetDpiTransfer(200));
    const char* buttons[][2] = {{"pushButtonNew", "New"}, {"pushButtonDelete", "Delete"}, {"pushButtonRename", "Rename"}};
    for (const auto& b : buttons) {
        auto* button = panel.findChild<QPushButton*>(QLatin1String(b[0]));
        QVERIFY2(button, b[0]);
        QCOMPARE(button->text(), QLatin1String(b[1]));
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
}

void tst_ZVMeaLayerUI::refreshAndHeight_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("rows");
    // With only the background, index 0 is current, so its row reads "Background 1 1".
    QTest::newRow("background only") << QStringList{"Background"} << 0 << QStringList{"Background 1 1"};
    QTest::newRow("three layers, second current")
        << QStringList{"Background", "Layer01", "Layer02"} << 1 << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 1"};
}

void tst_ZVMeaLayerUI::refreshAndHeight()
{
    QFETCH(QStringList, names);
    QFETCH(int, current);
    QFETCH(QStringList, rows);

    LayerPanelFixture f(names, current);
    QCOMPARE(f.rows(), rows);
    QVERIFY(f.table->rowHeight(0) > 0);
    // The table is sized to the row count plus two row heights; with three layers that is 5 ×
    // rowHeight(0).
    QCOMPARE(f.table->height(), f.table->rowHeight(0) * (rows.size() + 2));
    QCOMPARE(f.table->maximumHeight(), f.table->rowHeight(0) * (rows.size() + 2));
}

void tst_ZVMeaLayerUI::deleteRow_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("row");
    // When stale, the table still shows a layer the manager has already removed.
    QTest::addColumn<bool>("stale"); // the manager lost its last layer since the last refresh
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("backgroundEmptied");

    const QStringList four{"Background", "Layer01", "Layer02", "Layer03"};
    // Deleting the background row keeps the layer, clears its graphics and shows an attention
    // message.
    QTest::newRow("row 0") << four << 1 << 0 << false
                           << QStringList{"Attention: The graphics on background layer has been deleted."}
                           << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 1", "Layer03 0 1"} << true;
    // The current layer is refused, and both the table and the layers stay as they were.
    QTest::newRow("the current row") << four << 2 << 2 << false
                                     << QStringList{"Attention: Sorry. The current layer can't be deleted."}
                                     << QStringList{"Background 0 1", "Layer01 0 1", "Layer02 1 1", "Layer03 0 1"} << false;
    // Layer01 goes, and the others keep their current and visible states.
    QTest::newRow("another row") << four << 3 << 1 << false << QStringList()
                                 << QStringList{"Background 0 1", "Layer02 0 1", "Layer03 1 1"} << false;
    // Row 3 no longer exists in the manager. Nothing more is deleted, no message appears, and the
    // table refreshes to the three layers left.
    QTest::newRow("a stale row") << four << 1 << 3 << true << QStringList()
                                 << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 1"} << false;
    // With no current row, Delete does nothing and shows nothing.
    QTest::newRow("no current row") << four << 1 << -1 << false << QStringList()
                                    << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 1", "Layer03 0 1"} << false;
}

void tst_ZVMeaLayerUI::deleteRow()
{
    QFETCH(QStringList, names);
    QFETCH(int, current);
    QFETCH(int, row);
    QFETCH(bool, stale);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);
    QFETCH(bool, backgroundEmptied);

    // Provides a "Line" tool for the FakeItem below, which names that tool.
    PanelTest::ToolSet tools({{QStringLiteral("Line"), 1, 1, 0}});
    LayerPanelFixture f(names, current);
    QVERIFY(ZVTest::showAndWait(&f.host));
    ZVMeaPluginsMgr* mgr = f.view.m_pMgr;
    // An item on the background layer, placed as a loaded file would.
    auto* background = new FakeItem(QStringLiteral("Line"), 1, 2);
    // The item goes straight into the background layer's group list and the scene, so the manager
    // is not asked to add it.
    mgr->m_lstLayers.at(0)->m_lstGrpItems.append(background);
    f.view.m_pScene->addItem(background);
    // Refreshes the table to include the item just placed.
    f.panel->UpdateControlUI();
    if (stale) {
        QCOMPARE(mgr->DeleteLayer(names.size() - 1), 2);
        // The table was not refreshed, so it still has one row per name.
        QCOMPARE(f.table->rowCount(), names.size());
    }
    // Column 2 is the name cell, so selecting it toggles no box.
    f.table->setCurrentCell(row, 2);
    QCOMPARE(f.table->currentRow(), row);

    QTest::mouseClick(f.button("pushButtonDelete"), Qt::LeftButton);
    QCOMPARE(PanelTest::messages(), messages);
    // Every message box the panel shows must be parented to the panel.
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        QCOMPARE(call.parent, static_cast<QWidget*>(f.panel));
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.layers(), rows);
    QCOMPARE(mgr->m_lstLayers.at(0)->m_lstGrpItems.isEmpty(), backgroundEmptied);
}

void tst_ZVMeaLayerUI::cellClicks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("onBox");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("repainted");

    // Layers: Background, Layer01 (current), Layer02 (hidden), Layer03.
    QTest::newRow("the box of visible of another layer")
        << 3 << 1 << true << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 0", "Layer03 0 0"} << true;
    QTest::newRow("the box of visible of the background")
        << 0 << 1 << true << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 0", "Layer03 0 1"} << true;
    QTest::newRow("the box of current of a hidden layer")
        << 2 << 0 << true << QStringList{"Background 0 1", "Layer01 0 1", "Layer02 1 1", "Layer03 0 1"} << false;
    QTest::newRow("a name") << 3 << 2 << false << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 0", "Layer03 0 1"}
                            << false;
    QTest::newRow("visible of the background") << 0 << 1 << false
                                               << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 0", "Layer03 0 1"}
                                               << true;
    QTest::newRow("visible of the current layer")
        << 1 << 1 << false << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 0", "Layer03 0 1"} << true;
    QTest::newRow("visible of another layer") << 3 << 1 << false
                                              << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 0", "Layer03 0 0"}
                                              << true;
    QTest::newRow("visible of a hidden layer") << 2 << 1 << false
                                               << QStringList{"Background 0 1", "Layer01 1 1", "Layer02 0 1", "Layer03 0 1"}
                                               << true;
    QTest::newRow("current of a hidden layer") << 2 << 0 << false
                                               << QStringList{"Background 0 1", "Layer01 0 1", "Layer02 1 1", "Layer03 0 1"}
                                               << false;
    QTest::newRow("current of the background") << 0 << 0 << false
                                               << QStringList{"Background 1 1", "Layer01 0 1", "Layer02 0 0", "Layer03 0 1"}
                                               << false;
}

void tst_ZVMeaLayerUI::cellClicks()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, onBox);
    QFETCH(QStringList, rows);
    QFETCH(bool, repainted);

    LayerPanelFixture f({"Background", "Layer01", "Layer02", "Layer03"}, 1);
    // Layer02 is hidden, then the table is refreshed so its row reads "Layer02 0 0".
    f.view.m_pMgr->SetLayerVisible(2, false);
    f.panel->UpdateControlUI();
    QVERIFY(ZVTest::showAndWait(&f.host));

    // Repaint counting starts only after setup, so just the click is counted.
    ZVTest::RepaintWatch repaints({f.view.m_pView});
    f.clickCell(row, column, onBox);
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.layers(), rows);
    QCOMPARE(repaints.repainted(), repainted ? 1 : 0);
    // The click also moves the table's current cell to the clicked cell.
    QCOMPARE(f.table->currentRow(), row);
    QCOMPARE(f.table->currentColumn(), column);
}

void tst_ZVMeaLayerUI::staleCellClick_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("current") << 0;
    QTest::newRow("visible") << 1;
}

void tst_ZVMeaLayerUI::staleCellClick()
{
    QFETCH(int, column);
    LayerPanelFixture f({"Background", "Layer01", "Layer02", "Layer03"}, 1);
    QVERIFY(ZVTest::showAndWait(&f.host));
    // The manager lost two layers; no refresh came yet.
    f.view.m_pMgr->DeleteLayer(3);
    f.view.m_pMgr->DeleteLayer(2);
    QCOMPARE(f.table->rowCount(), 4);

    // The clicked row no longer exists in the manager. The panel changes no layer and refreshes
    // the table to the two layers left.
    f.clickCell(3, column);
    QCOMPARE(f.rows(), (QStringList{"Background 0 1", "Layer01 1 1"}));
    QCOMPARE(f.layers(), f.rows());
}

void tst_ZVMeaLayerUI::proposals_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("proposed");
    // The proposal follows the last layer's name: "LayerNN" gives the next number with at least
    // two digits (09→10, 99→100). Any other last name gives "Layer01", even with Layer04 present.
    QTest::newRow("Background") << QStringList{"Background"} << "Layer01";
    QTest::newRow("Layer07") << QStringList{"Background", "Layer07"} << "Layer08";
    QTest::newRow("Layer09") << QStringList{"Background", "Layer09"} << "Layer10";
    QTest::newRow("Layer99") << QStringList{"Background", "Layer99"} << "Layer100";
    QTest::newRow("Outline") << QStringList{"Background", "Layer04", "Outline"} << "Layer01";
}

void tst_ZVMeaLayerUI::proposals()
{
    QFETCH(QStringList, names);
    QFETCH(QString, proposed);

    LayerPanelFixture f(names);
    QVERIFY(ZVTest::showAndWait(&f.host));
    DialogRun run;
    // A null text keeps the proposal, and OK is pressed.
    answerNameDialog(&run, QString());
    QTest::mouseClick(f.button("pushButtonNew"), Qt::LeftButton);
    QVERIFY(run.opened);
    QCOMPARE(run.title, QStringLiteral("New Layer"));
    QCOMPARE(run.proposed, proposed);
    QVERIFY(!run.openAfterOk);
    QStringList expected = f.rows().mid(0, names.size());
    QCOMPARE(f.view.m_pMgr->GetLayerCount(), names.size() + 1);
    QCOMPARE(f.view.m_pMgr->GetLayerName(names.size()), proposed);
    QCOMPARE(f.rows().value(names.size()), proposed + QStringLiteral(" 1 1"));
    // After the dialog closes, no QDialog is left as a child of the panel.
    QVERIFY(f.panel->findChildren<QDialog*>().isEmpty());
}

void tst_ZVMeaLayerUI::okRefusals_data()
{
    QTest::addColumn<int>("row"); // 0: New, else Rename of that row
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("layers");

    // Layers: Background, Layer01 (current), Outline.
    QTest::newRow("rename unchanged") << 2 << "Outline" << true << QStringList{"Background", "Layer01", "Outline"};
    QTest::newRow("rename to another layer's name") << 2 << "Layer01" << true
                                                    << QStringList{"Background", "Layer01", "Outline"};
    QTest::newRow("new with the background's name") << 0 << "Background" << true
                                                    << QStringList{"Background", "Layer01", "Outline"};
    QTest::newRow("rename differing in case") << 2 << "layer01" << false << QStringList{"Background", "Layer01", "layer01"};
    QTest::newRow("new differing in case") << 0 << "OUTLINE" << false
                                           << QStringList{"Background", "Layer01", "Outline", "OUTLINE"};
    QTest::newRow("new with blanks kept") << 0 << " Outline " << false
                                          << QStringList{"Background", "Layer01", "Outline", " Outline "};
    QTest::newRow("new with an empty name") << 0 << "" << false << QStringList{"Background", "Layer01", "Outline", ""};
}

void tst_ZVMeaLayerUI::okRefusals()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QStringList, layers);

    LayerPanelFixture f({"Background", "Layer01", "Outline"}, 1);
    QVERIFY(ZVTest::showAndWait(&f.host));
    DialogRun run;
    answerNameDialog(&run, text);
    // Rename acts on the current row, and its dialog proposes that layer's present name.
    if (row > 0) {
        const QString before = f.view.m_pMgr->GetLayerName(row);
        f.table->setCurrentCell(row, 2);
        QTest::mouseClick(f.button("pushButtonRename"), Qt::LeftButton);
        QCOMPARE(run.title, QStringLiteral("Rename Layer"));
        QCOMPARE(run.proposed, before);
    } else {
        QTest::mouseClick(f.button("pushButtonNew"), Qt::LeftButton);
    }
    QVERIFY(run.opened);
    // A refused name keeps the dialog open after OK; answerNameDialog then cancels it, so the
    // layer list is unchanged.
    QCOMPARE(run.openAfterOk, refused);
    QCOMPARE(PanelTest::messages(), refused ? QStringList{"Attention: Sorry, the layer name has been used."} : QStringList());
    QStringList names;
    for (int i = 0; i < f.view.m_pMgr->GetLayerCount(); ++i)
        names.append(f.view.m_pMgr->GetLayerName(i));
    QCOMPARE(names, layers);
    QCOMPARE(f.table->rowCount(), layers.size());
}

void tst_ZVMeaLayerUI::renameOpensNoDialog_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("background row") << 0;
    QTest::newRow("no current row") << -1;
    QTest::newRow("a stale row") << 3;
}

void tst_ZVMeaLayerUI::renameOpensNoDialog()
{
    QFETCH(int, row);
    LayerPanelFixture f({"Background", "Layer01", "Layer02", "Layer03"}, 1);
    QVERIFY(ZVTest::showAndWait(&f.host));
    // The selection is set before Layer03 is deleted, so row 3 turns stale only afterwards.
    f.table->setCurrentCell(row, 2);
    f.view.m_pMgr->DeleteLayer(3);
    DialogRun run;
    // OK is not pressed, and the short timeout lets the answer run out.
    answerNameDialog(&run, QString(), false, kNoDialogMs);
    QTest::mouseClick(f.button("pushButtonRename"), Qt::LeftButton);
    QVERIFY(!run.opened);
    // Only the stale row refreshes.
    QCOMPARE(f.table->rowCount(), row == 3 ? 3 : 4);
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
}

void tst_ZVMeaLayerUI::dialogForm()
{
    LayerPanelFixture f({"Background", "Layer01"}, 1);
    QVERIFY(ZVTest::showAndWait(&f.host));
    QString label, windowTitle, objectName;
    ZVTest::onNextModal([&](QWidget* modal) {
        objectName = modal->objectName();
        windowTitle = modal->windowTitle();
        auto* text = modal->findChild<QLabel*>(QStringLiteral("label"));
        label = text ? text->text() : QString();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")), Qt::LeftButton);
    });
    QTest::mouseClick(f.button("pushButtonNew"), Qt::LeftButton);
    QCOMPARE(objectName, QStringLiteral("ZVMeaLayerEditDlg"));
    QCOMPARE(windowTitle, QStringLiteral("New Layer"));
    QCOMPARE(label, QStringLiteral("Layer name : "));
    QCOMPARE(f.view.m_pMgr->GetLayerCount(), 2);
}

void tst_ZVMeaLayerUI::withoutManager_data()
{
    // Supplies the viewClosed column.
    PanelTest::addManagerLossRows();
}

void tst_ZVMeaLayerUI::withoutManager()
{
    QFETCH(bool, viewClosed);
    // On the heap so it can be deleted while the panel lives.
    auto* view = new MeaViewSet(QRectF(0, 0, 100, 100));
    view->m_pMgr->CreateLayer(QStringLiteral("Layer01"));
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new ZVMeaLayerUI(&host);
    layout->addWidget(panel);
    ZVMeaPluginsMgr::AttachObserver(panel);
    auto* table = panel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QVERIFY(ZVTest::showAndWait(&host));
    // With viewClosed, the panel first shows the view with row 1 selected. Otherwise it is never
    // activated.
    if (viewClosed) {
        panel->ActivateControlUI(view->m_pMgr);
        QCOMPARE(table->rowCount(), 2);
        table->setCurrentCell(1, 2);
    }
    delete view;
    // After the view is gone, a refresh empties the table.
    panel->UpdateControlUI();
    QCOMPARE(table->rowCount(), 0);

    DialogRun run;
    answerNameDialog(&run, QString(), false, kNoDialogMs);
    // Without a manager, none of the three buttons opens a dialog or shows a message.
    for (const char* name : {"pushButtonNew", "pushButtonRename", "pushButtonDelete"})
        QTest::mouseClick(panel->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    QVERIFY(!run.opened);
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
}

void tst_ZVMeaLayerUI::disabledKeepsTable()
{
    LayerPanelFixture f({"Background", "Layer01"}, 1);
    // While disabled, the panel ignores the GRAPHICS_CHANGED broadcast, so the table keeps two
    // rows.
    f.panel->setEnabled(false);
    f.view.m_pMgr->CreateLayer(QStringLiteral("Layer02"));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.rows(), (QStringList{"Background 0 1", "Layer01 1 1"}));
    f.panel->setEnabled(true);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    // Once enabled, the same broadcast refreshes the table, and the created Layer02 shows as
    // current.
    QCOMPARE(f.rows(), (QStringList{"Background 0 1", "Layer01 0 1", "Layer02 1 1"}));
}

void tst_ZVMeaLayerUI::everyCode_data()
{
    QTest::addColumn<int>("code");
    // One data row for each code from 0 to 15.
    for (int code = 0; code <= 15; ++code)
        QTest::addRow("code %d", code) << code;
}

void tst_ZVMeaLayerUI::everyCode()
{
    QFETCH(int, code);
    LayerPanelFixture f({"Background", "Layer01"}, 1);
    f.view.m_pMgr->CreateLayer(QStringLiteral("Layer02"));
    double pixels = 10.0;
    QString name = QStringLiteral("Line");
    // Calibration pixels get a double, tool activation gets a QString, and every other code gets
    // no payload.
    void* payload = code == ZVMEA_NOTIFY_CALIBRATION_PIXELS ? static_cast<void*>(&pixels)
                    : code == ZVMEA_NOTIFY_ACTIVATE_TOOL     ? static_cast<void*>(&name)
                                                             : nullptr;
    ZVMeaGraphItem::sNotify(code, payload);
    // Layer02 was added after activation, so a third row appears only when the code refreshes the
    // panel.
    const bool refreshed = code == ZVMEA_NOTIFY_GRAPHICS_SELECTED || code == ZVMEA_NOTIFY_GRAPHICS_CHANGED;
    QCOMPARE(f.table->rowCount(), refreshed ? 3 : 2);
}

void tst_ZVMeaLayerUI::destroyedPanelIsSafe()
{
    // Runs the shared PanelTest destroy-then-broadcast check with this panel type.
    PanelTest::destroyThenBroadcast<ZVMeaLayerUI>();
}

void tst_ZVMeaLayerUI::grab()
{
    LayerPanelFixture f({"Background", "Layer01", "Cells", "Layer03"}, 2);
    // Layer03 is hidden so the shot shows both checked and unchecked visible boxes.
    f.view.m_pMgr->SetLayerVisible(3, false);
    f.panel->UpdateControlUI();
    // The width is scaled for density, and the height follows the host's size hint.
    f.host.resize(ZVGlobalClass::GetDpiTransfer(314), f.host.sizeHint().height());
    QVERIFY(ZVTest::showAndWait(&f.host));
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    const QPixmap shot = f.panel->grab();
    QVERIFY(!shot.isNull());
    // The whole table, headers and rows, fits the panel without a vertical scroll bar.
    QVERIFY(!f.table->verticalScrollBar()->isVisible());
    QVERIFY(PanelTest::saveGrab(shot, QStringLiteral("layer")));
    // The name dialog shows its whole line edit at every density.
    int editWidth = 0;
    int editHint = 0;
    bool saved = false;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        editWidth = edit->width();
        editHint = edit->sizeHint().width();
        // The dialog is grabbed and saved before Cancel closes it.
        saved = PanelTest::saveGrab(modal->grab(), QStringLiteral("layerdialog"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButtonCancel")), Qt::LeftButton);
    });
    QTest::mouseClick(f.button("pushButtonNew"), Qt::LeftButton);
    QVERIFY(saved);
    // On failure, the message shows the actual width and the hinted width.
    QVERIFY2(editWidth >= editHint, qPrintable(QStringLiteral("%1 < %2").arg(editWidth).arg(editHint)));
}

ZV_TEST_MAIN(tst_ZVMeaLayerUI)
#include "tst_zvmealayerui.moc"
