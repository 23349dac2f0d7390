/*
 * Writes textured PNG images of seeded random sizes, opens them all, then clicks a random image's
 * strip tile many times and after each click rolls for an adjustment made through the host,
 * applying the same change with OpenCV to that image's Mat in m_mapExpected. The pixels of the
 * active view are compared with that Mat as the steps go and once more for every image at the end.
 * The fixture is started once before the test and stopped once after it, so all images share one
 * host window.
 */
#include "ZVHostWindow.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace
{
// Reads an integer from the environment; an unset, non-numeric, zero or negative value gives the
// fallback, so "0" or "abc" both yield 6 for the image count.
int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
} // namespace

// Many images, many switches: generated images opened as views, the active view switched at
// random with adjustments in between (smoothing applied or cancelled, turns, mirrors), every
// image checked against what its adjustments should have made of it, then all closed. Its
// sizes come from the environment's ZVHOST_STRESS_IMAGES and ZVHOST_STRESS_SWITCHES, 6 and 60
// when unset (the long run by hand takes 30 and 500).
class tst_ZVHostStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void switchAdjustAndClose();

private:
    void smoothMedian(bool apply);
    bool verify(const QString& path, QString* why);

    ZVHostFixture m_host;
    QStringList m_lstPaths;
    QMap<QString, cv::Mat> m_mapExpected;
};

void tst_ZVHostStress::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
}

void tst_ZVHostStress::cleanupTestCase()
{
    m_host.stop();
}

// Drives the smoothing panel through one full preview: apply or cancel, as asked.
void tst_ZVHostStress::smoothMedian(bool apply)
{
    QWidget* panel = m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"));
    auto* start = panel->findChild<QCheckBox*>(QStringLiteral("checkBox"));
    auto* method = panel->findChild<QComboBox*>(QStringLiteral("comboBox"));
    auto* ok = panel->findChild<QPushButton*>(QStringLiteral("pushButtonApply"));
    auto* cancel = panel->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
    QVERIFY(start && method && ok && cancel);
    // A smoothing preview still ticked is cancelled first, so the tick below starts a new preview
    // instead of ending one.
    if (start->isChecked())
        QTest::mouseClick(cancel, Qt::LeftButton);
    // Index 2 is the method whose result the switch loop models with a median blur of size 5.
    method->setCurrentIndex(2);
    QTest::mouseClick(start, Qt::LeftButton);
    QTest::mouseClick(apply ? ok : cancel, Qt::LeftButton);
}

// The active view must match the expected Mat exactly (tolerance 0); on a mismatch the reason is
// prefixed with the file name, e.g. "image_03.png: ...".
bool tst_ZVHostStress::verify(const QString& path, QString* why)
{
    if (!ZVTest::compareMats(m_host.activePixels(), m_mapExpected.value(path), 0, why)) {
        *why = QFileInfo(path).fileName() + QStringLiteral(": ") + *why;
        return false;
    }
    return true;
}

void tst_ZVHostStress::switchAdjustAndClose()
{
    const int images = setting("ZVHOST_STRESS_IMAGES", 6);
    const int switches = setting("ZVHOST_STRESS_SWITCHES", 60);
    const QString folder = m_host.scratch(QStringLiteral("stress"));
    // A fixed seed makes the image sizes, the tiles clicked and the adjustments rolled the same on
    // every run, so a failing step can be replayed.
    std::mt19937 random(20240611);
    for (int i = 0; i < images; ++i) {
        // Widths are 160 plus 0 to 4 steps of 48 (160 to 352), heights 120 plus 0 to 3 steps of 36
        // (120 to 228), so images differ in size and a turn changes their shape.
        const int cols = 160 + int(random() % 5) * 48;
        const int rows = 120 + int(random() % 4) * 36;
        const QString path = QDir(folder).filePath(QStringLiteral("image_%1.png").arg(i, 2, 10, QLatin1Char('0')));
        // Seed 100 + i gives each image its own texture, so a view showing the wrong image fails
        // the comparison.
        const cv::Mat image = ZVTest::texture(rows, cols, CV_8UC3, unsigned(100 + i));
        QVERIFY(cv::imwrite(path.toStdString(), image));
        m_lstPaths << path;
        m_mapExpected.insert(path, image);
    }
    QCOMPARE(m_host.window()->OpenImages(m_lstPaths), images);
    QCOMPARE(m_host.window()->GetImageFrames().size(), images);

    QString why;
    for (int step = 0; step < switches; ++step) {
        const QString path = m_lstPaths.at(int(random() % unsigned(images)));
        QVERIFY(m_host.clickStripTile(path));
        QCOMPARE(m_host.activeManager(), m_host.frameOf(path)->GetImageManager());
        // A reference into the map, so each adjustment stacks on the ones already made to this
        // image.
        cv::Mat& expected = m_mapExpected[path];
        // Of 20 outcomes: 0 to 4 apply smoothing, 5 and 6 cancel it, 7 to 9 turn, 10 and 11
        // mirror, 12 to 19 do nothing.
        const unsigned roll = random() % 20;
        if (roll < 5) {
            smoothMedian(true);
            // The clone is the source because OpenCV writes into the same Mat it would otherwise
            // read.
            cv::medianBlur(expected.clone(), expected, 5);
        } else if (roll < 7) {
            // A cancelled smoothing leaves the image as it was, so the expected Mat is not
            // touched.
            smoothMedian(false);
        } else if (roll < 10) {
            QVERIFY(m_host.trigger(QStringLiteral("actionRotate")));
            cv::rotate(expected.clone(), expected, cv::ROTATE_90_CLOCKWISE);
        } else if (roll < 12) {
            QVERIFY(m_host.trigger(QStringLiteral("actionMirrorHorizontal")));
            // Flip code 1 mirrors around the vertical axis, left to right.
            cv::flip(expected.clone(), expected, 1);
        }
        // Checked at steps 0, 10, 20 and so on, so the image compared is the one just clicked.
        if (step % 10 == 0)
            QVERIFY2(verify(path, &why), qPrintable(QStringLiteral("step %1, %2").arg(step).arg(why)));
    }

    // Every image, shown once more, holds what its adjustments made of it.
    for (const QString& path : qAsConst(m_lstPaths)) {
        QVERIFY(m_host.clickStripTile(path));
        QVERIFY2(verify(path, &why), qPrintable(why));
    }
    QCOMPARE(m_host.window()->GetImageFrames().size(), images);

    // Closing them all leaves no temporary image behind.
    ZVGetThumbnailList()->closeAllImage();
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

ZV_TEST_MAIN(tst_ZVHostStress)
#include "tst_zvhost_stress.moc"
