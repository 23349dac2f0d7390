/*
 * Tests merging from the folder browser: a Merge menu action picks the mode, tiles are selected,
 * and the Merge button starts the merge. mergeSelection first runs ZVImageStitching or
 * ZVMultiImageProcess directly on the same files to get the expected picture. It then merges
 * through the UI, waits for sglMergeFinished, and compares the progress notices, the single new
 * view and its pixels. init clears the message log and cleanup closes all views and clears the
 * selection, so every test starts with no views, no selection and no messages. The host and the
 * sample folder are opened once in initTestCase.
 */
#include "ZVFileThumbnail.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImageStitching.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVMultiImageProcess.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnailScrollArea.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QPushButton>

#include <opencv2/imgproc.hpp>

// Merging from the folder browser: the merge mode from the Merge menu, a selection of tiles,
// the Merge button, the progress notices and the result as a new view.
class tst_ZVHostMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void mergeModeShowsTheButton();
    void mergeSelection_data();
    void mergeSelection();
    void fewerThanTwoImages_data();
    void fewerThanTwoImages();
    void tilesLeftOutAreNamed_data();
    void tilesLeftOutAreNamed();

private:
    QPushButton* mergeButton() const;

    ZVHostFixture m_host;
};

void tst_ZVHostMerge::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
}

void tst_ZVHostMerge::init()
{
    ZVHostFixture::clearMessages();
}

void tst_ZVHostMerge::cleanup()
{
    ZVGetThumbnailList()->closeAllImage();
    m_host.grid()->slotDeselectAll();
}

void tst_ZVHostMerge::cleanupTestCase()
{
    m_host.stop();
}

QPushButton* tst_ZVHostMerge::mergeButton() const
{
    return m_host.window()->GetFileThumbnail()->findChild<QPushButton*>(QStringLiteral("pushButtonMerge"));
}

void tst_ZVHostMerge::mergeModeShowsTheButton()
{
    QPushButton* merge = mergeButton();
    QVERIFY(merge);
    QDockWidget* folder = m_host.window()->GetDock(QStringLiteral("dockFolder"));
    // The folder dock is hidden first, so seeing it visible afterwards shows that the merge action
    // itself brought it back.
    folder->hide();
    QVERIFY(m_host.trigger(QStringLiteral("actionMergeEDF")));
    QCOMPARE(ZVImgUIMgrEx::GetInstance()->GetMergeMode(), 15);
    QVERIFY(!merge->isHidden());
    // The workspace asks the host to show its folder browser.
    QVERIFY(folder->isVisible());
    QVERIFY(m_host.window()->GetAction(QStringLiteral("actionMergeEDF"))->isChecked());
    QVERIFY(m_host.trigger(QStringLiteral("actionMergeOff")));
    QCOMPARE(ZVImgUIMgrEx::GetInstance()->GetMergeMode(), 17);
    QVERIFY(merge->isHidden());
}

void tst_ZVHostMerge::mergeSelection_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("progress");
    QTest::newRow("stitching the tiles") << "actionMergeStitching" << "tile" << "Image Stitching ";
    QTest::newRow("EDF of the focus series") << "actionMergeEDF" << "focus" << "EDF ";
    QTest::newRow("HDR of the frame series") << "actionMergeHDR" << "frame" << "HDR ";
}

void tst_ZVHostMerge::mergeSelection()
{
    QFETCH(QString, action);
    QFETCH(QString, series);
    QFETCH(QString, progress);
    const QStringList names = ZVHostSample::SeriesNames(series);
    QList<QString> paths;
    for (const QString& name : names)
        paths << m_host.samplePath(name);

    // What the composition workers make of the same files, run here.
    cv::Mat expected;
    if (series == QLatin1String("tile")) {
        ZVImageStitching worker;
        worker.m_listImagePath = paths;
        worker.slotStartStitching();
        // A clone keeps the pixels after the worker goes out of scope.
        expected = worker.m_matResult.clone();
    } else {
        ZVMultiImageProcess worker;
        worker.m_listImagePath = paths;
        // "focus" runs EDF; any other series here, that is "frame", runs HDR.
        series == QLatin1String("focus") ? worker.slotStartEDF() : worker.slotStartHDR();
        expected = worker.m_matResult.clone();
    }
    QVERIFY(!expected.empty());

    QVERIFY(m_host.trigger(action));
    QVERIFY(m_host.selectTiles(names));
    QPushButton* merge = mergeButton();
    // The button shows only in a merge mode, as mergeModeShowsTheButton checks.
    QVERIFY(merge->isVisible() && merge->isEnabled());
    QSignalSpy finished(ZVImgUIMgrEx::GetInstance(), SIGNAL(sglMergeFinished()));
    QVERIFY(finished.isValid());
    QTest::mouseClick(merge, Qt::LeftButton);
    // The button is disabled while a merge runs and enabled again once it finishes, within the
    // two-minute wait.
    QVERIFY(!merge->isEnabled());
    QVERIFY(finished.wait(120000));
    QVERIFY(merge->isEnabled());

    // The progress, one notice per image, then the result in front as a new view.
    QStringList texts;
    // One notice is expected per image, numbered from 1, so a series of three under EDF gives "EDF
    // 1/3", "EDF 2/3" and "EDF 3/3".
    for (int k = 1; k <= names.size(); ++k)
        texts << progress + QStringLiteral("%1/%2").arg(k).arg(names.size());
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Fade), texts);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList());
    // Because cleanup closed every view, the merge result must be the only frame and the only
    // opened thumbnail.
    QCOMPARE(m_host.window()->GetImageFrames().size(), 1);
    QCOMPARE(ZVGetThumbnailList()->GetOpenedThumbnails().size(), 1);
    ZVImgMgr* result = m_host.activeManager();
    QVERIFY(result);
    QCOMPARE(result, m_host.window()->GetCurrentFrame()->GetImageManager());
    ZV_COMPARE_MAT(m_host.activePixels(), expected, 0);
    // The view's first load took the result's pixels, shared by the working image and the
    // backup, without reading back the pair written for them (which gives two buffers).
    QCOMPARE(result->GetImgCore()->m_nTempState, 1);
    // Equal data pointers mean the working image and the backup share one buffer.
    QCOMPARE(ZVImgCore::s_curImg.data, ZVImgCore::s_bakImg.data);
    if (series == QLatin1String("tile")) {
        // The six tiles, cut from one scene, give that scene back.
        ZV_COMPARE_MAT(expected, ZVHostSample::Scene(), 0);
    }
    QVERIFY(!ZVImgUIMgrEx::GetInstance()->IsMerging());
}

void tst_ZVHostMerge::fewerThanTwoImages_data()
{
    QTest::addColumn<QStringList>("names");
    // Both rows stay below the two images the merge requires.
    QTest::newRow("one tile") << QStringList{"stitch_tile_01.png"};
    QTest::newRow("nothing selected") << QStringList();
}

void tst_ZVHostMerge::fewerThanTwoImages()
{
    QFETCH(QStringList, names);
    QVERIFY(m_host.trigger(QStringLiteral("actionMergeStitching")));
    QVERIFY(m_host.selectTiles(names));
    QPushButton* merge = mergeButton();
    QTest::mouseClick(merge, Qt::LeftButton);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About),
             QStringList{QStringLiteral("Warning / Please Choose Two Or More Than Two Images.")});
    // The merge never started, so the button was not disabled and no view was opened.
    QVERIFY(merge->isEnabled());
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
    QVERIFY(!ZVImgUIMgrEx::GetInstance()->IsMerging());
}

void tst_ZVHostMerge::tilesLeftOutAreNamed_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("result");
    // Tile 3 lies two tiles to the right of tile 1: they share nothing.
    QTest::newRow("a tile that does not overlap the one before it")
        << QStringList{"stitch_tile_01.png", "stitch_tile_03.png", "stitch_tile_02.png", "stitch_tile_05.png",
                       "stitch_tile_04.png", "stitch_tile_06.png"}
        << true;
    // With only two tiles that share nothing, everything after the first is left out and no result
    // is made.
    QTest::newRow("nothing joins the first tile") << QStringList{"stitch_tile_01.png", "stitch_tile_03.png"} << false;
}

void tst_ZVHostMerge::tilesLeftOutAreNamed()
{
    QFETCH(QStringList, names);
    QFETCH(bool, result);
    QList<QString> paths;
    for (const QString& name : names)
        paths << m_host.samplePath(name);
    // What the worker makes of the same selection, run here.
    ZVImageStitching worker;
    worker.m_listImagePath = paths;
    worker.slotStartStitching();
    const ZVMergeSkipList skipped = worker.GetSkippedImages();
    QVERIFY(!skipped.isEmpty());
    // The skip count equals all tiles but the first exactly when no result is expected: 2 tiles
    // and 1 skipped in the second row, and fewer than 5 skipped out of 6 in the first.
    QCOMPARE(skipped.size() == names.size() - 1, !result);

    QVERIFY(m_host.trigger(QStringLiteral("actionMergeStitching")));
    QVERIFY(m_host.selectTiles(names));
    QSignalSpy finished(ZVImgUIMgrEx::GetInstance(), SIGNAL(sglMergeFinished()));
    QVERIFY(finished.isValid());
    QTest::mouseClick(mergeButton(), Qt::LeftButton);
    QVERIFY(finished.wait(120000));

    // One message names every tile left out; a panorama of the first tile alone is no result.
    const QStringList about = ZVHostFixture::messages(ZVMessageBox::About);
    QCOMPARE(about.size(), 1);
    QVERIFY2(about.first().startsWith(result ? QStringLiteral("Warning / The merge left out")
                                             : QStringLiteral("Warning / Image merge failed")),
             qPrintable(about.first()));
    // Each skipped tile must appear in the one message as its file name followed by ": no
    // overlap".
    for (const ZVMergeSkip& skip : skipped)
        QVERIFY2(about.first().contains(QFileInfo(skip.path).fileName() + QStringLiteral(": no overlap")),
                 qPrintable(about.first()));
    // Only a merge that kept more than the first tile opens a view, and its pixels must match the
    // worker's own result.
    QCOMPARE(m_host.window()->GetImageFrames().size(), result ? 1 : 0);
    if (result)
        ZV_COMPARE_MAT(m_host.activePixels(), worker.m_matResult, 0);
}

ZV_TEST_MAIN(tst_ZVHostMerge)
#include "tst_zvhost_merge.moc"
