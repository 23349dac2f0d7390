/*
 * Tests the per-image manager on its own, with no window. The cases cover saving to several
 * targets, building the measured image from a measurement scene, moving count points as the image
 * turns and mirrors, and the checked flag shared by all live managers. init() and cleanup() reset
 * the picture-model fixture around each test and give every test a fresh temporary folder, where
 * loadedManager() writes its source file.
 */
#include "CZVGraphicsScene.h"
#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVMeaPluginsMgr.h"
#include "zvpicmodelfixture.h"
#include "zvtest.h"

#include <QDir>
#include <QGraphicsView>
#include <QPainter>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include <memory>

class tst_ZVImgMgr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveImage_data();
    void saveImage();
    void measuredImage();
    void countPointsFollowTurnsAndMirrors();
    void allImagesChecked();

private:
    std::unique_ptr<ZVImgMgr> loadedManager(const cv::Mat& pixels);

    std::unique_ptr<QTemporaryDir> m_dir;
    ZVPicModelFixture m_picmodel;
};

void tst_ZVImgMgr::init()
{
    // The fixture is reset on both sides of each test, so the next test does not start from what a
    // failed one left behind.
    QVERIFY(m_picmodel.reset());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ZVImgMgr::cleanup()
{
    m_dir.reset();
    QVERIFY(m_picmodel.reset());
}

// A manager whose model was opened from a file and loaded into the working pair, and edited.
std::unique_ptr<ZVImgMgr> tst_ZVImgMgr::loadedManager(const cv::Mat& pixels)
{
    // The source is always a.tif in the test's folder, which is why the "over its own file" row
    // saves onto the same path.
    const QString path = m_dir->filePath(QStringLiteral("a.tif"));
    cv::imwrite(path.toStdString(), pixels);
    auto* core = new ZVImgCore();
    cv::Mat shown = pixels;
    core->SetImage(path, ZVImageConvert::ConvertCvToQImage(shown, nullptr, nullptr), nullptr);
    auto mgr = std::make_unique<ZVImgMgr>(core);
    // If the model cannot load its file, null is returned and the caller's QVERIFY(mgr) stops the
    // test.
    if (!core->BeforeDealing())
        return nullptr;
    // Marked modified so that saveImage() can see a successful save clear the flag.
    core->m_bModified = true;
    return mgr;
}

void tst_ZVImgMgr::saveImage_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("written");
    QTest::newRow("png") << QStringLiteral("saved.png") << true;
    QTest::newRow("bmp") << QStringLiteral("saved.bmp") << true;
    QTest::newRow("over its own file") << QStringLiteral("a.tif") << true;
    // The unknown extension and the folder "none", which is never created, are the two rows that
    // must fail.
    QTest::newRow("unknown format") << QStringLiteral("saved.xyz") << false;
    QTest::newRow("missing folder") << QStringLiteral("none/saved.png") << false;
}

void tst_ZVImgMgr::saveImage()
{
    QFETCH(QString, target);
    QFETCH(bool, written);
    const cv::Mat pixels = ZVTest::texture(24, 32, CV_8UC3, 3);
    auto mgr = loadedManager(pixels);
    QVERIFY(mgr);
    const QString own = mgr->GetImgCore()->m_strFilePath;

    const QString path = m_dir->filePath(target);
    QCOMPARE(mgr->SaveImage(path), written);
    // On success the flag clears and the manager adopts the new path; on failure the flag stays
    // set and the path stays a.tif.
    QCOMPARE(mgr->GetImgCore()->m_bModified, !written);
    QCOMPARE(mgr->GetImgCore()->m_strFilePath, written ? path : own);
    QCOMPARE(QFileInfo(path).isFile(), written);
    if (written)
        ZV_COMPARE_MAT(cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED), pixels, 0);

    ZVImgMgr empty;
    // A manager with a bare model, which holds no image, cannot save.
    QVERIFY(!empty.SaveImage(m_dir->filePath(QStringLiteral("empty.png"))));
}

void tst_ZVImgMgr::measuredImage()
{
    QImage display(40, 30, QImage::Format_RGB888);
    display.fill(QColor(10, 20, 30));
    // The view, and with it the scene, outlives the manager, as in an image view frame.
    QGraphicsView view;
    auto* core = new ZVImgCore();
    core->SetImage(QString(), new QImage(display), nullptr);
    ZVImgMgr mgr(core);

    // Without a measurement scene: the display image itself, not a copy.
    QCOMPARE(mgr.GetMeasuredImage().cacheKey(), core->m_pImage->cacheKey());

    auto* scene = new CZVGraphicsScene(QRectF(0, 0, 40, 30), &view);
    QVERIFY(mgr.CreateMeaPluginsMgr(scene));
    // The red rectangle covers x 5 to 14 and y 6 to 13, so (8, 9) must be red and (30, 20) keep
    // the fill colour.
    scene->addRect(QRectF(5, 6, 10, 8), QPen(Qt::NoPen), QBrush(Qt::red));
    const QImage measured = mgr.GetMeasuredImage();
    QCOMPARE(measured.size(), display.size());
    QCOMPARE(measured.pixelColor(8, 9), QColor(Qt::red));
    QCOMPARE(measured.pixelColor(30, 20), QColor(10, 20, 30));
    // The display image stays unchanged, so the measured image is drawn on a separate image.
    QCOMPARE(core->m_pImage->pixelColor(8, 9), QColor(10, 20, 30));

    // Drawn onto another device: the scene lands in the target rectangle.
    QImage canvas(60, 30, QImage::Format_BGR888);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // The target starts at x 20, so scene point (8, 9) lands at (28, 9) and the canvas's left
        // 20 columns stay black.
        mgr.DrawMeasurement(&painter, QRectF(20, 0, 40, 30));
    }
    QCOMPARE(canvas.pixelColor(28, 9), QColor(Qt::red));
    QCOMPARE(canvas.pixelColor(8, 9), QColor(Qt::black));
}

// Count points mark things on the image: they turn and mirror with it (30 rows, 40 columns).
void tst_ZVImgMgr::countPointsFollowTurnsAndMirrors()
{
    // The view, and with it the scene, outlives the manager, as in an image view frame.
    QGraphicsView view;
    auto mgr = loadedManager(ZVTest::texture(30, 40, CV_8UC3, 5));
    QVERIFY(mgr);
    auto* scene = new CZVGraphicsScene(QRectF(0, 0, 40, 30), &view);
    QVERIFY(mgr->CreateMeaPluginsMgr(scene));
    ZVMeaClassCntMgr* counting = mgr->GetMeaPluginsMgr()->GetClassCntMgr();
    counting->NewClassType();
    counting->AddPoint(QPointF(5.5, 2.5));
    auto point = [counting]() { return counting->m_lstClass.at(0).vecPoints.value(0); };

    // Code 0 turns a quarter clockwise: 40 x 30 becomes 30 wide and 40 tall, and (x, y) maps to
    // (30 - y, x), so (5.5, 2.5) becomes (27.5, 5.5).
    mgr->RotateImage(0);
    QCOMPARE(mgr->GetImageSize(), QSize(30, 40));
    QCOMPARE(point(), QPointF(27.5, 5.5));
    // Code 1 mirrors left to right across the new width 30: x 27.5 becomes 2.5.
    mgr->RotateImage(1);
    QCOMPARE(point(), QPointF(2.5, 5.5));
    // Code 2 mirrors top to bottom across the height 40: y 5.5 becomes 34.5.
    mgr->RotateImage(2);
    QCOMPARE(point(), QPointF(2.5, 34.5));
    // Code 7 leaves the point where it was.
    mgr->RotateImage(7);
    QCOMPARE(point(), QPointF(2.5, 34.5));
    // Turning and mirroring move the point but never add or drop one.
    QCOMPARE(counting->GetTotalCount(), 1);
}

void tst_ZVImgMgr::allImagesChecked()
{
    auto first = std::make_unique<ZVImgMgr>(new ZVImgCore());
    auto second = std::make_unique<ZVImgMgr>(new ZVImgCore());
    auto third = std::make_unique<ZVImgMgr>(new ZVImgCore());
    // Managers are listed in creation order.
    QCOMPARE(ZVImgMgr::LiveManagers(), (QList<ZVImgMgr*>{first.get(), second.get(), third.get()}));
    second.reset();
    // A destroyed manager leaves the list at once, and the others keep their order.
    QCOMPARE(ZVImgMgr::LiveManagers(), (QList<ZVImgMgr*>{first.get(), third.get()}));

    // A call on any live manager sets the flag on every live manager, itself included.
    third->SetAllImageChecked(true);
    QVERIFY(first->m_bChecked && third->m_bChecked);
    first->SetAllImageChecked(false);
    QVERIFY(!first->m_bChecked && !third->m_bChecked);
}

ZV_TEST_MAIN(tst_ZVImgMgr)
#include "tst_zvimgmgr.moc"
