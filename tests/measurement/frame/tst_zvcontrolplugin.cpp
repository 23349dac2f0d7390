/*
 * Checks the control plug-in template and the fixture plug-ins it is built into. The cases cover
 * how profiles are read from and written to INI settings, how the major number falls back to its
 * default, and how InitializeControlUI creates and logs a single panel. They also cover how
 * ActivateControlUI enables, disables and refreshes that panel with a manager, and how panels and
 * managers leave the static observer channels when destroyed. Each fixture case loads its own copy
 * of a plug-in library through freshFixture, so state set in one case cannot reach another, and
 * init and cleanup empty the four static observer lists around every case. The last cases check
 * the folder loader and the helper that compares a plug-in with its expected table row.
 */
#include "ZVControlPlugin.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgPane.h"
#include "ZVLoadPlugins.h"
#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"

#include "zvcontrolrow.h"
#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QPluginLoader>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace
{
// A panel made in the test program, for the profile cases.
class LocalPane : public ZVPane
{
    Q_OBJECT

public:
    explicit LocalPane(QWidget* parent = nullptr)
        : ZVPane(parent)
    {
        // Sets the type the base pane carries; the profile cases that use LocalPane only need a
        // pane class for the template and never read this value back.
        m_iControlUIType = 8;
    }
};

QString fixturePath(const char* kind, const char* file)
{
    // Joins the fixture folder of a kind with a file name, e.g. kind "image/ui" and
    // "libzvfixtureimg.so" give that folder plus "/libzvfixtureimg.so".
    return ZVTest::pluginFolder(QLatin1String(kind)) + QLatin1Char('/') + QLatin1String(file);
}

// The row of the image fixture plug-in.
ZVControlRow imgFixtureRow()
{
    // The numbers 6, 1 and 92 are the default major number, panel area and panel type that
    // returnedRecordIsACopy also reads from this fixture; the key differs from the class name
    // here, and the empty last string differs from a null one, as the "frame title none" row
    // shows.
    return ZVControlRow{"ZVFixtureImgPlugin", "CTRL_PLUGIN_FIXTURE_IMG", 6, 1, "ZVImgAdjustPlugin", "ZVFixtureImgUI", 92,
                        QLatin1String("")};
}

// The row of the measurement fixture plug-in.
ZVControlRow meaFixtureRow()
{
    // Here the key equals the class name, unlike the image row, where the "keys" row shows that
    // such a change is reported as a metadata mismatch.
    return ZVControlRow{"ZVFixtureMeaPlugin", "CTRL_PLUGIN_FIXTURE_MEA", 3, 0, "ZVFixtureMeaPlugin", "ZVFixtureMeaUI", 91,
                        QStringLiteral("Fixture Measure")};
}

// Returns the manager that @p panel (an image or measurement pane) holds.
QObject* managerOf(QWidget* panel)
{
    // qobject_cast gives null for any other class, so a widget that is neither pane type falls
    // through to nullptr, which activation reads as an empty manager name.
    if (auto* img = qobject_cast<ZVImgPane*>(panel))
        return img->GetImgMgr();
    if (auto* mea = qobject_cast<ZVMeaPane*>(panel))
        return mea->GetMeaPluginsMgr();
    return nullptr;
}

// Returns a new manager of the kind that the panels of @p kind take.
std::unique_ptr<QObject> newManager(const QString& kind, const QString& name)
{
    std::unique_ptr<QObject> mgr;
    // Only "image/ui" gets an image manager; every other kind, "measure/ui" included, gets a
    // measurement manager built with a null argument.
    if (kind == QLatin1String("image/ui"))
        mgr = std::make_unique<ZVImgMgr>();
    else
        mgr = std::make_unique<ZVMeaPluginsMgr>(nullptr);
    // The object name is what activation compares against to tell m1 from m2 in the manager the
    // pane holds.
    mgr->setObjectName(name);
    return mgr;
}

void clearChannels()
{
    // These four lists are static and outlive each case, so a pane left on them from one case
    // would be notified in a later one.
    ZVImgCore::s_ObserverList.clear();
    ZVMeaGraphItem::s_lstObserver.clear();
    ZVMeaScale::s_lstObserver.clear();
    ZVMeaRuler::s_lstObserver.clear();
}

QList<quintptr> refreshes(QWidget* panel)
{
    QList<quintptr> seen;
    // The fixture panels keep one entry per refresh in this property; an absent property gives an
    // invalid QVariant whose list is empty, so a panel never refreshed yields an empty list.
    for (const QVariant& v : panel->property("refreshes").toList())
        seen.append(v.value<quintptr>());
    return seen;
}
} // namespace

class tst_ZVControlPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void profiles_data();
    void profiles();
    void majorNumber_data();
    void majorNumber();
    void saveProfilesReadBack_data();
    void saveProfilesReadBack();
    void storedInvisibleHidesNewPanel();

    void initializeLogsAndKeepsFirstPanel_data();
    void initializeLogsAndKeepsFirstPanel();
    void setVisibleLeavesExistingPanel();
    void returnedRecordIsACopy();
    void informationBeforePanelLeavesRecord();
    void activation_data();
    void activation();
    void destroyedImgMgrReadsNull();
    void destroyedMeaMgrReadsNull();
    void destroyedMeaPaneLeavesEveryChannel();
    void panelGoneWithItsParent();
    void panelThatIsNoPane();
    void destroyedImgPaneLeavesImageChannel();

    void loadingByIdentifier();
    void rowHelperAcceptsFixture_data();
    void rowHelperAcceptsFixture();
    void rowHelperNamesDifference_data();
    void rowHelperNamesDifference();

private:
    // Returns a fresh instance of the fixture plug-in @p file of @p kind: a copy of the file is loaded.
    ZVControlInterface* freshFixture(const char* kind, const char* file);

    // Created on first use and kept for the life of the test object, so copied libraries stay on
    // disk while their loaded instances are used.
    std::unique_ptr<QTemporaryDir> m_copies;
    // Numbers the copies so each gets its own path, e.g. "1-libzvfixtureimg.so" and then
    // "2-libzvfixtureimg.so"; QFile::copy fails if the target already exists.
    int m_copyCount = 0;
};

// QPluginLoader shares one root instance per library file, so loading a copy under a new name
// gives a plug-in with fresh state; the result is nullptr when the copy fails or the instance is
// no ZVControlInterface, and destroying the local loader does not unload the library.
ZVControlInterface* tst_ZVControlPlugin::freshFixture(const char* kind, const char* file)
{
    if (!m_copies)
        m_copies = std::make_unique<QTemporaryDir>();
    const QString copy = m_copies->path() + QStringLiteral("/%1-%2").arg(++m_copyCount).arg(QLatin1String(file));
    if (!QFile::copy(fixturePath(kind, file), copy))
        return nullptr;
    QPluginLoader loader(copy);
    return qobject_cast<ZVControlInterface*>(loader.instance());
}

void tst_ZVControlPlugin::init()
{
    clearChannels();
}

void tst_ZVControlPlugin::cleanup()
{
    clearChannels();
}

void tst_ZVControlPlugin::profiles_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("expectedGetMajor");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("visible");

    const QByteArray group = "[CTRL_PLUGIN_MEA_METRICS_FLOW]\n";
    // Columns: the INI text, the raw major number the record should hold, what GetMajorNumber
    // returns with default 3, the minor number and the visible flag, where -1 means no valid value
    // was read.
    QTest::newRow("no profile") << QByteArray() << -1 << 3 << -1 << true;
    QTest::newRow("another plug-in's group") << QByteArray("[CTRL_PLUGIN_MEA_TOOL]\nMAJOR_NUMBER=1\nVISIBLE=false\n") << -1 << 3 << -1
                                             << true;
    // Visible false only applies when it is stored in this control's own group; the row above
    // shows another plug-in's group being ignored.
    QTest::newRow("stored values") << group + "MAJOR_NUMBER=5\nMINOR_NUMBER=2\nVISIBLE=false\n" << 5 << 5 << 2 << false;
    QTest::newRow("zero counts as set") << group + "MAJOR_NUMBER=0\n" << 0 << 0 << -1 << true;
    // Negative numbers stay raw in the record, but GetMajorNumber falls back to the default 3,
    // since only values from 0 up count as set.
    QTest::newRow("negative is not set") << group + "MAJOR_NUMBER=-5\nMINOR_NUMBER=-7\n" << -5 << 3 << -7 << true;
    QTest::newRow("only a minor number") << group + "MINOR_NUMBER=4\n" << -1 << 3 << 4 << true;
    QTest::newRow("largest int") << group + "MAJOR_NUMBER=2147483647\n" << 2147483647 << 2147483647 << -1 << true;
    // Values that do not convert to an int read as unset -1: text, a fraction, numbers beyond int
    // range, empty text and a comma list, which QSettings reads as a string list.
    QTest::newRow("major not a number") << group + "MAJOR_NUMBER=abc\nMINOR_NUMBER=x1\n" << -1 << 3 << -1 << true;
    QTest::newRow("major with a fraction") << group + "MAJOR_NUMBER=2.5\n" << -1 << 3 << -1 << true;
    QTest::newRow("major beyond int") << group + "MAJOR_NUMBER=4294967296\nMINOR_NUMBER=-2147483649\n" << -1 << 3 << -1 << true;
    QTest::newRow("empty numbers") << group + "MAJOR_NUMBER=\nMINOR_NUMBER=\n" << -1 << 3 << -1 << true;
    QTest::newRow("a list for a number") << group + "MAJOR_NUMBER=1, 2\n" << -1 << 3 << -1 << true;
    // Empty or unparsable text leaves visible true, while "FALSE" in capitals and "0" both read as
    // false.
    QTest::newRow("visible not a boolean") << group + "VISIBLE=maybe\n" << -1 << 3 << -1 << true;
    QTest::newRow("visible empty") << group + "VISIBLE=\n" << -1 << 3 << -1 << true;
    QTest::newRow("visible in capitals") << group + "VISIBLE=FALSE\n" << -1 << 3 << -1 << false;
    QTest::newRow("visible as 0") << group + "VISIBLE=0\n" << -1 << 3 << -1 << false;
    QTest::newRow("visible as 1") << group + "VISIBLE=1\n" << -1 << 3 << -1 << true;
}

void tst_ZVControlPlugin::profiles()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, major);
    QFETCH(int, expectedGetMajor);
    QFETCH(int, minor);
    QFETCH(bool, visible);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/ImgPanelCfg.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();

    ZVControlPlugin<LocalPane> plugin(QStringLiteral("CTRL_PLUGIN_MEA_METRICS_FLOW"), 3, 0);
    // Setting 9 and the opposite visibility first shows that LoadProfiles replaces both even
    // without a group for this control: in "no profile" the record reads major -1 and visible
    // true, not 9 and false.
    plugin.SetMajorNumber(9);
    plugin.SetVisible(!visible);
    QSettings settings(path, QSettings::IniFormat);
    plugin.LoadProfiles(settings);
    // LoadProfiles must close the group it opens, or the caller's later keys would resolve under
    // this control's group.
    QVERIFY(settings.group().isEmpty());

    const _tagZVCONTROL_UI_INFO info = plugin.GetControlUIInformation();
    QCOMPARE(info.majorNumber, major);
    QCOMPARE(info.minorNumber, minor);
    QCOMPARE(info.visible, visible);
    QCOMPARE(plugin.GetMajorNumber(), expectedGetMajor);
    // The default and the control name come from the constructor, and no profile changes them.
    QCOMPARE(info.defaultMajorNumber, 3);
    QCOMPARE(info.controlName, QStringLiteral("CTRL_PLUGIN_MEA_METRICS_FLOW"));
}

void tst_ZVControlPlugin::majorNumber_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero is set") << 0 << 0;
    QTest::newRow("positive") << 12 << 12;
    QTest::newRow("-1 gives the default") << -1 << 4;
    QTest::newRow("-5 gives the default") << -5 << 4;
    QTest::newRow("smallest int gives the default") << int(INT_MIN) << 4;
}

void tst_ZVControlPlugin::majorNumber()
{
    QFETCH(int, set);
    QFETCH(int, expected);
    ZVControlPlugin<LocalPane> plugin(QStringLiteral("CTRL_PLUGIN_MEA_PROP_GRAPHICS"), 4, 0);
    // A new plug-in reports its default 4 from GetMajorNumber while its record holds -1 for unset.
    QCOMPARE(plugin.GetMajorNumber(), 4);
    QCOMPARE(plugin.GetControlUIInformation().majorNumber, -1);
    plugin.SetMajorNumber(set);
    // E.g. -5 leaves -5 in the record but gives 4 here, while 0 gives 0 in both, since zero counts
    // as set.
    QCOMPARE(plugin.GetMajorNumber(), expected);
    QCOMPARE(plugin.GetControlUIInformation().majorNumber, set);
}

void tst_ZVControlPlugin::saveProfilesReadBack_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("visible");
    QTest::newRow("as constructed") << -1 << -1 << true;
    QTest::newRow("set and hidden") << 7 << 3 << false;
    QTest::newRow("zero") << 0 << 0 << true;
}

void tst_ZVControlPlugin::saveProfilesReadBack()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, visible);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/profiles.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("CTRL_PLUGIN_MEA_TOOL/MAJOR_NUMBER"), 1); // another plug-in's, kept
        ZVControlPlugin<LocalPane> plugin(QStringLiteral("CTRL_PLUGIN_MEA_LAYER"), 2, 0);
        // A -1 row leaves the major number as constructed.
        if (major != -1)
            plugin.SetMajorNumber(major);
        QVERIFY(minor == -1 || minor == 0 || minor == 3);
        // The minor number reaches the record only through a profile.
        settings.setValue(QStringLiteral("CTRL_PLUGIN_MEA_LAYER/MINOR_NUMBER"), minor);
        // The major number goes into the file too, because LoadProfiles replaces it; for "as
        // constructed" this stores -1.
        settings.setValue(QStringLiteral("CTRL_PLUGIN_MEA_LAYER/MAJOR_NUMBER"), major);
        plugin.LoadProfiles(settings);
        // Set after loading, so the saved flag is the row's and not the file's.
        plugin.SetVisible(visible);
        plugin.SaveProfiles(settings);
        QVERIFY(settings.group().isEmpty());
    }
    QSettings back(path, QSettings::IniFormat);
    back.beginGroup(QStringLiteral("CTRL_PLUGIN_MEA_LAYER"));
    // SaveProfiles writes exactly these three keys, including -1 for unset numbers, as the "as
    // constructed" row shows.
    QCOMPARE(back.childKeys(), (QStringList{QStringLiteral("MAJOR_NUMBER"), QStringLiteral("MINOR_NUMBER"), QStringLiteral("VISIBLE")}));
    QCOMPARE(back.value(QStringLiteral("MAJOR_NUMBER")).toString(), QString::number(major));
    QCOMPARE(back.value(QStringLiteral("MINOR_NUMBER")).toString(), QString::number(minor));
    QCOMPARE(back.value(QStringLiteral("VISIBLE")).toString(), visible ? QStringLiteral("true") : QStringLiteral("false"));
    back.endGroup();
    // Saving this control's group leaves other controls' groups untouched.
    QCOMPARE(back.value(QStringLiteral("CTRL_PLUGIN_MEA_TOOL/MAJOR_NUMBER")).toInt(), 1);

    // Loading the saved file into a new plug-in returns the same three values, so save and load
    // round-trip -1, 0 and set values alike.
    ZVControlPlugin<LocalPane> reread(QStringLiteral("CTRL_PLUGIN_MEA_LAYER"), 2, 0);
    reread.LoadProfiles(back);
    const _tagZVCONTROL_UI_INFO info = reread.GetControlUIInformation();
    QCOMPARE(info.majorNumber, major);
    QCOMPARE(info.minorNumber, minor);
    QCOMPARE(info.visible, visible);
}

void tst_ZVControlPlugin::storedInvisibleHidesNewPanel()
{
    QTemporaryDir dir;
    QSettings settings(dir.path() + QStringLiteral("/p.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("CTRL_PLUGIN_FIXTURE_IMG/VISIBLE"), false);
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    // The profile is loaded before any panel exists, so InitializeControlUI creates the panel
    // already hidden.
    plugin->LoadProfiles(settings);
    QWidget parent;
    QVERIFY(plugin->InitializeControlUI(&parent));
    QVERIFY(plugin->GetControlUI());
    QVERIFY(plugin->GetControlUI()->isHidden());
    QVERIFY(ZVTest::showAndWait(&parent));
    // An explicitly hidden child stays hidden when its parent is shown.
    QVERIFY(!plugin->GetControlUI()->isVisible());
}

void tst_ZVControlPlugin::initializeLogsAndKeepsFirstPanel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("panelClass");
    QTest::newRow("image panel") << "image/ui" << "libzvfixtureimg.so" << "ZVFixtureImgUI";
    QTest::newRow("measurement panel") << "measure/ui" << "libzvfixturemea.so" << "ZVFixtureMeaUI";
}

void tst_ZVControlPlugin::initializeLogsAndKeepsFirstPanel()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(QString, panelClass);
    ZVControlInterface* plugin = freshFixture(kind.toLatin1().constData(), file.toLatin1().constData());
    QVERIFY(plugin);
    QVERIFY(!plugin->GetControlUI());
    QWidget first, second;
    // E.g. "Initialize ZVFixtureImgUI succeed !" for the image fixture.
    const QString line = QStringLiteral("Initialize ") + panelClass + QStringLiteral(" succeed !");
    {
        ZVTest::MessageLog catcher;
        QVERIFY(plugin->InitializeControlUI(&first));
        QCOMPARE(catcher.messages(), QStringList{line});
    }
    QPointer<QWidget> panel = plugin->GetControlUI();
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), &first);
    QCOMPARE(QString::fromLatin1(panel->metaObject()->className()), panelClass);
    {
        ZVTest::MessageLog catcher;
        // A second call still returns true and logs the same line, but it builds nothing under
        // second: the first panel and its parent are kept.
        QVERIFY(plugin->InitializeControlUI(&second));
        QCOMPARE(catcher.messages(), QStringList{line});
    }
    QCOMPARE(plugin->GetControlUI(), panel.data());
    QCOMPARE(panel->parentWidget(), &first);
    QVERIFY(second.findChildren<QWidget*>().isEmpty());
    // Without a profile the panel is not hidden.
    QVERIFY(!panel->isHidden());
}

void tst_ZVControlPlugin::setVisibleLeavesExistingPanel()
{
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    QWidget parent;
    QVERIFY(plugin->InitializeControlUI(&parent));
    QVERIFY(ZVTest::showAndWait(&parent));
    // SetVisible changes only the record; a panel that already exists and is shown stays visible.
    plugin->SetVisible(false);
    QVERIFY(plugin->GetControlUI()->isVisible());
    QCOMPARE(plugin->GetControlUIInformation().visible, false);
}

void tst_ZVControlPlugin::returnedRecordIsACopy()
{
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    QWidget parent;
    QVERIFY(plugin->InitializeControlUI(&parent));
    _tagZVCONTROL_UI_INFO info = plugin->GetControlUIInformation();
    QCOMPARE(info.uiType, 92);
    QCOMPARE(info.typeString, QStringLiteral("ZVFixtureImgUI"));
    QCOMPARE(info.panelArea, 1);
    // Every field of the returned record is changed below, and the next read shows none of it, so
    // GetControlUIInformation returns a copy by value.
    info.majorNumber = 40;
    info.minorNumber = 41;
    info.visible = false;
    info.controlName = QStringLiteral("changed");
    info.typeString = QStringLiteral("changed");
    info.defaultMajorNumber = 42;
    info.panelArea = 0;
    const _tagZVCONTROL_UI_INFO again = plugin->GetControlUIInformation();
    QCOMPARE(again.majorNumber, -1);
    QCOMPARE(again.minorNumber, -1);
    QCOMPARE(again.visible, true);
    QCOMPARE(again.controlName, QStringLiteral("CTRL_PLUGIN_FIXTURE_IMG"));
    QCOMPARE(again.typeString, QStringLiteral("ZVFixtureImgUI"));
    QCOMPARE(again.defaultMajorNumber, 6);
    QCOMPARE(again.panelArea, 1);
    QCOMPARE(plugin->GetMajorNumber(), 6);
}

void tst_ZVControlPlugin::informationBeforePanelLeavesRecord()
{
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    const _tagZVCONTROL_UI_INFO info = plugin->GetControlUIInformation();
    // Before a panel exists, the panel type and type string read 0 and empty; with a panel,
    // returnedRecordIsACopy reads 92 and the panel class.
    QCOMPARE(info.uiType, 0);
    QVERIFY(info.typeString.isEmpty());
    QCOMPARE(info.majorNumber, -1);
    QCOMPARE(info.minorNumber, -1);
    QCOMPARE(info.defaultMajorNumber, 6);
    QCOMPARE(info.visible, true);
    ZVImgMgr mgr;
    // Activating with a manager or with null before InitializeControlUI must not create a panel.
    plugin->ActivateControlUI(&mgr);
    plugin->ActivateControlUI(nullptr);
    QVERIFY(!plugin->GetControlUI());
    QCOMPARE(plugin->GetControlUIInformation().uiType, 0);
}

void tst_ZVControlPlugin::activation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QStringList>("refreshed");
    QTest::addColumn<bool>("initialized");

    const struct
    {
        const char* name;
        const char* kind;
        const char* file;
    } fixtures[] = {{"image", "image/ui", "libzvfixtureimg.so"}, {"measurement", "measure/ui", "libzvfixturemea.so"}};
    // Every row runs once for the image fixture and once for the measurement fixture.
    for (const auto& f : fixtures) {
        // steps are the managers passed in order ("null" for nullptr); enabled and manager are the
        // final state, refreshed names the manager of each refresh, and initialized tells whether
        // the pane ends up marked initialized.
        QTest::addRow("%s: a manager", f.name) << f.kind << f.file << QStringList{"m1"} << true << "m1" << QStringList{"m1"} << true;
        // Null before any manager disables the panel, leaves it without a manager and refreshes
        // nothing, so it stays uninitialized.
        QTest::addRow("%s: null before any manager", f.name) << f.kind << f.file << QStringList{"null"} << false << ""
                                                             << QStringList() << false;
        // Null after m1 disables the panel but keeps m1 and the single refresh made with it.
        QTest::addRow("%s: null keeps the manager", f.name) << f.kind << f.file << QStringList{"m1", "null"} << false << "m1"
                                                            << QStringList{"m1"} << true;
        QTest::addRow("%s: another manager after null", f.name) << f.kind << f.file << QStringList{"m1", "null", "m2"} << true
                                                                << "m2" << QStringList{"m1", "m2"} << true;
        // Each non-null call refreshes, even with the manager already held: m1, m1, m2, m1 gives
        // four refreshes and ends holding m1.
        QTest::addRow("%s: one refresh per activation", f.name) << f.kind << f.file << QStringList{"m1", "m1", "m2", "m1"} << true
                                                                << "m1" << QStringList{"m1", "m1", "m2", "m1"} << true;
    }
}

void tst_ZVControlPlugin::activation()
{
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    QFETCH(QString, manager);
    QFETCH(QStringList, refreshed);
    QFETCH(bool, initialized);

    ZVControlInterface* plugin = freshFixture(kind.toLatin1().constData(), file.toLatin1().constData());
    QVERIFY(plugin);
    QWidget parent;
    QVERIFY(plugin->InitializeControlUI(&parent));
    auto* pane = qobject_cast<ZVPane*>(plugin->GetControlUI());
    QVERIFY(pane);
    // A newly created pane is not marked initialized until an activation with a manager.
    QVERIFY(!pane->IsUIInitialized());

    const std::unique_ptr<QObject> m1 = newManager(kind, QStringLiteral("m1"));
    const std::unique_ptr<QObject> m2 = newManager(kind, QStringLiteral("m2"));
    for (const QString& step : steps)
        plugin->ActivateControlUI(step == QLatin1String("m1") ? m1.get() : step == QLatin1String("m2") ? m2.get() : nullptr);

    QCOMPARE(pane->isEnabled(), enabled);
    QObject* held = managerOf(pane);
    QCOMPARE(held ? held->objectName() : QString(), manager);
    QStringList seen;
    for (quintptr p : refreshes(pane))
        seen.append(p == quintptr(m1.get()) ? QStringLiteral("m1") : p == quintptr(m2.get()) ? QStringLiteral("m2") : QStringLiteral("other"));
    QCOMPARE(seen, refreshed);
    QCOMPARE(pane->IsUIInitialized(), initialized);
    // The refresh saw the manager it was given.
    if (kind == QLatin1String("image/ui")) {
        ZV_FIND_CHILD(label, QLabel, pane, "labelState");
        // The image fixture shows the name of the manager it last refreshed with, e.g. "m2" after
        // m1, null, m2, and "No image" when it was never refreshed.
        QCOMPARE(label->text(), refreshed.isEmpty() ? QStringLiteral("No image") : refreshed.last());
    } else {
        ZV_FIND_CHILD(table, QTableWidget, pane, "tableWidget");
        QCOMPARE(table->rowCount(), refreshed.isEmpty() ? 0 : 1); // the background layer
    }
}

void tst_ZVControlPlugin::destroyedImgMgrReadsNull()
{
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    QWidget parent;
    QVERIFY(plugin->InitializeControlUI(&parent));
    auto* pane = qobject_cast<ZVImgPane*>(plugin->GetControlUI());
    QVERIFY(pane);
    auto mgr = std::make_unique<ZVImgMgr>();
    plugin->ActivateControlUI(mgr.get());
    plugin->ActivateControlUI(nullptr); // the view closed: disabled, manager kept
    QCOMPARE(pane->GetImgMgr(), mgr.get());
    // Destroying the held manager makes the pane read null rather than keep the old address.
    mgr.reset();
    QCOMPARE(pane->GetImgMgr(), static_cast<ZVImgMgr*>(nullptr));
    // Image events still reach the disabled panel; it sees no view.
    ZVImgCore::s_ObserverList.append(pane);
    ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, nullptr);
    // The disabled panel still records the code it was sent.
    QCOMPARE(pane->property("codes").toList(), QVariantList{int(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED)});
    pane->UpdateControlUI();
    ZV_FIND_CHILD(label, QLabel, pane, "labelState");
    // With its manager gone, a refresh shows the same text as a pane that has no image.
    QCOMPARE(label->text(), QStringLiteral("No image"));
}

void tst_ZVControlPlugin::destroyedMeaMgrReadsNull()
{
    ZVControlInterface* plugin = freshFixture("measure/ui", "libzvfixturemea.so");
    QVERIFY(plugin);
    QWidget parent;
    QVERIFY(plugin->InitializeControlUI(&parent));
    auto* pane = qobject_cast<ZVMeaPane*>(plugin->GetControlUI());
    QVERIFY(pane);
    // AttachObserver puts the pane on every measurement channel, as
    // destroyedMeaPaneLeavesEveryChannel shows for a witness.
    ZVMeaPluginsMgr::AttachObserver(pane);
    auto viewA = std::make_unique<ZVMeaPluginsMgr>(nullptr);
    auto viewB = std::make_unique<ZVMeaPluginsMgr>(nullptr);
    const quintptr a = quintptr(viewA.get());
    plugin->ActivateControlUI(viewA.get());
    plugin->ActivateControlUI(nullptr); // view A closes: disabled, manager kept
    QVERIFY(!pane->isEnabled());

    viewB.reset(); // another manager's destructor sends 13 to the disabled panel
    // The destruction of a manager other than the held one leaves the held pointer as it was.
    QCOMPARE(pane->GetMeaPluginsMgr(), reinterpret_cast<ZVMeaPluginsMgr*>(a));
    viewA.reset(); // its own manager: still there while its destructor sends 13
    QCOMPARE(pane->GetMeaPluginsMgr(), static_cast<ZVMeaPluginsMgr*>(nullptr));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);

    const QVariantList codes = pane->property("codes").toList();
    // Three codes arrive: one from each manager's destructor and one from the explicit sNotify.
    QCOMPARE(codes, (QVariantList{int(ZVMEA_NOTIFY_GRAPHICS_CHANGED), int(ZVMEA_NOTIFY_GRAPHICS_CHANGED),
                                  int(ZVMEA_NOTIFY_GRAPHICS_CHANGED)}));
    QList<quintptr> managers;
    for (const QVariant& v : pane->property("codeManagers").toList())
        managers.append(v.value<quintptr>());
    // The pane records the manager it held at each code: a twice, since view A is still readable
    // during its own destructor, then 0 once it is gone.
    QCOMPARE(managers, (QList<quintptr>{a, a, 0}));
    // A refresh without a view works on nothing.
    pane->UpdateControlUI();
    QCOMPARE(refreshes(pane).last(), quintptr(0));
}

void tst_ZVControlPlugin::destroyedMeaPaneLeavesEveryChannel()
{
    ZVControlInterface* plugin = freshFixture("measure/ui", "libzvfixturemea.so");
    QVERIFY(plugin);
    auto parent = std::make_unique<QWidget>();
    QVERIFY(plugin->InitializeControlUI(parent.get()));
    auto* pane = qobject_cast<ZVMeaPane*>(plugin->GetControlUI());
    QVERIFY(pane);
    ZVMeaPane witness;
    // Registration has no duplicate test: the pane is registered twice.
    ZVMeaPluginsMgr::AttachObserver(pane);
    ZVMeaPluginsMgr::AttachObserver(&witness);
    ZVMeaPluginsMgr::AttachObserver(pane);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_PRECISION_CHANGED, nullptr);
    // Registered twice, the pane gets the one notification twice.
    QCOMPARE(pane->property("codes").toList().size(), 2);
    // Deleting the parent deletes the pane, which removes every one of its entries, duplicates
    // included, from all three channels and leaves only the witness.
    parent.reset();
    const QList<ZVObserver*> onlyWitness{&witness};
    QCOMPARE(ZVMeaGraphItem::s_lstObserver, onlyWitness);
    QCOMPARE(ZVMeaScale::s_lstObserver, onlyWitness);
    QCOMPARE(ZVMeaRuler::s_lstObserver, onlyWitness);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_PRECISION_CHANGED, nullptr); // reaches only the witness
}

void tst_ZVControlPlugin::panelGoneWithItsParent()
{
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    auto parent = std::make_unique<QWidget>();
    QVERIFY(plugin->InitializeControlUI(parent.get()));
    QVERIFY(plugin->GetControlUI());
    ZVImgMgr mgr;
    plugin->ActivateControlUI(&mgr);
    // Deleting the parent also deletes the panel the plug-in created.
    parent.reset();

    // The plug-in's panel pointer reads null afterwards, so it does not dangle.
    QVERIFY(!plugin->GetControlUI());
    // Activating with a manager or with null after the panel is gone does nothing harmful, and the
    // panel type reads 0 again.
    plugin->ActivateControlUI(&mgr);
    plugin->ActivateControlUI(nullptr);
    const _tagZVCONTROL_UI_INFO info = plugin->GetControlUIInformation();
    QCOMPARE(info.uiType, 0);
    // A new parent gets a new panel, since none exists any more.
    QWidget other;
    QVERIFY(plugin->InitializeControlUI(&other));
    QVERIFY(plugin->GetControlUI());
    QCOMPARE(plugin->GetControlUI()->parentWidget(), &other);
}

void tst_ZVControlPlugin::panelThatIsNoPane()
{
    // QLabel is no pane, so this tests the template with a plain widget panel.
    ZVControlPlugin<QLabel> plugin(QStringLiteral("CTRL_PLUGIN_PLAIN"), 2, 0);
    QWidget parent;
    {
        ZVTest::MessageLog catcher;
        QVERIFY(plugin.InitializeControlUI(&parent));
        QCOMPARE(catcher.messages(), QStringList{QStringLiteral("Initialize QLabel succeed !")});
    }
    ZVImgMgr mgr;
    // Activation still enables or disables a plain widget: null disables it and a manager enables
    // it again.
    plugin.ActivateControlUI(nullptr);
    QVERIFY(!plugin.GetControlUI()->isEnabled());
    plugin.ActivateControlUI(&mgr);
    QVERIFY(plugin.GetControlUI()->isEnabled());
    const _tagZVCONTROL_UI_INFO info = plugin.GetControlUIInformation();
    // With no pane, the panel type and type string stay at 0 and empty.
    QCOMPARE(info.uiType, 0);
    QVERIFY(info.typeString.isEmpty());
}

void tst_ZVControlPlugin::destroyedImgPaneLeavesImageChannel()
{
    ZVControlInterface* plugin = freshFixture("image/ui", "libzvfixtureimg.so");
    QVERIFY(plugin);
    auto parent = std::make_unique<QWidget>();
    QVERIFY(plugin->InitializeControlUI(parent.get()));
    auto* pane = qobject_cast<ZVImgPane*>(plugin->GetControlUI());
    QVERIFY(pane);
    ZVImgPane witness;
    ZVObserver* paneObserver = pane;
    // Registration has no duplicate test: the pane is on the channel three times.
    ZVImgCore::s_ObserverList << paneObserver << &witness << paneObserver << paneObserver;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr);
    QCOMPARE(pane->property("codes").toList().size(), 3);
    parent.reset();
    // Deleting the pane removes all three of its entries and leaves only the witness.
    QCOMPARE(ZVImgCore::s_ObserverList, QList<ZVObserver*>{&witness});
    ZVImgCore::sNotify(ZVIMG_NOTIFY_IMAGE_CHANGED, nullptr); // reaches only the witness
}

void tst_ZVControlPlugin::loadingByIdentifier()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(fixturePath("image/ui", "libzvfixtureimg.so"), dir.path() + QStringLiteral("/libzvfixtureimg.so")));
    QVERIFY(QFile::copy(fixturePath("measure/ui", "libzvfixturemea.so"), dir.path() + QStringLiteral("/libzvfixturemea.so")));
    // The graphics fixture is a plug-in of another kind, so it is logged as a failed load ending
    // in "!".
    QVERIFY(QFile::copy(fixturePath("measure/graphics", "libzvfixturegrp.so"), dir.path() + QStringLiteral("/libzvfixturegrp.so")));
    QFile text(dir.path() + QStringLiteral("/notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a plug-in\n");
    text.close();
    QFile broken(dir.path() + QStringLiteral("/libbroken.so"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // A file that begins like a library but holds only filler after that, so it cannot be loaded
    // and is logged with the "." failure line.
    broken.write(QByteArray("\x7f" "ELF", 4) + QByteArray(200, '\x01'));
    broken.close();

    QList<ZVControlInterface*> plugins;
    bool loaded = false;
    {
        ZVTest::MessageLog catcher;
        // Tries every file of the folder, logs one line per file, appends each instance that is a
        // ZVControlInterface and sets loaded.
        ZVLoadPlugins<ZVControlInterface>::LoadPluginsEx(dir.path(), plugins, loaded);
        const QStringList lines = catcher.messages();
        QVERIFY2(lines.contains(QStringLiteral("libzvfixtureimg.so load successfully !")), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QStringLiteral("libzvfixturemea.so load successfully !")), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QStringLiteral("libzvfixturegrp.so load failed !")), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QStringLiteral("notes.txt load failed .")), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QStringLiteral("libbroken.so load failed .")), qPrintable(lines.join('|')));
    }
    QVERIFY(loaded);
    QCOMPARE(plugins.size(), 2); // in file-name order
    QCOMPARE(plugins[0]->GetControlUIInformation().controlName, QStringLiteral("CTRL_PLUGIN_FIXTURE_IMG"));
    QCOMPARE(plugins[1]->GetControlUIInformation().controlName, QStringLiteral("CTRL_PLUGIN_FIXTURE_MEA"));

    // The casts by class name and by identifier give the same interface part.
    QPluginLoader loader(dir.path() + QStringLiteral("/libzvfixtureimg.so"));
    // Loading the same file again returns the root instance already loaded above, which is why it
    // matches plugins[0].
    QObject* root = loader.instance();
    QVERIFY(root);
    // qobject_cast, qt_metacast by class name and qt_metacast by interface identifier all give the
    // address of the same interface subobject.
    QCOMPARE(static_cast<void*>(qobject_cast<ZVControlInterface*>(root)), static_cast<void*>(plugins[0]));
    QCOMPARE(root->qt_metacast("ZVControlInterface"), static_cast<void*>(plugins[0]));
    QCOMPARE(root->qt_metacast(ZVControlInterface_iid), static_cast<void*>(plugins[0]));
    // The plug-in's metadata carries the same identifier under "IID".
    QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral(ZVControlInterface_iid));

    // A set flag skips the folder.
    QList<ZVControlInterface*> again;
    // loaded is still true from the first call, so the folder is skipped and nothing is appended.
    ZVLoadPlugins<ZVControlInterface>::LoadPluginsEx(dir.path(), again, loaded);
    QVERIFY(again.isEmpty());
}

void tst_ZVControlPlugin::rowHelperAcceptsFixture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ZVControlRow>("row");
    QTest::newRow("image fixture") << fixturePath("image/ui", "libzvfixtureimg.so")
                                   << imgFixtureRow();
    QTest::newRow("measurement fixture") << fixturePath("measure/ui", "libzvfixturemea.so") << meaFixtureRow();
}

void tst_ZVControlPlugin::rowHelperAcceptsFixture()
{
    QFETCH(QString, path);
    QFETCH(ZVControlRow, row);
    // Fails the case when the plug-in at path differs from row in any checked field.
    ZV_CHECK_CONTROL_ROW(path, row);
}

void tst_ZVControlPlugin::rowHelperNamesDifference_data()
{
    QTest::addColumn<ZVControlRow>("row");
    QTest::addColumn<QString>("named");
    // Starts from the image fixture row, applies one change and adds a data row expecting the name
    // of that field in the mismatch text.
    const auto row = [](const char* name, const char* named, const std::function<void(ZVControlRow&)>& change) {
        ZVControlRow r = imgFixtureRow();
        change(r);
        QTest::newRow(name) << r << named;
    };
    row("class name", "class name", [](ZVControlRow& r) { r.className = QStringLiteral("ZVImgSmoothPlugin"); });
    row("control name", "control name", [](ZVControlRow& r) { r.controlName = QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"); });
    row("default major", "default major number", [](ZVControlRow& r) { r.defaultMajorNumber = 2; });
    row("panel area", "panel area", [](ZVControlRow& r) { r.panelArea = 0; });
    // A changed key is reported as a metadata mismatch.
    row("keys", "metadata", [](ZVControlRow& r) { r.key = QStringLiteral("ZVFixtureImgPlugin"); });
    // A changed panel class is reported as a log line mismatch, since the panel class is part of
    // the initialize log line.
    row("panel class", "log line", [](ZVControlRow& r) { r.panelClass = QStringLiteral("ZVImgSmoothUI"); });
    row("panel type", "panel type", [](ZVControlRow& r) { r.panelType = 41; });
    // A null title and a non-empty title both differ from the fixture's empty one.
    row("frame title none", "frame title", [](ZVControlRow& r) { r.frameTitle = QString(); });
    row("frame title text", "frame title", [](ZVControlRow& r) { r.frameTitle = QStringLiteral("Smooth"); });
}

void tst_ZVControlPlugin::rowHelperNamesDifference()
{
    QFETCH(ZVControlRow, row);
    QFETCH(QString, named);
    // checkControlRow returns text that begins with the name of the differing field, e.g. "panel
    // area" after panelArea is set to 0; on failure the full text is printed.
    const QString why = ZVTest::checkControlRow(fixturePath("image/ui", "libzvfixtureimg.so"), row);
    QVERIFY2(why.startsWith(named), qPrintable(why));
}


ZV_TEST_MAIN(tst_ZVControlPlugin)
#include "tst_zvcontrolplugin.moc"
