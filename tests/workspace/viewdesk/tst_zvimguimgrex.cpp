/*
 * Tests the image UI manager singleton against three fake panel plugins and its notifications,
 * slots and free functions. initTestCase writes major numbers to the panel configuration file
 * before the first GetInstance, so the load order and sorting can be checked, and it keeps the
 * messages logged while the manager is built. Each test gets a fresh stack recorder, manager
 * signal recorder, fake strip and temporary folder, and an empty "fakePanelLog" property that the
 * fake panels append to. cleanup closes every image and resets the merge mode to none, so no view
 * or merge state carries into the next test. cleanupTestCase deletes the manager and checks that
 * it leaves the observer list.
 */
#include "ZVControlInterface.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgPane.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMeaActivateControlUI.h"
#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"
#include "ZVRepActivateControlUI.h"
#include "fakehost.h"
#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvviewdesktest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

namespace
{
// The three fake panel control names; every expected order below is written in terms of these.
const QString c_a = QStringLiteral("CTRL_PLUGIN_FAKE_A");
const QString c_b = QStringLiteral("CTRL_PLUGIN_FAKE_B");
const QString c_c = QStringLiteral("CTRL_PLUGIN_FAKE_C");

// The fake panels append their calls to this application property, which init resets to an empty
// list before each test.
QStringList panelLog()
{
    return qApp->property("fakePanelLog").toStringList();
}

// Keeps the plugins' list order, so a comparison checks the order as well as the membership.
QStringList controlNames(const QList<ZVControlInterface*>& plugins)
{
    QStringList names;
    for (ZVControlInterface* plugin : plugins)
        names << plugin->GetControlUIInformation().controlName;
    return names;
}

// Formats a pointer as lowercase hex with no prefix, or "null", matching the manager text the fake
// panels log. For example, activating with no view gives "activate CTRL_PLUGIN_FAKE_C null" first.
QString hex(const void* p)
{
    return p ? QString::number(quintptr(p), 16) : QStringLiteral("null");
}

QStringList activations(const QString& manager)
{
    // The last in the list (the largest major number) first.
    return {QStringLiteral("activate %1 %2").arg(c_c, manager), QStringLiteral("activate %1 %2").arg(c_a, manager),
            QStringLiteral("activate %1 %2").arg(c_b, manager)};
}

// The manager's four signals, in order.
class ManagerRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ManagerRecorder(ZVImgUIMgrEx* mgr)
    {
        connect(mgr, SIGNAL(sglShowFileSystem()), this, SLOT(onShow()));
        connect(mgr, SIGNAL(sglRaiseImageView()), this, SLOT(onRaise()));
        connect(mgr, SIGNAL(sglMergeFinished()), this, SLOT(onFinished()));
        connect(mgr, SIGNAL(sglSetMergeButtonVisible(bool)), this, SLOT(onVisible(bool)));
    }
    // Grows across calls; tests clear it before the step whose signals they compare.
    QStringList log;

public slots:
    void onShow() { log << QStringLiteral("show file system"); }
    void onRaise() { log << QStringLiteral("raise"); }
    void onFinished() { log << QStringLiteral("finished"); }
    // Logs the flag as 0 or 1, so a shown merge button reads "visible 1".
    void onVisible(bool visible) { log << QStringLiteral("visible %1").arg(int(visible)); }
};
} // namespace

class tst_ZVImgUIMgrEx : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void construction();
    void activation_data();
    void activation();
    void activateMeasureUI_data();
    void activateMeasureUI();
    void mergeMode_data();
    void mergeMode();
    void mergeRequests_data();
    void mergeRequests();
    void imageEvents();
    void wiring();
    void panelPlacesAndConfiguration();

private:
    void setMergeMode(int mode);
    int openView(const QString& name, unsigned seed);

    // Messages logged while the first GetInstance built the manager.
    QStringList m_loadLog;
    // Parent widget for the measurement panels; it outlives every test.
    QWidget m_measureParent;
    // The singleton, deleted by hand in cleanupTestCase.
    ZVImgUIMgrEx* m_mgr = nullptr;
    ZVImgStackedWidget* m_stack = nullptr;
    // Per-test helpers, made in init and reset in cleanup.
    std::unique_ptr<ZVStackRecorder> m_stackRec;
    std::unique_ptr<ManagerRecorder> m_rec;
    std::unique_ptr<ZVFakeStrip> m_strip;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ZVImgUIMgrEx::initTestCase()
{
    // Message boxes must be in test mode, so they record their calls instead of blocking.
    QVERIFY(ZVMessageBox::IsTestMode());
    // Profiles: A major 5, B major 3; C has none (default 6).
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(QDir().mkpath(config));
    {
        QSettings ini(config + QStringLiteral("/ImgPanelCfg.ini"), QSettings::IniFormat);
        ini.setValue(c_a + QStringLiteral("/MAJOR_NUMBER"), 5);
        ini.setValue(c_b + QStringLiteral("/MAJOR_NUMBER"), 3);
    }
    // Measurement panels are loaded before the manager exists; activation later checks that they
    // follow it.
    ZVMeaLoadControlUI(&m_measureParent);
    {
        // Captures the messages logged while the first GetInstance loads and sorts the plugins.
        ZVTest::MessageLog log;
        m_mgr = ZVImgUIMgrEx::GetInstance();
        m_loadLog = log.messages();
    }
    QVERIFY(m_mgr);
    m_stack = ZVImgGetImageStack();
}

void tst_ZVImgUIMgrEx::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_stackRec = std::make_unique<ZVStackRecorder>(m_stack);
    m_rec = std::make_unique<ManagerRecorder>(m_mgr);
    m_strip = std::make_unique<ZVFakeStrip>(m_stack);
    qApp->setProperty("fakePanelLog", QStringList());
    ZVMessageBox::ClearTestLog();
}

void tst_ZVImgUIMgrEx::cleanup()
{
    // Images are closed while the strip and recorders still exist, then the merge mode goes back
    // to none so the next test starts from the default.
    m_stack->slotCloseAllImage();
    setMergeMode(ZVImgUIMgrEx::MergeNone);
    m_strip.reset();
    m_rec.reset();
    m_stackRec.reset();
    // The temporary folder goes last, after the views whose files it holds have been closed.
    m_dir.reset();
}

void tst_ZVImgUIMgrEx::cleanupTestCase()
{
    ZVTest::MessageLog log;
    // The address is kept before the delete only so the observer list can be searched for it
    // afterwards.
    ZVObserver* observer = m_mgr;
    delete m_mgr;
    QVERIFY(log.messages().contains(QStringLiteral("ZVImgUIMgr::~ZVImgUIMgr() ")));
    QVERIFY(!ZVImgCore::s_ObserverList.contains(observer));
}

void tst_ZVImgUIMgrEx::setMergeMode(int mode)
{
    // Sends the mode through the shared notification channel, as other code does; the payload is
    // the address of the local int and is read during the call.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
}

int tst_ZVImgUIMgrEx::openView(const QString& name, unsigned seed)
{
    const QString path = m_dir->filePath(name);
    // Writes a textured 48 by 64 colour image; different seeds give different files. The strip
    // opens it and returns its key.
    cv::imwrite(path.toStdString(), ZVTest::texture(48, 64, CV_8UC3, seed));
    return m_strip->open(path);
}

void tst_ZVImgUIMgrEx::construction()
{
    // Loaded by file name (a, b, c, the text file skipped), sorted by major number: B 3, A 5, C 6.
    QVERIFY(m_loadLog.contains(QStringLiteral("libzvfakepanela_profiles.so load successfully !")));
    QVERIFY(m_loadLog.contains(QStringLiteral("notes.txt load failed .")));
    // A has major number 5, B has 3 and C falls back to 6, so the ascending order is B, A, C.
    QCOMPARE(controlNames(m_mgr->m_lstControlPlugins), (QStringList{c_b, c_a, c_c}));
    QCOMPARE(m_mgr->m_strConfigFileName, QStringLiteral("/ImgPanelCfg.ini"));
    QCOMPARE(m_mgr->GetMergeMode(), int(ZVImgUIMgrEx::MergeNone));
    QVERIFY(!m_mgr->IsMerging());
    QVERIFY(ZVImgCore::s_ObserverList.contains(static_cast<ZVObserver*>(m_mgr)));

    // Panels created in list order into the left column.
    const QStringList created = m_loadLog.filter(QStringLiteral("Initialize ZVFakePanelUI succeed !"));
    QCOMPARE(created.size(), 3);
    auto* area = qobject_cast<QScrollArea*>(ZVImgGetLeftControlUIPanel());
    QVERIFY(area && area->widget());
    QStringList column;
    // Items without a widget, such as spacers, are skipped, so only the panels' names are
    // collected.
    for (int i = 0; i < area->widget()->layout()->count(); ++i) {
        if (QWidget* panel = area->widget()->layout()->itemAt(i)->widget())
            column << panel->objectName();
    }
    QCOMPARE(column, (QStringList{c_b, c_a, c_c}));

    // A second call makes nothing new.
    QCOMPARE(ZVImgUIMgrEx::GetInstance(), m_mgr);
    QVERIFY(panelLog().isEmpty());
}

void tst_ZVImgUIMgrEx::activation_data()
{
    QTest::addColumn<bool>("view");
    QTest::newRow("a view becomes active") << true;
    QTest::newRow("no view") << false;
}

void tst_ZVImgUIMgrEx::activation()
{
    QFETCH(bool, view);
    // Counts are read first, so the checks compare increments and do not depend on earlier tests.
    const int gauge = ZVMeaGetActivationCount();
    const int brief = ZVRepGetActivationCount();
    ZVImgMgr* mgr = nullptr;
    if (view) {
        openView(QStringLiteral("a.tif"), 1);
        mgr = m_stack->GetCurImgMgr();
        QVERIFY(mgr && mgr->GetMeaPluginsMgr());
    } else {
        // With no view, activation is called directly with a null manager.
        m_mgr->slotActivateControlUI(nullptr);
    }
    QCOMPARE(panelLog(), activations(hex(mgr)));
    QCOMPARE(ZVMeaGetActivationCount(), gauge + 1);
    QCOMPARE(ZVRepGetActivationCount(), brief + 1);
    QCOMPARE(ZVMeaGetActivatedManager(), mgr ? mgr->GetMeaPluginsMgr() : nullptr);
    QCOMPARE(ZVRepGetActivatedManager(), mgr);
    // Image panes are enabled only when a view supplies a manager, and then they hold that
    // manager.
    for (ZVControlInterface* plugin : qAsConst(m_mgr->m_lstControlPlugins)) {
        auto* pane = qobject_cast<ZVImgPane*>(plugin->GetControlUI());
        QVERIFY(pane);
        QCOMPARE(pane->isEnabled(), view);
        if (view)
            QCOMPARE(pane->GetImgMgr(), mgr);
    }
    // The measurement panels loaded by the host follow.
    const QList<ZVControlInterface*> measurePanels = ZVMeaLoadControlUI(&m_measureParent);
    QCOMPARE(measurePanels.size(), 1);
    auto* measurePane = qobject_cast<ZVMeaPane*>(measurePanels.first()->GetControlUI());
    QVERIFY(measurePane);
    QCOMPARE(measurePane->isEnabled(), view);
    if (view)
        QCOMPARE(measurePane->GetMeaPluginsMgr(), mgr->GetMeaPluginsMgr());
}

void tst_ZVImgUIMgrEx::activateMeasureUI_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("no view") << "none";
    QTest::newRow("a view current") << "view";
    QTest::newRow("the compare current") << "compare";
}

void tst_ZVImgUIMgrEx::activateMeasureUI()
{
    QFETCH(QString, state);
    if (state != QLatin1String("none"))
        openView(QStringLiteral("a.tif"), 1);
    if (state == QLatin1String("compare"))
        ZVImgCompare(-1);
    ZVImgMgr* mgr = m_stack->GetCurImgMgr();
    qApp->setProperty("fakePanelLog", QStringList());
    const int gauge = ZVMeaGetActivationCount();
    const int brief = ZVRepGetActivationCount();

    ZVImgActivateMeasureUI();
    // Only a plain current view limits the call to measurement activation. With no view, or with
    // the compare frame current, the image panels are activated with a null manager and the report
    // count rises as well.
    const bool measureOnly = state == QLatin1String("view");
    QCOMPARE(panelLog(), measureOnly ? QStringList() : activations(QStringLiteral("null")));
    QCOMPARE(ZVMeaGetActivationCount(), gauge + 1);
    QCOMPARE(ZVMeaGetActivatedManager(), measureOnly ? mgr->GetMeaPluginsMgr() : nullptr);
    QCOMPARE(ZVRepGetActivationCount(), measureOnly ? brief : brief + 1);
}

void tst_ZVImgUIMgrEx::mergeMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("emitted");
    // Only 17 hides the merge button. Every other value, including the unknown 99, shows the file
    // system and the button.
    const QStringList shown{"show file system", "visible 1"};
    QTest::newRow("17, none") << 17 << QStringList{"visible 0"};
    QTest::newRow("14, HDR") << 14 << shown;
    QTest::newRow("15, EDF") << 15 << shown;
    QTest::newRow("16, stitching") << 16 << shown;
    QTest::newRow("99, another value") << 99 << shown;
}

void tst_ZVImgUIMgrEx::mergeMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, emitted);
    setMergeMode(mode);
    QCOMPARE(m_rec->log, emitted);
    QCOMPARE(m_mgr->GetMergeMode(), mode);
    // A null payload changes nothing.
    m_rec->log.clear();
    // Sent after the mode is set, so it shows that a null payload neither emits nor resets.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, nullptr);
    QVERIFY(m_rec->log.isEmpty());
    QCOMPARE(m_mgr->GetMergeMode(), mode);
}

void tst_ZVImgUIMgrEx::mergeRequests_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("paths");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("messages");
    const QStringList tooFew{"1 Warning / Please Choose Two Or More Than Two Images."};
    // In mode 17 a request emits nothing and warns nothing. Otherwise fewer than two paths gives
    // the warning and "finished", and two paths give only "finished".
    QTest::newRow("17, two paths") << 17 << 2 << QStringList() << QStringList();
    QTest::newRow("17, no path") << 17 << 0 << QStringList() << QStringList();
    QTest::newRow("16, no path") << 16 << 0 << QStringList{"finished"} << tooFew;
    QTest::newRow("15, one path") << 15 << 1 << QStringList{"finished"} << tooFew;
    QTest::newRow("99, two paths") << 99 << 2 << QStringList{"finished"} << QStringList();
}

void tst_ZVImgUIMgrEx::mergeRequests()
{
    QFETCH(int, mode);
    QFETCH(int, paths);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, messages);
    setMergeMode(mode);
    m_rec->log.clear();
    QList<QString> list;
    for (int i = 0; i < paths; ++i)
        list << m_dir->filePath(QStringLiteral("%1.tif").arg(i));
    m_mgr->slotMergeImages(list);
    QCOMPARE(m_rec->log, emitted);
    // Each recorded message box has the stack as its parent.
    QCOMPARE(ZVViewdeskTest::messages(), messages);
    // The merge flag is clear again after every request, whatever its outcome.
    QVERIFY(!m_mgr->IsMerging());
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        QCOMPARE(call.parent, static_cast<QWidget*>(m_stack));
}

void tst_ZVImgUIMgrEx::imageEvents()
{
    // Event 2: a new view, keyed by the strip.
    cv::Mat made = ZVTest::texture(30, 40, CV_8UC3, 2);
    ZVImgCore::sNotify(ZVIMG_NOTIFY_NEW_VIEW, &made);
    QCOMPARE(m_stack->count(), 1);
    QCOMPARE(ZVViewdeskTest::frameAt(m_stack, 0)->GetImageKey(), 1);
    QCOMPARE(m_stackRec->log, (QStringList{"event 2", "activate ?", "add"}));

    // 18, 19 and 21 reach the stack.
    m_stackRec->log.clear();
    bool hide = false;
    bool checked = true;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN, &hide);
    ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED, &checked);
    QCOMPARE(m_stackRec->log, (QStringList{"event 18", "select hidden 0", "event 19", "all checked 1"}));
    // A scaling of 1 is shown as 1 × 100 with two decimals: "100.00 %".
    m_stack->GetCurImgMgr()->SetShowScaling(1);
    auto* label = m_stack->findChild<QLabel*>(QStringLiteral("zoomNumDisplayLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(),
             QString::number(double(m_stack->GetCurImgMgr()->GetShowScaling()) * 100.0, 'f', 2) + QStringLiteral(" %"));
}

void tst_ZVImgUIMgrEx::wiring()
{
    ZVFakeHostWindow host;
    ZVFakeFileThumbnail browser;
    QWidget neither;
    {
        ZVTest::MessageLog log;
        // Wired twice, as a host may do: every request still arrives once.
        for (int i = 0; i < 2; ++i) {
            ZVImgBindingConnections(&host);
            ZVImgConnectWithFileThumbnail(&browser);
        }
        // Widgets without the slots get no connection and no warning.
        ZVImgBindingConnections(&neither);
        ZVImgConnectWithFileThumbnail(&neither);
        // A null widget is also accepted without a warning.
        ZVImgBindingConnections(nullptr);
        QVERIFY(log.warnings().isEmpty());
    }
    emit m_stack->sglRaiseImageView();
    // Mode 16 with a single path makes the browser show the merge button and then receive
    // "finished" after the too-few warning, while the host only raises the view and shows the file
    // system.
    setMergeMode(16);
    browser.requestMerge(QList<QString>{m_dir->filePath(QStringLiteral("only.tif"))});
    QCOMPARE(host.calls, (QStringList{"raise", "show file system"}));
    QCOMPARE(browser.calls, (QStringList{"visible 1", "finished"}));
    // Going back to 17 hides the browser's merge button.
    setMergeMode(17);
    QCOMPARE(browser.calls.last(), QStringLiteral("visible 0"));
}

void tst_ZVImgUIMgrEx::panelPlacesAndConfiguration()
{
    // A bottom tab widget takes no image panel: none is a table panel.
    QTabWidget tabs;
    // No fake panel is a table panel, so the tab widget stays empty.
    ZVImgSetBottomControlUIPanel(&tabs);
    QCOMPARE(tabs.count(), 0);

    std::unique_ptr<QWidget> config(ZVImgGetConfigPanel());
    QVERIFY(config);
    const QList<QCheckBox*> boxes = config->findChildren<QCheckBox*>();
    QStringList names;
    for (QCheckBox* box : boxes) {
        names << box->objectName();
        // Every panel starts visible, so each box is checked.
        QVERIFY(box->isChecked());
    }
    QCOMPARE(names, (QStringList{c_b, c_a, c_c}));

    // Hiding A hides its panel and saves every profile.
    QWidget* panelA = m_mgr->m_lstControlPlugins.at(1)->GetControlUI();
    boxes.at(1)->setChecked(false);
    QVERIFY(panelA->isHidden());
    // Reads back the file the manager wrote when the box changed. A's major number is kept and C
    // is still saved as visible.
    QSettings ini(m_mgr->GetConfigFilePath(), QSettings::IniFormat);
    QCOMPARE(ini.value(c_a + QStringLiteral("/VISIBLE")).toBool(), false);
    QCOMPARE(ini.value(c_a + QStringLiteral("/MAJOR_NUMBER")).toInt(), 5);
    QCOMPARE(ini.value(c_c + QStringLiteral("/VISIBLE")).toBool(), true);
    boxes.at(1)->setChecked(true);
    QVERIFY(!panelA->isHidden());
}

ZV_TEST_MAIN(tst_ZVImgUIMgrEx)
#include "tst_zvimguimgrex.moc"
