/*
 * Tests the dye panel through a subclass that records each host hook (colour chosen, apply,
 * cancel) as a string, so a test compares the hooks it caused in order, along with the colour
 * label and the selected dye. The panels share static state: the custom dye-type map, the list of
 * live panels and a fixed custom-type file that each panel writes when it is constructed. init
 * removes that file and its backup, empties the map and makes a fresh main window; cleanup
 * destroys the window, and with it every panel parented to it, then requires that no queued modal
 * handler is left. Data-driven rows carry Step functions that set up and act on one panel.
 * Write-failure scopes check that failed saves and backups leave both files whole.
 */
#include "ZVDyeTypeAddDlg.h"
#include "ZVDyeUI.h"

#include "ZVGlobalClass.h"
#include "ZVImageDye.h"
#include "ZVMessageBox.h"

#include "zvmessagelog.h"
#include "zvrender.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

namespace
{
// A host's subclass: records every hook.
class RecordingDyeUI : public ZVDyeUI
{
public:
    using ZVDyeUI::ZVDyeUI;

    // Entries read like "dyed 10,20,30 optimize", "apply" or "cancel", in the order the hooks ran.
    QStringList calls;

protected:
    void DyedTarget(int r, int g, int b, bool optimize) override
    {
        // Example: (10, 20, 30, true) gives "dyed 10,20,30 optimize"; with false the suffix is
        // empty.
        calls.append(QStringLiteral("dyed %1,%2,%3%4").arg(r).arg(g).arg(b).arg(optimize ? " optimize" : ""));
    }
    void DyeApply() override { calls.append(QStringLiteral("apply")); }
    void DyeCancel() override { calls.append(QStringLiteral("cancel")); }
};

template <typename T>
T* child(QWidget* parent, const char* name)
{
    // Searches all descendants by object name and returns the first match of type T, or nullptr.
    return parent->findChild<T*>(QLatin1String(name));
}

void click(QWidget* panel, const char* name)
{
    // QTest clicks the button at its centre, so the click lands on it at any size.
    QTest::mouseClick(child<QPushButton>(panel, name), Qt::LeftButton);
}

QStringList comboTexts(QComboBox* combo)
{
    QStringList texts;
    // Includes the empty first item, which the custom list always has.
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

QStringList shownMessages()
{
    QStringList texts;
    // Entries read like "Warning: Name already exists.".
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        texts.append(call.title + QStringLiteral(": ") + call.text);
    return texts;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file reads the same as
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written; an existing file is truncated
    // first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Shows two panels, one above the other, in @p window.
bool showTwoPanels(QWidget* window, RecordingDyeUI** first, RecordingDyeUI** second)
{
    // The layout and both panels belong to the window and are destroyed with it.
    auto* layout = new QVBoxLayout(window);
    *first = new RecordingDyeUI(window);
    *second = new RecordingDyeUI(window);
    layout->addWidget(*first);
    layout->addWidget(*second);
    return ZVTest::showAndWait(window);
}

using Step = std::function<void(RecordingDyeUI*)>;
} // namespace

// Lets Step values be stored in QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Step)

class tst_ZVDyeUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void customFileFixedAtLoad();
    void choices_data();
    void choices();
    void wheelOverTheListsChangesNothing();
    void colourDialog_data();
    void colourDialog();
    void twoPanelsAddAndDelete();
    void addDialogRefusesNames();
    void addDialogClosedAddsNothing();
    void windowGoneWhileDialogOpen_data();
    void windowGoneWhileDialogOpen();
    void brokenCustomFile_data();
    void brokenCustomFile();
    void failedBackupKeepsOlder_data();
    void failedBackupKeepsOlder();
    void failedSaveIsToldAndNotListed_data();
    void failedSaveIsToldAndNotListed();
    void panelsListThemselves();
    void rendered();
    void laterStyleSheetKeepsRowsApart();

private:
    // Parent of every panel a test makes on the heap; resetting it destroys those panels.
    std::unique_ptr<QWidget> m_window;
    QString m_path;
};

void tst_ZVDyeUI::init()
{
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestLog();
    // Read from the static path each time, so tests use exactly the file the panels write.
    m_path = ZVDyeUI::customDyeTypeFilePath;
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral(".bak"));
    // With the file, its backup and the map gone, a new panel starts from a missing file, which it
    // writes as an empty list.
    ZVDyeUI::customDyeTypeMap.clear();
    m_window = std::make_unique<QWidget>();
    // The add dialog is expected to take this window as its parent, as twoPanelsAddAndDelete
    // checks.
    m_window->setObjectName(QStringLiteral("MainWindow"));
}

void tst_ZVDyeUI::cleanup()
{
    // Destroys the panels before checking that every queued modal handler was used.
    m_window.reset();
    QCOMPARE(ZVTest::pendingModalActions(), 0);
}

void tst_ZVDyeUI::construction()
{
    RecordingDyeUI panel(m_window.get());
    // Construction alone must call no hook.
    QVERIFY(panel.calls.isEmpty());
    QCOMPARE(child<QLabel>(&panel, "labelCurColor")->text(), QStringLiteral("RGB(255, 255, 255)"));
    auto* dyes = child<QComboBox>(&panel, "comboBoxDyeType");
    // One entry per fluorophore in the table, with Brightfield selected at the start.
    QCOMPARE(dyes->count(), ZVImageDye::g_mapFluo.size());
    QCOMPARE(dyes->currentIndex(), 78);
    QCOMPARE(dyes->currentText(), QStringLiteral("Brightfield"));
    QCOMPARE(dyes->minimumWidth(), ZVGlobalClass::GetDpiTransfer(100));
    auto* custom = child<QComboBox>(&panel, "comboBoxCustomDyeType");
    // The custom list holds only its empty item while the map is empty.
    QCOMPARE(comboTexts(custom), QStringList{QString()});
    QVERIFY(child<QCheckBox>(&panel, "checkBoxOptimize")->isHidden());
    // Each preset button and the colour swatch is a square of 30 DPI-scaled pixels.
    const int side = ZVGlobalClass::GetDpiTransfer(30);
    for (const char* name : {"pushButtonRed", "pushButtonGreen", "pushButtonBlue", "pushButtonYellow", "pushButtonRoyalblue",
                             "pushButtonMagenta", "pushButtonWhite", "pushButtonRGB"})
        QCOMPARE(child<QPushButton>(&panel, name)->size(), QSize(side, side));
    QCOMPARE(child<QLineEdit>(&panel, "lineEditCurColor")->size(), QSize(side, side));
    QCOMPARE(child<QPushButton>(&panel, "pushButtonRed")->styleSheet(), QStringLiteral("background-color: rgb(255, 0, 0);border: 0px;"));
    // The list of custom types is written at once: a missing file becomes an empty list.
    QVERIFY(QFile::exists(m_path));
    QSettings written(m_path, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("Number")).toInt(), 0);
}

void tst_ZVDyeUI::customFileFixedAtLoad()
{
    // Fixed before the application named itself, below the private configuration folder.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QVERIFY(!config.isEmpty());
    QVERIFY2(m_path.startsWith(config), qPrintable(m_path));
    QVERIFY(m_path.endsWith(QLatin1String("/CustomDyeType.ini")));
}

void tst_ZVDyeUI::choices_data()
{
    QTest::addColumn<Step>("setup");
    QTest::addColumn<Step>("action");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("dye");

    // press clicks a named button, then runs two steps in order, and nothing leaves the panel as
    // constructed.
    auto press = [](const char* name) { return Step([name](RecordingDyeUI* p) { click(p, name); }); };
    auto then = [](Step a, Step b) { return Step([a, b](RecordingDyeUI* p) { a(p); b(p); }); };
    const Step nothing = [](RecordingDyeUI*) {};

    // A second press of the same colour reports nothing because the colour is unchanged; Cancel
    // resets that, so Green reports again.
    QTest::newRow("green twice reports once; after Cancel again")
        << nothing << then(then(press("pushButtonGreen"), press("pushButtonGreen")), then(press("pushButtonCancel"), press("pushButtonGreen")))
        << QStringList{"dyed 0,255,0", "cancel", "dyed 0,255,0"} << QString("RGB(000, 255, 000)") << QString("Fluoro-Jade");
    QTest::newRow("after white and Cancel, Blue reports")
        << press("pushButtonWhite") << then(press("pushButtonCancel"), press("pushButtonBlue"))
        << QStringList{"cancel", "dyed 0,0,255"} << QString("RGB(000, 000, 255)") << QString("Calcofluor White");
    QTest::newRow("after cyan and Cancel, Blue reports")
        << press("pushButtonRoyalblue") << then(press("pushButtonCancel"), press("pushButtonBlue"))
        << QStringList{"cancel", "dyed 0,0,255"} << QString("RGB(000, 000, 255)") << QString("Calcofluor White");
    // After Cancel, an update to black reports nothing and leaves the label on magenta's table
    // colour.
    QTest::newRow("after Cancel, black is no change")
        << press("pushButtonMagenta") << then(press("pushButtonCancel"), Step([](RecordingDyeUI* p) { p->UpdateUI(0, 0, 0, false); }))
        << QStringList{"cancel"} << QString("RGB(255, 000, 239)") << QString("FuraZin-1 Em375");
    // Pressing Red while Brightfield is selected selects the red dye, whose table colour 255,0,3
    // is reported first, then the button's 255,0,0; the label ends on 255,0,3.
    QTest::newRow("Red while the list shows Brightfield: the table colour wins")
        << nothing << press("pushButtonRed") << QStringList{"dyed 255,0,3", "dyed 255,0,0"} << QString("RGB(255, 000, 003)")
        << QString("7-ADD(7-amino-actinomycin D)");
    QTest::newRow("Red pressed again reports the button colour")
        << press("pushButtonRed") << press("pushButtonRed") << QStringList{"dyed 255,0,0"} << QString("RGB(255, 000, 000)")
        << QString("7-ADD(7-amino-actinomycin D)");
    QTest::newRow("Magenta while the list shows Brightfield")
        << nothing << press("pushButtonMagenta") << QStringList{"dyed 255,0,239", "dyed 255,0,255"}
        << QString("RGB(255, 000, 239)") << QString("FuraZin-1 Em375");
    // Label digits are padded to three places: 10,20,30 shows as "RGB(010, 020, 030)".
    QTest::newRow("the host's colour with the optimize flag")
        << nothing << Step([](RecordingDyeUI* p) { p->UpdateUI(10, 20, 30, true); }) << QStringList{"dyed 10,20,30 optimize"}
        << QString("RGB(010, 020, 030)") << QString("Brightfield");
    QTest::newRow("a fluorophore chosen in the list")
        << nothing << Step([](RecordingDyeUI* p) { child<QComboBox>(p, "comboBoxDyeType")->setCurrentText(QStringLiteral("DAPI")); })
        << QStringList{"dyed 0,107,255"} << QString("RGB(000, 107, 255)") << QString("DAPI");
    // Ticking the box reports the same yellow again, now with the optimize flag.
    QTest::newRow("the optimize box reports the unchanged colour")
        << press("pushButtonYellow") << Step([](RecordingDyeUI* p) { child<QCheckBox>(p, "checkBoxOptimize")->click(); })
        << QStringList{"dyed 255,255,0 optimize"} << QString("RGB(255, 255, 000)") << QString("POPO-3");
    QTest::newRow("Apply") << press("pushButtonGreen") << press("pushButtonApply") << QStringList{"apply"}
                           << QString("RGB(000, 255, 000)") << QString("Fluoro-Jade");
    QTest::newRow("a custom type reports its colour")
        << Step([](RecordingDyeUI* p) {
               ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Leaf"), QColor(40, 160, 60));
               p->updateComboBoxCustomDyeType();
           })
        << Step([](RecordingDyeUI* p) { child<QComboBox>(p, "comboBoxCustomDyeType")->setCurrentText(QStringLiteral("Leaf")); })
        << QStringList{"dyed 40,160,60"} << QString("RGB(040, 160, 060)") << QString("Brightfield");
}

void tst_ZVDyeUI::choices()
{
    QFETCH(Step, setup);
    QFETCH(Step, action);
    QFETCH(QStringList, calls);
    QFETCH(QString, label);
    QFETCH(QString, dye);

    auto* panel = new RecordingDyeUI(m_window.get());
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    setup(panel);
    // Clears what setup recorded, so only the action's hooks are compared.
    panel->calls.clear();

    action(panel);

    QCOMPARE(panel->calls, calls);
    QCOMPARE(child<QLabel>(panel, "labelCurColor")->text(), label);
    QCOMPARE(child<QComboBox>(panel, "comboBoxDyeType")->currentText(), dye);
}

void tst_ZVDyeUI::wheelOverTheListsChangesNothing()
{
    auto* panel = new RecordingDyeUI(m_window.get());
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Leaf"), QColor(40, 160, 60));
    panel->updateComboBoxCustomDyeType();
    for (const char* name : {"comboBoxDyeType", "comboBoxCustomDyeType"}) {
        QComboBox* combo = child<QComboBox>(panel, name);
        // Focus is given so the wheel events count as reaching a focused combo box, the case they
        // must not change.
        combo->setFocus();
        const int before = combo->currentIndex();
        // Made inside the loop, so it holds only the messages from this combo box's wheel events.
        ZVTest::MessageLog log;
        for (int delta : {-120, 120}) {
            // One notch each way as an angle delta, with no pixel delta.
            QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        }
        QCOMPARE(combo->currentIndex(), before);
        // The panel's event filter logs its own signature when it swallows a wheel event; this
        // shows the filter, not chance, kept the index.
        QVERIFY(log.messages().contains(QStringLiteral("bool ZVDyeUI::eventFilter(QObject *watched, QEvent *event)")));
    }
    QVERIFY(panel->calls.isEmpty());
}

void tst_ZVDyeUI::colourDialog_data()
{
    QTest::addColumn<QColor>("pick");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("calls");
    // Alpha is dropped from the report; picking the starting colour or cancelling reports nothing.
    QTest::newRow("a new colour") << QColor(12, 34, 56) << true << QStringList{"dyed 12,34,56"};
    QTest::newRow("a new colour, alpha ignored") << QColor(12, 34, 56, 90) << true << QStringList{"dyed 12,34,56"};
    QTest::newRow("the starting colour") << QColor(0, 255, 0) << true << QStringList();
    QTest::newRow("cancelled") << QColor(12, 34, 56) << false << QStringList();
}

void tst_ZVDyeUI::colourDialog()
{
    QFETCH(QColor, pick);
    QFETCH(bool, accept);
    QFETCH(QStringList, calls);

    auto* panel = new RecordingDyeUI(m_window.get());
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    // Starts from green, which the colour dialog must open on.
    click(panel, "pushButtonGreen");
    panel->calls.clear();
    QColor opened;
    // Ignores any modal that is not the colour dialog; records its opening colour, then picks and
    // closes as the row says.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        if (!dialog)
            return;
        opened = dialog->currentColor();
        dialog->setCurrentColor(pick);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });

    click(panel, "pushButtonRGB");

    QCOMPARE(opened, QColor(0, 255, 0));
    QCOMPARE(panel->calls, calls);
}

void tst_ZVDyeUI::twoPanelsAddAndDelete()
{
    RecordingDyeUI* first = nullptr;
    RecordingDyeUI* second = nullptr;
    QVERIFY(showTwoPanels(m_window.get(), &first, &second));
    // Yellow is chosen first, so the new type takes 255,255,0.
    click(first, "pushButtonYellow");
    QWidget* dialogParent = nullptr;
    QString title;
    ZVTest::onNextModal([&](QWidget* modal) {
        dialogParent = modal->parentWidget();
        title = modal->windowTitle();
        modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("Pollen"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButtonAdd")), Qt::LeftButton);
    });
    first->calls.clear();

    click(first, "pushButtonAddCustomDyeType");

    QCOMPARE(dialogParent, m_window.get());
    QCOMPARE(title, QStringLiteral("Add New Dye Type"));
    QVERIFY(first->calls.isEmpty());
    // The shared map gets the type and both panels rebuild their lists, but only the adding panel
    // selects it.
    QCOMPARE(ZVDyeUI::customDyeTypeMap.value(QStringLiteral("Pollen")), QColor(255, 255, 0));
    for (RecordingDyeUI* panel : {first, second})
        QCOMPARE(comboTexts(child<QComboBox>(panel, "comboBoxCustomDyeType")), (QStringList{QString(), "Pollen"}));
    QCOMPARE(child<QComboBox>(first, "comboBoxCustomDyeType")->currentText(), QStringLiteral("Pollen"));
    QCOMPARE(child<QComboBox>(second, "comboBoxCustomDyeType")->currentText(), QString());
    {
        // Scoped so this reader is gone before the file is rewritten by the delete below.
        QSettings written(m_path, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("Number")).toInt(), 1);
        QCOMPARE(written.value(QStringLiteral("DyeType1/Name")).toString(), QStringLiteral("Pollen"));
        QCOMPARE(written.value(QStringLiteral("DyeType1/Color")).value<QColor>(), QColor(255, 255, 0));
    }

    // The second panel chooses it (and reports it), then deletes it from both.
    child<QComboBox>(second, "comboBoxCustomDyeType")->setCurrentText(QStringLiteral("Pollen"));
    QCOMPARE(second->calls, QStringList{"dyed 255,255,0"});
    click(second, "pushButtonDeleteCustom");

    QVERIFY(ZVDyeUI::customDyeTypeMap.isEmpty());
    for (RecordingDyeUI* panel : {first, second})
        QCOMPARE(comboTexts(child<QComboBox>(panel, "comboBoxCustomDyeType")), QStringList{QString()});
    QSettings written(m_path, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("Number")).toInt(), 0);
    QVERIFY(!written.contains(QStringLiteral("DyeType1/Name")));

    // Deleting the empty item removes nothing.
    ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Moss"), QColor(10, 90, 20));
    click(first, "pushButtonDeleteCustom");
    QCOMPARE(ZVDyeUI::customDyeTypeMap.keys(), QStringList{"Moss"});
}

void tst_ZVDyeUI::addDialogRefusesNames()
{
    auto* panel = new RecordingDyeUI(m_window.get());
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Red"), QColor(200, 0, 0));
    click(panel, "pushButtonBlue");
    QStringList logAfterEach;
    QList<bool> stillOpen;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        auto* add = modal->findChild<QPushButton*>(QStringLiteral("pushButtonAdd"));
        // An empty name and an exact duplicate are refused and keep the dialog open; "red" differs
        // from "Red" only in case, so it is added and the dialog closes.
        for (const char* name : {"", "Red", "red"}) {
            edit->setText(QLatin1String(name));
            // Cleared before each click, so each entry holds only that click's messages.
            ZVMessageBox::ClearTestLog();
            QTest::mouseClick(add, Qt::LeftButton);
            logAfterEach.append(shownMessages().join(QLatin1Char('|')));
            stillOpen.append(modal->isVisible());
        }
    });

    click(panel, "pushButtonAddCustomDyeType");

    QCOMPARE(logAfterEach, (QStringList{"Warning: Please enter a type Name.", "Warning: Name already exists.", QString()}));
    QCOMPARE(stillOpen, (QList<bool>{true, true, false}));
    // The new type takes the panel's current colour, blue, while the existing "Red" keeps its own.
    QCOMPARE(ZVDyeUI::customDyeTypeMap.value(QStringLiteral("red")), QColor(0, 0, 255));
    QCOMPARE(ZVDyeUI::customDyeTypeMap.value(QStringLiteral("Red")), QColor(200, 0, 0));
}

void tst_ZVDyeUI::addDialogClosedAddsNothing()
{
    auto* panel = new RecordingDyeUI(m_window.get());
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    ZVTest::onNextModal([](QWidget* modal) {
        modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("Unused"));
        // Closing the dialog instead of pressing Add must leave the map and the list unchanged.
        modal->close();
    });
    click(panel, "pushButtonAddCustomDyeType");
    QVERIFY(ZVDyeUI::customDyeTypeMap.isEmpty());
    QVERIFY(child<QComboBox>(panel, "comboBoxCustomDyeType")->count() == 1);
}

void tst_ZVDyeUI::windowGoneWhileDialogOpen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("add dialog") << "add";
    QTest::newRow("colour dialog") << "colour";
}

void tst_ZVDyeUI::windowGoneWhileDialogOpen()
{
    QFETCH(QString, dialog);
    // The QPointer turns null when the window's destruction deletes the panel.
    QPointer<RecordingDyeUI> panel = new RecordingDyeUI(m_window.get());
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    // The main window, parent of the add dialog and grandparent of the colour dialog, is
    // destroyed while the dialog runs: each dialog goes once, with it.
    QPointer<QWidget> seen;
    // The handler destroys the window while the dialog is still running.
    ZVTest::onNextModal([&](QWidget* modal) {
        seen = modal;
        m_window.reset();
    });
    // The slots are called directly, the same work as clicking their buttons.
    if (dialog == QLatin1String("add"))
        panel->slotAddDyeTypeToCustom();
    else
        panel->slotPushButtonRGBClicked();
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QVERIFY(panel.isNull());
    QVERIFY(seen.isNull());
    // The destroyed panel has left the live list and nothing was added to the map.
    QVERIFY(ZVDyeUI::dyeUIList.isEmpty());
    QVERIFY(ZVDyeUI::customDyeTypeMap.isEmpty());
}

void tst_ZVDyeUI::brokenCustomFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("kept");

    // Group blocks reused across rows; a row's file is the count section followed by some of
    // these.
    const QByteArray a = "[DyeType1]\nName=Alpha\nColor=#ff0000\n";
    const QByteArray b = "[DyeType2]\nName=Beta\nColor=#00ff00\n";
    // kept marks rows where the file cannot be read whole, so its original bytes must be copied to
    // the backup before it is rewritten.
    QTest::newRow("a readable file") << QByteArray("[General]\nNumber=2\n" + a + b) << QStringList{"Alpha", "Beta"} << false;
    QTest::newRow("an empty list") << QByteArray("[General]\nNumber=0\n") << QStringList() << false;
    QTest::newRow("an unreadable count") << QByteArray("[General]\nNumber=two\n" + a + b) << QStringList() << true;
    QTest::newRow("no count") << QByteArray(a + b) << QStringList() << true;
    QTest::newRow("a group without a name")
        << QByteArray("[General]\nNumber=2\n" + a + "[DyeType2]\nColor=#00ff00\n") << QStringList{"Alpha"} << true;
    QTest::newRow("a colour that does not convert")
        << QByteArray("[General]\nNumber=2\n" + a + "[DyeType2]\nName=Beta\nColor=greenish\n") << QStringList{"Alpha"} << true;
    // A count of 5 with two groups still loads both types, but the file counts as broken and is
    // backed up.
    QTest::newRow("a count above the groups") << QByteArray("[General]\nNumber=5\n" + a + b) << QStringList{"Alpha", "Beta"} << true;
    QTest::newRow("a huge count") << QByteArray("[General]\nNumber=2000000000\n" + a + b) << QStringList{"Alpha", "Beta"} << true;
    // A second group with the same name yields a single entry in the map.
    QTest::newRow("one name twice") << QByteArray("[General]\nNumber=2\n" + a + "[DyeType2]\nName=Alpha\nColor=#0000ff\n")
                                    << QStringList{"Alpha"} << true;
}

void tst_ZVDyeUI::brokenCustomFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(bool, kept);

    QVERIFY(writeAll(m_path, content));
    const QString backup = m_path + QStringLiteral(".bak");

    // Construction loads the file, backs it up if needed and rewrites it.
    RecordingDyeUI panel(m_window.get());

    QCOMPARE(ZVDyeUI::customDyeTypeMap.keys(), names);
    QStringList listed = comboTexts(child<QComboBox>(&panel, "comboBoxCustomDyeType"));
    // The first item is always the empty one; the rest must equal the map's names.
    QCOMPARE(listed.takeFirst(), QString());
    QCOMPARE(listed, names);
    QCOMPARE(QFile::exists(backup), kept);
    if (kept)
        QCOMPARE(readAll(backup), content);
    // The file now holds what the panel uses.
    QMap<QString, QColor> reread;
    // Reading the rewritten file must give back exactly the map the panel uses.
    ZVImageDye::LoadCustomDyeType(reread, m_path);
    QCOMPARE(reread, ZVDyeUI::customDyeTypeMap);
    QVERIFY(panel.calls.isEmpty());
}

void tst_ZVDyeUI::failedBackupKeepsOlder_data()
{
    ZVTest::addWriteFailureRows();
}

// A backup that cannot be made whole leaves the older one as it was.
void tst_ZVDyeUI::failedBackupKeepsOlder()
{
    QFETCH(ZVTest::WriteFailure, failure);
    const QByteArray content = "[General]\nNumber=two\n[DyeType1]\nName=Alpha\nColor=#ff0000\n";
    const QByteArray older = "[General]\nNumber=1\n[DyeType1]\nName=Older\nColor=#00ff00\n";
    const QString backup = m_path + QStringLiteral(".bak");
    QVERIFY(writeAll(m_path, content));
    QVERIFY(writeAll(backup, older));
    {
        // While the scope lives, writes in the file's folder fail in the row's way; the unreadable
        // count makes construction try to back the file up under that failure.
        ZV_WRITE_FAILURE(scope, failure, QFileInfo(m_path).absolutePath(), 8);
        RecordingDyeUI panel(m_window.get());
    }
    // Both files keep their bytes, and the folder holds no other file.
    QCOMPARE(readAll(backup), older);
    QCOMPARE(readAll(m_path), content);
    QCOMPARE(ZVTest::strayFiles(QFileInfo(m_path).absolutePath(), {QFileInfo(m_path).fileName(), QFileInfo(backup).fileName()}),
             QStringList());
}

void tst_ZVDyeUI::failedSaveIsToldAndNotListed_data()
{
    ZVTest::addWriteFailureRows();
}

// A dye type that cannot be saved is told once, with the file and the reason, and no panel lists
// it: the lists show what the file holds, which is the earlier file whole.
void tst_ZVDyeUI::failedSaveIsToldAndNotListed()
{
    QFETCH(ZVTest::WriteFailure, failure);
    RecordingDyeUI* first = nullptr;
    RecordingDyeUI* second = nullptr;
    QVERIFY(showTwoPanels(m_window.get(), &first, &second));
    ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Moss"), QColor(10, 90, 20));
    // Rebuilds every live panel's list from the map.
    ZVDyeUI::updateAllComboBoxCustomDyeType();
    const QByteArray earlier = readAll(m_path);
    QVERIFY(!earlier.isEmpty());
    const QStringList listed{QString(), QStringLiteral("Moss")};
    // True only when every panel lists the given names with the empty item selected and the map
    // holds the same names.
    const auto listsShow = [&](const QStringList& names) {
        for (RecordingDyeUI* panel : {first, second}) {
            auto* custom = child<QComboBox>(panel, "comboBoxCustomDyeType");
            if (comboTexts(custom) != names || custom->currentIndex() != 0)
                return false;
        }
        return ZVDyeUI::customDyeTypeMap.keys() == names.mid(1);
    };
    QVERIFY(listsShow(listed));
    // Yellow becomes the colour the failed add would have used.
    click(first, "pushButtonYellow");
    ZVMessageBox::ClearTestLog();

    QString reason;
    QStringList told;
    {
        // Even an empty list takes more than the few bytes the size limit lets through.
        ZV_WRITE_FAILURE(scope, failure, QFileInfo(m_path).absolutePath(), 8);
        // The failure's own reason text, which the expected message must contain.
        reason = scope.reason();
        ZVTest::onNextModal([](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("Pollen"));
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButtonAdd")), Qt::LeftButton);
        });
        click(first, "pushButtonAddCustomDyeType");
        QVERIFY(listsShow(listed));
        told = shownMessages();
        ZVMessageBox::ClearTestLog();

        // A deletion that cannot be saved keeps the dye type listed, as the file keeps it.
        child<QComboBox>(second, "comboBoxCustomDyeType")->setCurrentText(QStringLiteral("Moss"));
        click(second, "pushButtonDeleteCustom");
        QVERIFY(listsShow(listed));
        told += shownMessages();
    }
    // Example: "Warning: Save dye types failed.\n" followed by the native path and the reason in
    // parentheses; it must appear twice, once for the add and once for the delete.
    const QString text = QStringLiteral("Warning: Save dye types failed.\n") + QDir::toNativeSeparators(m_path)
        + QStringLiteral(" (") + reason + QLatin1Char(')');
    QCOMPARE(told, (QStringList{text, text}));
    // The file keeps its earlier bytes, and no temporary file is left beside it.
    QCOMPARE(readAll(m_path), earlier);
    QCOMPARE(ZVTest::strayFiles(QFileInfo(m_path).absolutePath(), {QFileInfo(m_path).fileName()}), QStringList());
}

void tst_ZVDyeUI::panelsListThemselves()
{
    // Every panel from earlier tests has already been destroyed.
    QCOMPARE(ZVDyeUI::dyeUIList.size(), 0);
    // Panels without a parent still enter the live list when constructed and leave it when
    // destroyed.
    auto first = std::make_unique<RecordingDyeUI>();
    auto second = std::make_unique<RecordingDyeUI>();
    QCOMPARE(ZVDyeUI::dyeUIList, (QList<ZVDyeUI*>{first.get(), second.get()}));
    first.reset();
    QCOMPARE(ZVDyeUI::dyeUIList, QList<ZVDyeUI*>{second.get()});
    // A rebuild of every list reaches only live panels.
    ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Moss"), QColor(10, 90, 20));
    ZVDyeUI::updateAllComboBoxCustomDyeType();
    // Two items: the empty one and Moss.
    QCOMPARE(child<QComboBox>(second.get(), "comboBoxCustomDyeType")->count(), 2);
    second.reset();
    QVERIFY(ZVDyeUI::dyeUIList.isEmpty());
}

void tst_ZVDyeUI::rendered()
{
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ZVDyeUI::customDyeTypeMap.insert(QStringLiteral("Leaf"), QColor(40, 160, 60));
    auto* panel = new RecordingDyeUI(m_window.get());
    layout->addWidget(panel);
    // The window takes 688x337 or its size hint, whichever is larger in each dimension.
    m_window->resize(QSize(688, 337).expandedTo(m_window->sizeHint()));
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    click(panel, "pushButtonRed");
    const QImage picture = ZVTest::saveGrab(panel, QStringLiteral("dyepanel"));
    QVERIFY(!picture.isNull());
    // An empty result means no child is cut off.
    QCOMPARE(ZVTest::childCutOff(panel), QString());
    // The swatch shows the current colour, each preset button its own.
    auto at = [&](const char* name) {
        QWidget* w = panel->findChild<QWidget*>(QLatin1String(name));
        return picture.pixelColor(w->mapTo(panel, w->rect().center()));
    };
    // After Red is pressed from Brightfield, the swatch shows the dye's table colour 255,0,3, not
    // the button's 255,0,0.
    QCOMPARE(at("lineEditCurColor"), QColor(255, 0, 3));
    QCOMPARE(at("pushButtonGreen"), QColor(0, 255, 0));
    QCOMPARE(at("pushButtonMagenta"), QColor(255, 0, 255));

    // Made directly with the shared map and a title, to render it without going through the panel.
    ZVDyeTypeAddDlg dialog(ZVDyeUI::customDyeTypeMap, QStringLiteral("Add New Dye Type"), m_window.get());
    QVERIFY(ZVTest::showAndWait(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New Dye Type"));
    QVERIFY(!ZVTest::saveGrab(&dialog, QStringLiteral("dyetypeadddlg")).isNull());
    QCOMPARE(ZVTest::childCutOff(&dialog), QString());
}

// The application's style sheet may come after the panel exists (the host sets it once its
// widgets are made), make the lists and buttons taller than the form's box has room for and
// reset the buttons' heights: the box grows with its rows, the panel with the box, and the
// swatches stay squares, so that no row lies over the next.
void tst_ZVDyeUI::laterStyleSheetKeepsRowsApart()
{
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new RecordingDyeUI(m_window.get());
    layout->addWidget(panel);
    QVERIFY(ZVTest::showAndWait(m_window.get()));
    auto* box = child<QWidget>(panel, "gridLayoutWidget");
    const QSize designed = box->size();

    const QString before = qApp->styleSheet();
    // Restores the application's style sheet at scope exit, so later tests see it unchanged.
    auto restore = qScopeGuard([&before] { qApp->setStyleSheet(before); });
    qApp->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 8px; min-height: 16px; }"
                                       " QComboBox, QPushButton#pushButtonApply, QPushButton#pushButtonCancel,"
                                       " QPushButton#pushButtonDeleteCustom { min-height: 40px; }"));
    // Waits for the relayout that the new style sheet triggers.
    QTRY_VERIFY(box->height() >= box->layout()->minimumSize().height());
    QVERIFY(box->height() > designed.height());
    QVERIFY(box->width() >= std::max(designed.width(), box->layout()->minimumSize().width()));
    // The panel's minimum size reaches past the box's bottom and right edges, so the window cannot
    // shrink it over the box.
    QVERIFY(panel->minimumHeight() > box->geometry().bottom());
    QVERIFY(panel->minimumWidth() > box->geometry().right());
    // Grows the window to its minimum size hint so nothing can be cut off for lack of room.
    m_window->resize(m_window->size().expandedTo(m_window->minimumSizeHint()));
    QTRY_COMPARE(ZVTest::childCutOff(panel), QString());

    // Each row lies below the one above it, the swatches whole.
    const int side = ZVGlobalClass::GetDpiTransfer(30);
    const char* const column[] = {"lineEditCurColor", "pushButtonRed", "pushButtonRGB", "comboBoxDyeType",
                                  "comboBoxCustomDyeType", "pushButtonApply", "pushButtonCancel"};
    // Each widget's bottom edge, mapped into the box, must lie at or above the next widget's top
    // edge.
    for (size_t i = 0; i + 1 < std::size(column); ++i) {
        const QWidget* upper = child<QWidget>(panel, column[i]);
        const QWidget* lower = child<QWidget>(panel, column[i + 1]);
        QVERIFY2(upper->mapTo(box, QPoint(0, upper->height())).y() <= lower->mapTo(box, QPoint()).y(), column[i + 1]);
    }
    // The style sheet's button heights must not stretch the swatches out of their squares.
    for (const char* name : {"lineEditCurColor", "pushButtonRed", "pushButtonGreen", "pushButtonBlue", "pushButtonYellow",
                             "pushButtonRoyalblue", "pushButtonMagenta", "pushButtonWhite", "pushButtonRGB"})
        QVERIFY2(child<QWidget>(panel, name)->size() == QSize(side, side), name);
}

ZV_TEST_MAIN(tst_ZVDyeUI)
#include "tst_zvdyeui.moc"
