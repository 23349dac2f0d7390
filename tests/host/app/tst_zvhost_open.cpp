#include "ZVControlInterface.h"
#include "ZVFileThumbnail.h"
#include "ZVHostCentralWidget.h"
#include "ZVHostDyeUI.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMeaGraphItem.h"
#include "ZVMessageBox.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnailScrollArea.h"
#include "zvbadfiles.h"
#include "zvfileopens.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{
// Whether the picture @p image shows more than one flat colour.
bool drawn(const QImage& image)
{
    return ZVHostFixture::greySpread(image, image.rect()) > 30;
}
} // namespace

class tst_ZVHostOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void startUpWiresEveryPart();
    void sampleFolderShowsItsPictures();
    void threeTilesGiveThreeViews();
    void switchingViewsKeepsEveryImage();
    void strangeFilesNeverEndTheProgram();
    void openDecodesOnce_data();
    void openDecodesOnce();

private:
    ZVHostFixture m_host;
};

void tst_ZVHostOpen::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
}

void tst_ZVHostOpen::cleanup()
{
    ZVGetThumbnailList()->closeAllImage();
    ZVHostFixture::clearMessages();
}

void tst_ZVHostOpen::cleanupTestCase()
{
    m_host.stop();
    // Every model went with its view, and its temporary files with it.
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

void tst_ZVHostOpen::startUpWiresEveryPart()
{
    ZVHostWindow* window = m_host.window();
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));

    // The workspace's stack and the camera stack share the central widget; the images show.
    ZVHostCentralWidget* central = window->GetCentralWidget();
    QCOMPARE(window->centralWidget(), central);
    // No image yet: the page that says what to do.
    QCOMPARE(central->GetImageStack(), static_cast<QWidget*>(ZVImgGetImageStack()));
    QCOMPARE(central->currentWidget(), central->GetWelcomePage());
    QCOMPARE(central->GetCamStack()->parentWidget(), static_cast<QWidget*>(central));

    // The image panels of the workspace, in their dock, waiting for a view.
    QDockWidget* image = window->GetDock(QStringLiteral("dockImage"));
    QVERIFY(image);
    const QStringList imagePanels{"CTRL_PLUGIN_IMG_FLUORESCENCE", "CTRL_PLUGIN_IMG_HISTOGRAM", "CTRL_PLUGIN_IMG_SMOOTH"};
    for (const QString& name : imagePanels) {
        QWidget* panel = m_host.imagePanel(name);
        QVERIFY2(panel, qPrintable(name));
        QVERIFY2(image->isAncestorOf(panel), qPrintable(name));
        QVERIFY2(!panel->isEnabled(), qPrintable(name));
    }
    // The fluorescence composite hears the image channel; so does the host, for merge results.
    auto* fluorescence = dynamic_cast<ZVObserver*>(m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_FLUORESCENCE")));
    QVERIFY(ZVImgCore::s_ObserverList.contains(fluorescence));
    QVERIFY(ZVImgCore::s_ObserverList.contains(static_cast<ZVObserver*>(window)));
    QVERIFY(ZVImgCore::s_ObserverList.contains(static_cast<ZVObserver*>(ZVImgUIMgrEx::GetInstance())));

    // The twelve measurement panels: the three tables in the data dock, the others in the
    // measurement column, each on the measurement channel.
    const QStringList tables{"CTRL_PLUGIN_MEA_DATA_TABLE", "CTRL_PLUGIN_MEA_CALIBRATION_TABLE",
                             "CTRL_PLUGIN_MEA_MANUAL_COUNT_TABLE"};
    const QStringList column{"CTRL_PLUGIN_MEA_TOOL",          "CTRL_PLUGIN_CALIBRATION",     "CTRL_PLUGIN_MEA_LAYER",
                             "CTRL_PLUGIN_MEA_METRICS_FLOW",  "CTRL_PLUGIN_MEA_PROP_GRAPHICS",
                             "CTRL_PLUGIN_IMG_MANUAL_COUNT",  "CTRL_PLUGIN_MEA_PROP_SCALE", "CTRL_PLUGIN_MEA_PROP_RULER",
                             "CTRL_PLUGIN_MEA_PROP_GRID"};
    QDockWidget* data = window->GetDock(QStringLiteral("dockData"));
    QDockWidget* measure = window->GetDock(QStringLiteral("dockMeasure"));
    for (const QString& name : tables + column) {
        QWidget* panel = m_host.measurePanel(name);
        QVERIFY2(panel, qPrintable(name));
        QVERIFY2((tables.contains(name) ? data : measure)->isAncestorOf(panel), qPrintable(name));
        QVERIFY2(ZVMeaGraphItem::s_lstObserver.contains(dynamic_cast<ZVObserver*>(panel)), qPrintable(name));
        QVERIFY2(!panel->isEnabled(), qPrintable(name));
    }
    QCOMPARE(window->GetMeasurePlugins().size(), tables.size() + column.size());

    // The host's dye panel, and the browser with its Merge button hidden until a merge mode.
    QVERIFY(window->GetDock(QStringLiteral("dockDye"))->isAncestorOf(window->GetDyeUI()));
    QVERIFY(ZVDyeUI::dyeUIList.contains(window->GetDyeUI()));
    ZV_FIND_CHILD(merge, QPushButton, window->GetFileThumbnail(), "pushButtonMerge");
    QVERIFY(merge->isHidden());
    QVERIFY(window->GetDock(QStringLiteral("dockFolder"))->isAncestorOf(window->GetFileThumbnail()));
    QVERIFY(window->GetDock(QStringLiteral("dockOpened"))->isAncestorOf(ZVGetThumbnailList()));

    // The tool buttons named by the system show the host's icons.
    ZV_FIND_CHILD(favorites, QPushButton, window->GetFileThumbnail(), "pushButtonFavorites");
    QVERIFY(!favorites->icon().isNull());
    ZV_FIND_CHILD(small, QComboBox, window->GetFileThumbnail(), "comboBox");
    QVERIFY(!small->itemIcon(0).isNull());
}

void tst_ZVHostOpen::sampleFolderShowsItsPictures()
{
    QString why;
    const QStringList names = ZVHostSample::FileNames();
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), names.size(), &why), qPrintable(why));
    QCOMPARE(m_host.window()->GetFileThumbnail()->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text(),
             m_host.sampleFolder());
    QCOMPARE(m_host.grid()->GetThumbnailList().size(), names.size());
    for (const QString& name : names) {
        ZVThumbnail* tile = m_host.browserTile(name);
        QVERIFY2(tile, qPrintable(name));
        m_host.grid()->ensureWidgetVisible(tile);
        QTRY_VERIFY2(drawn(tile->grab().toImage()), qPrintable(name));
    }
}

void tst_ZVHostOpen::threeTilesGiveThreeViews()
{
    QString why;
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    const QStringList names{"stitch_tile_01.png", "edf_focus_02.png", "hdr_frame_03.png"};
    for (const QString& name : names)
        QVERIFY2(m_host.openView(name, &why), qPrintable(why));

    QCOMPARE(m_host.window()->GetImageFrames().size(), 3);
    QCOMPARE(ZVGetThumbnailList()->GetOpenedThumbnails().size(), 3);
    QCOMPARE(ZVGetThumbnailList()->GetImageThumbnails().size(), 3);
    QCOMPARE(m_host.window()->GetCentralWidget()->currentWidget(), static_cast<QWidget*>(ZVImgGetImageStack()));
    // The last opened is in front, active, and the panels work on it.
    const QString last = m_host.samplePath(names.last());
    QCOMPARE(m_host.window()->GetCurrentFrame(), m_host.frameOf(last));
    QCOMPARE(m_host.activeManager(), m_host.frameOf(last)->GetImageManager());
    QVERIFY(m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"))->isEnabled());
    QVERIFY(m_host.measurePanel(QStringLiteral("CTRL_PLUGIN_MEA_TOOL"))->isEnabled());
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::readImage(last), 0);
    // Each view draws its image.
    QVERIFY(drawn(m_host.window()->GetCurrentFrame()->grab().toImage()));
}

void tst_ZVHostOpen::switchingViewsKeepsEveryImage()
{
    QString why;
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    const QStringList names{"stitch_tile_02.png", "stitch_tile_03.png", "hdr_frame_01.png"};
    QMap<QString, cv::Mat> expected;
    for (const QString& name : names) {
        QVERIFY2(m_host.openView(name, &why), qPrintable(why));
        expected.insert(m_host.samplePath(name), ZVHostFixture::readImage(m_host.samplePath(name)));
    }

    // The first image turned, the second mirrored, each through the window's actions.
    const QString first = m_host.samplePath(names.at(0));
    const QString second = m_host.samplePath(names.at(1));
    QVERIFY(m_host.clickStripTile(first));
    QCOMPARE(m_host.activeManager(), m_host.frameOf(first)->GetImageManager());
    QVERIFY(m_host.trigger(QStringLiteral("actionRotate")));
    cv::rotate(expected[first], expected[first], cv::ROTATE_90_CLOCKWISE);
    ZV_COMPARE_MAT(m_host.activePixels(), expected[first], 0);
    QVERIFY(m_host.clickStripTile(second));
    QVERIFY(m_host.trigger(QStringLiteral("actionMirrorHorizontal")));
    cv::flip(expected[second], expected[second], 1);
    ZV_COMPARE_MAT(m_host.activePixels(), expected[second], 0);

    // Every switch parks the image left and brings back the one shown.
    const QStringList order{names.at(2), names.at(0), names.at(1), names.at(0), names.at(2), names.at(1)};
    for (const QString& name : order) {
        const QString path = m_host.samplePath(name);
        QVERIFY(m_host.clickStripTile(path));
        QCOMPARE(m_host.window()->GetCurrentFrame(), m_host.frameOf(path));
        QCOMPARE(m_host.activeManager(), m_host.frameOf(path)->GetImageManager());
        ZV_COMPARE_MAT(m_host.activePixels(), expected[path], 0);
        // The others wait in their temporary files.
        for (const QString& other : names) {
            const QString otherPath = m_host.samplePath(other);
            if (otherPath == path)
                continue;
            ZVImgCore* core = m_host.frameOf(otherPath)->GetImageManager()->m_pImgCore;
            ZV_COMPARE_MAT(core->GetMat(), expected[otherPath], 0);
        }
    }
    QVERIFY(!ZVHostFixture::tempImageFiles().isEmpty());
}

void tst_ZVHostOpen::strangeFilesNeverEndTheProgram()
{
    const QString folder = m_host.scratch(QStringLiteral("strange"));
    const QList<ZVBadFiles::File> corpus = ZVBadFiles::writeCorpus(folder);
    QVERIFY(!corpus.isEmpty());
    // Empty, mislabelled and unreadable entries join the damaged ones.
    ZVBadFiles::write(QDir(folder).filePath(QStringLiteral("empty.png")), QByteArray());
    ZVBadFiles::write(QDir(folder).filePath(QStringLiteral("text.jpg")), QByteArray("not a picture\n"));
    ZVBadFiles::write(QDir(folder).filePath(QStringLiteral("broken.avi")), QByteArray("RIFF\x10\0\0\0AVI LIST", 16));
    QDir(folder).mkdir(QStringLiteral("locked"));
    QFile::setPermissions(QDir(folder).filePath(QStringLiteral("locked")), QFileDevice::Permissions());
    const QString good = QDir(folder).filePath(QStringLiteral("zz_good.png"));
    QVERIFY(cv::imwrite(good.toStdString(), ZVTest::texture(60, 80, CV_8UC3, 7)));
    ZVBadFiles::releaseFifos(corpus);

    const int entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    QString why;
    QVERIFY2(m_host.openFolder(folder, entries, &why), qPrintable(why));

    // Every picture that cannot be read gets a tile and, when opened, the strip's message.
    for (ZVThumbnail* tile : m_host.grid()->GetThumbnailList()) {
        const QFileInfo info(tile->GetPath());
        if (!info.isFile() || info.fileName() == QLatin1String("zz_good.png") || info.suffix() == QLatin1String("avi"))
            continue;
        ZVHostFixture::clearMessages();
        m_host.grid()->ensureWidgetVisible(tile);
        QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY2(!m_host.stripTile(info.absoluteFilePath()), qPrintable(info.fileName()));
        // The strip tells why: a file it cannot read, or one too large for the memory, and names it.
        const QStringList told = ZVHostFixture::messages(ZVMessageBox::About);
        QCOMPARE(told.size(), 1);
        const QStringList lines = told.first().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 2
                     && (lines.first() == QLatin1String("Warning / Image open failed.")
                         || lines.first() == QLatin1String("Warning / Out of memory. Image open failed."))
                     && lines.last().startsWith(info.fileName()),
                 qPrintable(info.fileName() + QStringLiteral(": ") + told.first()));
    }
    // The program goes on: the good picture still opens.
    QVERIFY2(m_host.openView(QStringLiteral("zz_good.png"), &why), qPrintable(why));
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::readImage(good), 0);
    QFile::setPermissions(QDir(folder).filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                                 | QFileDevice::ExeOwner);
}

void tst_ZVHostOpen::openDecodesOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("fromFolder");
    const QList<QPair<int, const char*>> kinds = {{CV_8UC1, "grey"}, {CV_8UC3, "colour"}, {CV_16UC3, "16-bit colour"}};
    for (const auto& kind : kinds) {
        QTest::addRow("%s, folder double-click, later a click", kind.second) << kind.first << true;
        QTest::addRow("%s, Open Images and the command line", kind.second) << kind.first << false;
    }
}

// A large image opened in the window is read once through the reading gate, from the folder's
// tile (whose own picture was made before) or from Open Images, until its view shows with the
// image panels refreshed: the view's working image and backup are that decode.
void tst_ZVHostOpen::openDecodesOnce()
{
    QFETCH(int, type);
    QFETCH(bool, fromFolder);
    const QString folder = m_host.scratch(QStringLiteral("once%1%2").arg(type).arg(fromFolder));
    const QString path = QDir(folder).filePath(QStringLiteral("large.png"));
    const double scale = CV_MAT_DEPTH(type) == CV_16U ? 257.0 : 1.0;
    cv::Mat pixels(2048, 2048, type, cv::Scalar::all(60 * scale));
    pixels(cv::Rect(300, 100, 500, 80)).setTo(cv::Scalar(200, 30, 120) * scale);
    QVERIFY(cv::imwrite(path.toStdString(), pixels));
    ZVFileOpens opens(path);
    QVERIFY(opens.isValid());

    if (fromFolder) {
        QString why;
        QVERIFY2(m_host.openFolder(folder, 1, &why), qPrintable(why));
        // The folder's own picture of the file is made first, aside.
        int tileReads = 0;
        QTRY_VERIFY_WITH_TIMEOUT((tileReads += opens.take()) > 0, 60000);
        QTest::qWait(200);
        opens.take();
        ZVThumbnail* tile = m_host.browserTile(QStringLiteral("large.png"));
        QVERIFY(tile);
        QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(m_host.stripTile(path));
        QTest::qWait(50);
        QVERIFY(m_host.clickStripTile(path));
    } else {
        QCOMPARE(m_host.window()->OpenImages({path}), 1);
    }
    QVERIFY(m_host.frameOf(path));
    ZV_COMPARE_MAT(m_host.activePixels(), pixels, 0);
    QCOMPARE(ZVImgCore::s_bakImg.data, ZVImgCore::s_curImg.data);
    QCOMPARE(opens.take(), 1);
}

ZV_TEST_MAIN(tst_ZVHostOpen)
#include "tst_zvhost_open.moc"
