#include "ZVImgStackedWidget.h"
#include "ZVPane.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMeaActivateControlUI.h"
#include "ZVRepActivateControlUI.h"
#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvviewdesktest.h"

#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

// The workspace manager from an application folder without "plugins/image/ui", with a pipe where
// the panel configuration belongs: no image panels, and activations reach only the host's
// measurement and report panel managers.
class tst_ZVImgUIMgrExNoPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noPanels();
    void activationsReachTheHost();

private:
    ZVImgUIMgrEx* m_mgr = nullptr;
    QStringList m_log;
};

void tst_ZVImgUIMgrExNoPanels::initTestCase()
{
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/image/ui")));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(QDir().mkpath(config));
    const QString ini = config + QStringLiteral("/ImgPanelCfg.ini");
    QFile::remove(ini);
    // Reading a pipe would wait for a writer for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    ZVTest::MessageLog log;
    m_mgr = ZVImgUIMgrEx::GetInstance();
    m_log = log.messages();
}

void tst_ZVImgUIMgrExNoPanels::noPanels()
{
    QVERIFY(m_mgr->m_lstControlPlugins.isEmpty());
    // The application folder's own files are not tried as plug-ins.
    QVERIFY(m_log.filter(QStringLiteral("load failed")).isEmpty());
    auto* area = qobject_cast<QScrollArea*>(ZVImgGetLeftControlUIPanel());
    QVERIFY(area && area->widget());
    QCOMPARE(area->widget()->findChildren<ZVPane*>().size(), 0);
    std::unique_ptr<QWidget> config(ZVImgGetConfigPanel());
    QVERIFY(config->findChildren<QCheckBox*>().isEmpty());
}

void tst_ZVImgUIMgrExNoPanels::activationsReachTheHost()
{
    m_mgr->slotActivateControlUI(nullptr);
    QCOMPARE(ZVMeaGetActivationCount(), 1);
    QCOMPARE(ZVRepGetActivationCount(), 1);
    QVERIFY(!ZVMeaGetActivatedManager() && !ZVRepGetActivatedManager());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.tif"));
    cv::imwrite(path.toStdString(), ZVTest::texture(24, 32, CV_8UC3, 1));
    ZVImgGetImageStack()->slotNewImageView(path, ZVFakeStrip::loadDisplayImage(path));
    ZVImgMgr* mgr = ZVImgGetImageStack()->GetCurImgMgr();
    QVERIFY(mgr);
    QCOMPARE(ZVRepGetActivatedManager(), mgr);
    QCOMPARE(ZVMeaGetActivatedManager(), mgr->GetMeaPluginsMgr());
    ZVImgGetImageStack()->slotCloseAllImage();
    QVERIFY(!ZVMeaGetActivatedManager() && !ZVRepGetActivatedManager());
}

ZV_TEST_MAIN(tst_ZVImgUIMgrExNoPanels)
#include "tst_zvimguimgrex_nopanels.moc"
