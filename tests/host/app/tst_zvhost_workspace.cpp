/*
 * Drives a running host window through the shared fixture m_host to check how the workspace
 * behaves when a user resizes it, opens folders, saves or writes files, converts images and
 * answers questions. initTestCase starts the host and opens the sample folder. Tests that switch
 * to another folder open the sample folder again before they end, either directly or through a
 * scope guard. cleanup closes every opened image and clears the recorded messages after each test,
 * so view counts and message lists start fresh. Several tests swap the static save-file-name hook
 * of ZVImgStackedWidget for a lambda so that no real file dialog appears.
 */
#include "ZVFileThumbnail.h"
#include "ZVGlobalClass.h"
#include "ZVMessageBox.h"
#include "ZVHostSample.h"
#include "ZVHostDyeUI.h"
#include "ZVHostWindow.h"
#include "ZVImageControl.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailScrollArea.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QLabel>
#include <QMenu>
#include <QDockWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Returns the colour at the centre of the picture that the browser's tile @p tile shows; none
// while it waits for its picture, or without a tile.
QColor pictureCentre(const ZVThumbnail* tile)
{
    // qobject_cast gives null when the tile's picture widget is not a ZVImageControl, and a null
    // tile short-circuits, so both cases fall through to the empty QColor below.
    const auto* control = tile ? qobject_cast<const ZVImageControl*>(tile->GetPictureWidget()) : nullptr;
    if (!control || tile->IsPictureWaiting())
        return QColor();
    const QImage picture = control->GetPixmap().toImage();
    // Samples the middle pixel, for example (32, 24) for a 64x48 picture. The tests write
    // single-colour files, so the exact pixel does not matter even if the tile's pixmap is scaled.
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}
} // namespace

// The workspace as a user arranges it: docks that keep their shape when the window is made
// small and large again.
class tst_ZVHostWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void docksComeBackWhenTheWindowGrows();
    void panelsAreListedByTheirTitles();
    void colourModeMenuMarksTheImagesMode();
    void typedFolderOpensAndSavedFilesJoinTheGrid();
    void fileSavedOverShowsItsNewPicture();
    void cameraFilesShowAsTheyAreWritten();
    // Qt Test pairs each *_data function with the test of the same name and runs the test once per
    // row.
    void stripHighlightsTheShownView_data();
    void stripHighlightsTheShownView();
    void cancelledQuestionKeepsTheView_data();
    void cancelledQuestionKeepsTheView();

private:
    // One fixture serves every test function, so the window, the open folder and the opened views
    // carry over from one test to the next unless cleanup or the test itself resets them.
    ZVHostFixture m_host;
};

void tst_ZVHostWorkspace::initTestCase()
{
    QString why;
    // The fixture writes its failure reason into why, and QVERIFY2 prints it when start or
    // openFolder returns false.
    QVERIFY2(m_host.start(&why), qPrintable(why));
    // The number of sample files is passed along with the folder as the tile count to expect.
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
}

void tst_ZVHostWorkspace::cleanup()
{
    // Closing every image keeps one test's views out of the next test's counts of frames and
    // thumbnails.
    ZVGetThumbnailList()->closeAllImage();
    // The recorded message-box texts are cleared so that messages() in the next test only sees
    // that test's boxes.
    ZVHostFixture::clearMessages();
}

void tst_ZVHostWorkspace::cleanupTestCase()
{
    m_host.stop();
}

void tst_ZVHostWorkspace::docksComeBackWhenTheWindowGrows()
{
    ZVHostWindow* window = m_host.window();
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_01.png"), &why), qPrintable(why));
    const QSize full = window->size();
    const QStringList names{"dockFolder", "dockOpened", "dockMeasure", "dockData"};
    // Snapshots the four docks' sizes keyed by object name. Two snapshots compare equal only when
    // every dock has exactly the same width and height.
    const auto sizes = [window, &names]() {
        QMap<QString, QSize> map;
        for (const QString& name : names)
            map.insert(name, window->GetDock(name)->size());
        return map;
    };
    // A short wait lets the layout settle after openView before the reference sizes are taken.
    QTest::qWait(50);
    const QMap<QString, QSize> before = sizes();
    m_host.render(QStringLiteral("docks_before"), window->grab().toImage());

    // The smallest window squeezes the docks, and growing it again gives them back their sizes.
    window->resize(window->minimumSizeHint());
    // QTRY_VERIFY polls until the layout has reacted to the resize, because the shrink is not
    // applied synchronously.
    QTRY_VERIFY(window->GetDock(QStringLiteral("dockFolder"))->width() < before.value(QStringLiteral("dockFolder")).width());
    m_host.render(QStringLiteral("docks_small"), window->grab().toImage());
    window->resize(full);
    // Every dock must regain its exact size, not only the folder dock that was checked while
    // small.
    QTRY_COMPARE(sizes(), before);
    m_host.render(QStringLiteral("docks_after"), window->grab().toImage());
    // The folder's path field shows the folder's own name again.
    ZV_FIND_CHILD(path, QLineEdit, window->GetFileThumbnail(), "lineEdit");
    // The minimum width goes through ZVGlobalClass::GetDpiTransfer, as do the drag distances
    // below.
    QVERIFY(path->width() >= ZVGlobalClass::GetDpiTransfer(120));

    // A separator moved by the user sets the size the dock comes back to.
    QDockWidget* folder = window->GetDock(QStringLiteral("dockFolder"));
    // geometry().right() is left + width - 1, so right() + 1 is the first column past the folder
    // dock, where the separator to its right is looked for.
    const int x = folder->geometry().right() + 1;
    const QPoint from(x, folder->geometry().center().y());
    const QPoint to = from + QPoint(ZVGlobalClass::GetDpiTransfer(60), 0);
    // childAt returns the deepest widget under that point; if nothing is there the test stops at
    // the next check.
    QWidget* separator = window->childAt(from);
    QVERIFY(separator);
    // Points are kept in window coordinates and mapped into the separator's coordinates for each
    // event.
    QTest::mousePress(separator, Qt::LeftButton, Qt::NoModifier, separator->mapFrom(window, from));
    // A move with the button held, as a drag sends it.
    QMouseEvent drag(QEvent::MouseMove, separator->mapFrom(window, to), window->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(separator, &drag);
    QTest::qWait(50);
    QTest::mouseRelease(separator, Qt::LeftButton, Qt::NoModifier, separator->mapFrom(window, to));
    // The dock was dragged 60 scaled pixels, and it must end more than 30 past its original width,
    // which tolerates layout rounding and constraints.
    QTRY_VERIFY(folder->width() > before.value(QStringLiteral("dockFolder")).width() + ZVGlobalClass::GetDpiTransfer(30));
    QTest::qWait(50);
    // The sizes after the drag become the new reference; the shrink and regrow below must restore
    // these, not the first snapshot.
    const QMap<QString, QSize> chosen = sizes();
    window->resize(window->minimumSizeHint());
    QTRY_VERIFY(folder->width() < chosen.value(QStringLiteral("dockFolder")).width());
    window->resize(full);
    QTRY_COMPARE(sizes(), chosen);
}

void tst_ZVHostWorkspace::panelsAreListedByTheirTitles()
{
    QStringList headings;
    QStringList titles;
    // The handler runs when the panels dialog is shown modally. It reads the dialog before closing
    // it.
    ZVTest::onNextModal([this, &headings, &titles](QWidget* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("labelPanelConfig")))
            headings << label->text();
        for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
            titles << box->text();
        m_host.render(QStringLiteral("panels"), dialog->grab().toImage());
        // The reject is queued, so it runs from the dialog's own event loop after the handler
        // returns rather than inside it.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QVERIFY(m_host.trigger(QStringLiteral("actionPanels")));
    // Zero pending actions shows that the dialog really appeared and the handler ran.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    // One list per kind of panel under a heading of its own; every panel once, by the title a
    // user knows.
    QCOMPARE(headings, QStringList({QStringLiteral("Image Panels"), QStringLiteral("Measurement Panels")}));
    QVERIFY(titles.contains(QStringLiteral("Histogram")));
    QVERIFY(titles.contains(QStringLiteral("Calibration")));
    QVERIFY(titles.contains(QStringLiteral("Measurements")));
    // Three fixed panels plus one checkbox for each measurement plugin; a missing or extra
    // checkbox changes the count.
    QCOMPARE(titles.size(), 3 + m_host.window()->GetMeasurePlugins().size());
    // Building a set drops repeated titles, so equal sizes mean that no title appears twice.
    QCOMPARE(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
    for (const QString& title : qAsConst(titles))
        QVERIFY2(!title.startsWith(QLatin1String("CTRL_")) && !title.startsWith(QLatin1String("ZV")), qPrintable(title));
}

void tst_ZVHostWorkspace::colourModeMenuMarksTheImagesMode()
{
    ZVHostWindow* window = m_host.window();
    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuColorMode"));
    QVERIFY(menu);
    const auto marked = [menu]() {
        // The test relies on the menu's aboutToShow handler to refresh the check marks, so it
        // emits the signal instead of opening the popup.
        emit menu->aboutToShow();
        QStringList names;
        for (QAction* action : menu->actions()) {
            if (action->isChecked())
                names << action->objectName();
        }
        return names;
    };
    // Without an image nothing is marked.
    QCOMPARE(marked(), QStringList());
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("edf_focus_01.png"), &why), qPrintable(why));
    // The sample is an 8-bit colour image, so only the Color8 action is checked.
    QCOMPARE(marked(), QStringList{QStringLiteral("actionColorColor8")});

    // The converted image, a new view, is marked with its own mode.
    QVERIFY(m_host.trigger(QStringLiteral("actionColorMono16")));
    // CV_16UC1 is an OpenCV type constant and is cast to int to match GetColorMode's return.
    QCOMPARE(window->GetColorMode(), int(CV_16UC1));
    QCOMPARE(marked(), QStringList{QStringLiteral("actionColorMono16")});
    // The image's own mode again makes no copy, and the mark stays.
    const int views = window->GetImageFrames().size();
    QVERIFY(m_host.trigger(QStringLiteral("actionColorMono16")));
    // Asking for the mode the image already has must leave the number of views unchanged.
    QCOMPARE(window->GetImageFrames().size(), views);
    QCOMPARE(marked(), QStringList{QStringLiteral("actionColorMono16")});

    // Back on the first view, its mode is marked again.
    QVERIFY(m_host.clickStripTile(m_host.samplePath(QStringLiteral("edf_focus_01.png"))));
    QCOMPARE(marked(), QStringList{QStringLiteral("actionColorColor8")});
}

void tst_ZVHostWorkspace::typedFolderOpensAndSavedFilesJoinTheGrid()
{
    ZVHostWindow* window = m_host.window();
    ZVThumbnailScrollArea* grid = m_host.grid();
    ZV_FIND_CHILD(path, QLineEdit, window->GetFileThumbnail(), "lineEdit");
    // A fresh scratch folder holding one file, so the grid's tile count after opening it is
    // exactly 1.
    const QString other = m_host.scratch(QStringLiteral("typed"));
    QVERIFY(cv::imwrite(QDir(other).filePath(QStringLiteral("one.png")).toStdString(), ZVTest::texture(40, 30, CV_8UC3, 3)));

    // A folder typed into the path field opens, and becomes where the save dialogs start.
    path->setFocus();
    path->clear();
    // keyClicks types the path one character at a time, as a user would, and Return submits it.
    QTest::keyClicks(path, other);
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(grid->GetCurrentFolder(), other);
    // Tiles appear after the folder changes, so the count is polled.
    QTRY_COMPARE(grid->GetThumbnailList().size(), 1);
    QCOMPARE(ZVGlobalClass::GetGlobalDirectory(), other);
    // One that does not exist says so, and the path of the folder shown comes back.
    path->clear();
    QTest::keyClicks(path, other + QStringLiteral("/missing"));
    QTest::keyClick(path, Qt::Key_Return);
    // Recorded messages read "title / text". The warning names the exact path that was typed.
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About),
             QStringList{QStringLiteral("Warning / The folder cannot be opened.\n") + other + QStringLiteral("/missing")});
    QCOMPARE(path->text(), other);
    QCOMPARE(grid->GetCurrentFolder(), other);

    // An image saved into the folder shown joins its grid.
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("one.png"), &why), qPrintable(why));
    const QString saved = QDir(other).filePath(QStringLiteral("one_copy.tif"));
    // The hook returns the target path instead of showing a dialog.
    ZVImgStackedWidget::s_fnGetSaveFileName = [saved](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return saved;
    };
    QVERIFY(m_host.trigger(QStringLiteral("actionSaveImageAs")));
    QVERIFY(QFileInfo(saved).isFile());
    // Up to ten seconds are allowed for the saved file to show up as a second tile.
    QTRY_COMPARE_WITH_TIMEOUT(grid->GetThumbnailList().size(), 2, 10000);
    QVERIFY(m_host.browserTile(QStringLiteral("one_copy.tif")));
    QCOMPARE(path->text(), other);
    // The sample folder is reopened for the tests that follow, and its result is not checked.
    m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why);
}

// Save As over a file of the folder shown: its tile shows the new picture, the other tiles keep
// theirs.
void tst_ZVHostWorkspace::fileSavedOverShowsItsNewPicture()
{
    const QString folder = m_host.scratch(QStringLiteral("savedOver"));
    const QString grey = QDir(folder).filePath(QStringLiteral("a.png"));
    // OpenCV scalars are in BGR order; grey is the same in either order.
    QVERIFY(cv::imwrite(grey.toStdString(), cv::Mat(48, 64, CV_8UC3, cv::Scalar(128, 128, 128))));
    // Scalar(0, 200, 0) puts 200 in the green channel, which is also QColor(0, 200, 0) in RGB, so
    // the two comparisons below use the same triple.
    QVERIFY(cv::imwrite(QDir(folder).filePath(QStringLiteral("b.png")).toStdString(), cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 200, 0))));
    QString why;
    // The sample folder comes back for the tests that follow, whatever this one finds.
    const auto back = qScopeGuard([this] {
        QString ignored;
        m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &ignored);
    });
    QVERIFY2(m_host.openFolder(folder, 2, &why), qPrintable(why));
    const auto centre = [this](const QString& name) { return pictureCentre(m_host.browserTile(name)); };
    // Waits until a.png has its grey picture before the save, so the later change to green can
    // only come from the save.
    QTRY_COMPARE(centre(QStringLiteral("a.png")), QColor(128, 128, 128));

    QVERIFY2(m_host.openView(QStringLiteral("b.png"), &why), qPrintable(why));
    // The previous hook is kept and put back right after the save, before the comparisons that
    // could end the test.
    const ZVImgStackedWidget::SaveFileDialog dialog = ZVImgStackedWidget::s_fnGetSaveFileName;
    ZVImgStackedWidget::s_fnGetSaveFileName = [grey](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return grey;
    };
    QVERIFY(m_host.trigger(QStringLiteral("actionSaveImageAs")));
    ZVImgStackedWidget::s_fnGetSaveFileName = dialog;
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList{QStringLiteral("Save / Save image success.")});

    // a.png now holds b's pixels, so its tile must turn green. It is polled for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(centre(QStringLiteral("a.png")), QColor(0, 200, 0), 10000);
    QCOMPARE(centre(QStringLiteral("b.png")), QColor(0, 200, 0));
    // Saving over an existing name adds no tile.
    QCOMPARE(m_host.grid()->GetThumbnailList().size(), 2);
}

// Another program writing into the folder shown, as a camera does: new files written in place
// one after the other, and a file written again in place with its size and modification time put
// back; each shows its picture without the user doing anything, the other tiles stay.
void tst_ZVHostWorkspace::cameraFilesShowAsTheyAreWritten()
{
    const QString folder = m_host.scratch(QStringLiteral("camera"));
    const auto encoded = [](const cv::Scalar& colour) {
        std::vector<uchar> bytes;
        // Encodes in memory, so the file on disk is only written through writeInPlace.
        cv::imencode(".bmp", cv::Mat(48, 64, CV_8UC3, colour), bytes);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    };
    const auto writeInPlace = [&](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(folder).filePath(name));
        // Opening the existing file with Truncate rewrites it in place rather than replacing it.
        // The result is false if the open fails or the write is short.
        return file.open(QIODevice::ReadWrite | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    const auto centre = [this](const QString& name) { return pictureCentre(m_host.browserTile(name)); };
    QVERIFY(writeInPlace(QStringLiteral("preview.bmp"), encoded(cv::Scalar(128, 128, 128))));
    QString why;
    const auto back = qScopeGuard([this] {
        QString ignored;
        m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &ignored);
    });
    QVERIFY2(m_host.openFolder(folder, 1, &why), qPrintable(why));
    QTRY_COMPARE(centre(QStringLiteral("preview.bmp")), QColor(128, 128, 128));
    // The tile's address is kept so the end of the test can check that the same tile was updated
    // rather than replaced.
    const ZVThumbnail* preview = m_host.browserTile(QStringLiteral("preview.bmp"));

    for (int i = 0; i < 10; ++i) {
        QVERIFY(writeInPlace(QStringLiteral("frame%1.bmp").arg(i), encoded(cv::Scalar(0, 200, 0))));
        // 100 ms between files, so the grid sees them arrive one after another.
        QTest::qWait(100);
    }
    for (int i = 0; i < 10; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(centre(QStringLiteral("frame%1.bmp").arg(i)), QColor(0, 200, 0), 5000);

    const QString path = QDir(folder).filePath(QStringLiteral("preview.bmp"));
    struct stat before = {};
    // The timestamps are read before the rewrite so they can be put back afterwards.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // Same dimensions and pixel type, so the uncompressed BMP has the same byte count and the file
    // size does not change.
    QVERIFY(writeInPlace(QStringLiteral("preview.bmp"), encoded(cv::Scalar(200, 0, 200))));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Restoring both access and modification time leaves only the content changed, so a check of
    // size and time alone would not notice the rewrite.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QTRY_COMPARE_WITH_TIMEOUT(centre(QStringLiteral("preview.bmp")), QColor(200, 0, 200), 5000);
    QCOMPARE(m_host.browserTile(QStringLiteral("preview.bmp")), preview);
    // 1 preview plus 10 frames makes 11 tiles; none is duplicated or dropped.
    QCOMPARE(m_host.grid()->GetThumbnailList().size(), 11);
}

void tst_ZVHostWorkspace::stripHighlightsTheShownView_data()
{
    QTest::addColumn<QString>("operation");
    // Rows whose operation starts with "action" are triggered directly. "first", "dye", "merge"
    // and the two "compare" rows take their own branches below.
    QTest::newRow("colour mode") << "actionColorMono8";
    QTest::newRow("colour mode of the first view") << "first";
    QTest::newRow("split channels") << "actionSplitChannels";
    QTest::newRow("dye applied") << "dye";
    QTest::newRow("merge result") << "merge";
    QTest::newRow("compare ended from the menu") << "compare";
    QTest::newRow("compare ended by its button") << "compareButton";
}

void tst_ZVHostWorkspace::stripHighlightsTheShownView()
{
    QFETCH(QString, operation);
    ZVHostWindow* window = m_host.window();
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_01.png"), &why), qPrintable(why));
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_02.png"), &why), qPrintable(why));
    // True only when there is a current frame and an active strip tile, and both carry the same
    // image key.
    const auto highlighted = [window]() {
        ZVImgDrawFrame* shown = window->GetCurrentFrame();
        ZVThumbnailFrame* active = ZVThumbnailFrame::s_pActiveThumbnail;
        return shown && active && active->GetImageKey() == shown->GetImageKey();
    };
    QVERIFY(highlighted());
    const int views = window->GetImageFrames().size();
    // The dye branch converts to mono first and then applies green, so it expects two new views:
    // the conversion and the dye result.
    if (operation == QLatin1String("dye")) {
        QVERIFY(m_host.trigger(QStringLiteral("actionColorMono8")));
        ZVHostDyeUI* dye = window->GetDyeUI();
        ZV_FIND_CHILD(green, QPushButton, dye, "pushButtonGreen");
        ZV_FIND_CHILD(apply, QPushButton, dye, "pushButtonApply");
        QTest::mouseClick(green, Qt::LeftButton);
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(window->GetImageFrames().size(), views + 2);
    } else if (operation == QLatin1String("merge")) {
        // Mode 14 is set for the merge and mode 17 once the merged view has arrived. The merge may
        // take up to 30 s to add its view.
        window->SetMergeMode(14);
        QVERIFY(m_host.selectTiles({QStringLiteral("hdr_frame_01.png"), QStringLiteral("hdr_frame_02.png"),
                                    QStringLiteral("hdr_frame_03.png")}));
        ZV_FIND_CHILD(merge, QPushButton, window->GetFileThumbnail(), "pushButtonMerge");
        QTest::mouseClick(merge, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window->GetImageFrames().size(), views + 1, 30000);
        window->SetMergeMode(17);
    } else if (operation == QLatin1String("first")) {
        // The first view is brought to the front from the strip, and it must be highlighted before
        // its conversion is tried.
        QVERIFY(m_host.clickStripTile(m_host.samplePath(QStringLiteral("hdr_frame_01.png"))));
        QVERIFY(highlighted());
        QVERIFY(m_host.trigger(QStringLiteral("actionColorColor16")));
        QCOMPARE(window->GetImageFrames().size(), views + 1);
    } else if (operation.startsWith(QLatin1String("compare"))) {
        // The compare starts with the view in front; the other image joins it from the strip.
        QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
        QVERIFY(m_host.clickStripTile(m_host.samplePath(QStringLiteral("hdr_frame_01.png"))));
        if (operation == QLatin1String("compare")) {
            QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
        } else {
            ZV_FIND_CHILD(close, QPushButton, ZVImgGetImageStack(), "pushButtonCloseCompare");
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QVERIFY(!ZVImgIsComparing());
        // Ending the compare returns to hdr_frame_02, the view that was in front when the compare
        // started.
        QCOMPARE(window->GetCurrentFrame(), m_host.frameOf(m_host.samplePath(QStringLiteral("hdr_frame_02.png"))));
    } else {
        QVERIFY(m_host.trigger(operation));
        // Any operation named by its action only has to add at least one view.
        QVERIFY(window->GetImageFrames().size() > views);
    }
    QVERIFY(highlighted());
    QTest::qWait(100);
    // "action" is removed from the render name, so actionColorMono8 gives strip_ColorMono8 and
    // compareButton stays strip_compareButton.
    m_host.render(QStringLiteral("strip_") + QString(operation).remove(QLatin1String("action")),
           window->GetDock(QStringLiteral("dockOpened"))->grab().toImage());
}

void tst_ZVHostWorkspace::cancelledQuestionKeepsTheView_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("realBox");
    // Three ways of closing times two ways of answering gives six rows. realBox picks a real
    // QMessageBox dismissed with Escape over an answer of -1 queued in test mode.
    for (const char* path : {"actionCloseView", "actionCloseAllViews", "quit"}) {
        QTest::addRow("%s, -1 queued", path) << path << false;
        QTest::addRow("%s, Escape in the box", path) << path << true;
    }
}

// Ctrl+W, Close All or a quit pressed by mistake, on a colour-mode result that exists nowhere on
// disk: the question's Cancel (or Escape) backs out, and nothing is closed or saved.
void tst_ZVHostWorkspace::cancelledQuestionKeepsTheView()
{
    QFETCH(QString, path);
    QFETCH(bool, realBox);
    ZVHostWindow* window = m_host.window();
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_03.png"), &why), qPrintable(why));
    QVERIFY(m_host.trigger(QStringLiteral("actionColorMono8")));
    // QPointer becomes null if the frame is deleted, which is how the end of the test detects a
    // closed view.
    QPointer<ZVImgDrawFrame> result = window->GetCurrentFrame();
    // An empty file path shows that the converted result exists only in memory.
    QVERIFY(result && result->GetImageManager()->m_pImgCore->m_strFilePath.isEmpty());
    const int views = window->GetImageFrames().size();
    const int tiles = ZVGetThumbnailList()->GetImageThumbnails().size();
    const ZVImgStackedWidget::SaveFileDialog dialog = ZVImgStackedWidget::s_fnGetSaveFileName;
    int dialogs = 0;
    // Counts calls and returns an empty name, so any attempt to save would be seen at the end of
    // the test.
    ZVImgStackedWidget::s_fnGetSaveFileName = [&dialogs](QWidget*, const QString&, const QString&, const QString&, QString*) {
        ++dialogs;
        return QString();
    };
    QString asked;
    if (realBox) {
        // Test mode is turned off so a real message box is shown and the modal handler can press
        // Escape in it.
        ZVMessageBox::SetTestMode(false);
        ZVTest::onNextModal([&asked](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            asked = box->windowTitle() + QStringLiteral(" / ") + box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
    } else {
        // The queued -1 is returned as the answer of the next recorded question.
        ZVMessageBox::QueueTestAnswer(-1);
    }

    bool closed = false;
    // close() returns false when the close event is ignored, which is what cancelling the question
    // must do.
    if (path == QLatin1String("quit"))
        closed = window->close();
    else
        QVERIFY(m_host.trigger(path));
    // Test mode and the save hook are restored before the checks, so a failing check does not
    // leave them changed for later tests.
    ZVMessageBox::SetTestMode(true);
    ZVImgStackedWidget::s_fnGetSaveFileName = dialog;
    // Polling until no modal action is pending confirms that the real box appeared and received
    // its Escape.
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
    if (!realBox) {
        const QStringList questions = ZVHostFixture::messages(ZVMessageBox::Question);
        // In test mode exactly one question is recorded.
        QCOMPARE(questions.size(), 1);
        asked = questions.first();
    }
    QVERIFY2(asked.startsWith(QStringLiteral("Warning / Do you want to save the changes")), qPrintable(asked));
    QVERIFY(!closed);
    QVERIFY(window->isVisible());
    QVERIFY(!result.isNull());
    QCOMPARE(window->GetImageFrames().size(), views);
    QCOMPARE(ZVGetThumbnailList()->GetImageThumbnails().size(), tiles);
    // The cancelled question must not lead to a save dialog.
    QCOMPARE(dialogs, 0);
}

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included after the
// main macro.
ZV_TEST_MAIN(tst_ZVHostWorkspace)
#include "tst_zvhost_workspace.moc"
