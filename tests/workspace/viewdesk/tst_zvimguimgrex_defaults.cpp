#include "ZVControlInterface.h"
#include "ZVImgUIMgrEx.h"
#include "zvtest.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

// The workspace manager with a panel configuration that does not parse: every plug-in keeps its
// default major number, and equal numbers keep the load order.
class tst_ZVImgUIMgrExDefaults : public QObject
{
    Q_OBJECT

private slots:
    void defaultOrder();
};

void tst_ZVImgUIMgrExDefaults::defaultOrder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(QDir().mkpath(config));
    QFile ini(config + QStringLiteral("/ImgPanelCfg.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A's number is readable, but the file as a whole is broken.
    const QByteArray broken("[CTRL_PLUGIN_FAKE_A]\nMAJOR_NUMBER=1\n[CTRL_PLUGIN_FAKE_B\nMAJOR_NUMBER=9\n");
    QCOMPARE(ini.write(broken), qint64(broken.size()));
    ini.close();

    ZVImgUIMgrEx* mgr = ZVImgUIMgrEx::GetInstance();
    QStringList order;
    for (ZVControlInterface* plugin : qAsConst(mgr->m_lstControlPlugins)) {
        order << plugin->GetControlUIInformation().controlName;
        QCOMPARE(plugin->GetControlUIInformation().majorNumber, -1);
    }
    // Defaults B 2, A 6, C 6: A and C in the order their files were loaded.
    QCOMPARE(order, (QStringList{"CTRL_PLUGIN_FAKE_B", "CTRL_PLUGIN_FAKE_A", "CTRL_PLUGIN_FAKE_C"}));
    // The broken file is left as it was.
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), broken);
}

ZV_TEST_MAIN(tst_ZVImgUIMgrExDefaults)
#include "tst_zvimguimgrex_defaults.moc"
