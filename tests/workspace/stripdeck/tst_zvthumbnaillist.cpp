/*
 * Qt Test cases for the thumbnail strip, driven the way a user and the host would drive it: tiles
 * are added from files or pixels, then reached through clicks, right clicks, the strip's
 * context-menu actions and signals emitted by fake host widgets. Rig wires the strip to a fake
 * image stack, a fake central widget and a fake host, which append the requests they receive to
 * one shared string log. Each case compares that log, the message-box test log and the strip's
 * tile lists against expected values. Expected view keys are written as %1 to %3 and resolved by
 * keyed, using ZVThumbnailFrame::s_openedImgNum read before the first opening. init and cleanup
 * reset the static reader, message-box and select-button state, so each test function starts from
 * the same point.
 */
#include "ZVBusyGuard.h"
#include "ZVImageConvert.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "dirbrowsefixtures.h"
#include "stripfakes.h"
#include "zvbadfiles.h"
#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <new>

using namespace DirBrowseFixtures;

namespace
{
// Number of file decodes made through the strip's reader hook. init sets it to zero, and the cases
// compare it with the number of reads they expect, which is zero for files decoded by another
// path.
int g_reads = 0;

// Installed as ZVThumbnailList::s_pfnReadImageFile by init. It counts the call and then forwards
// the same three arguments to the real reader, so the strip's results are unchanged and only the
// count is added.
cv::Mat countingReader(const QString& path, int flags, cv::MatAllocator* allocator)
{
    ++g_reads;
    return ZVImageConvert::ReadImageFile(path, flags, allocator);
}

// The strip wired with the fakes of the host's widgets, as the host places it.
struct Rig
{
    // One list shared by all three fakes. Cases clear it just before the step under test, so it
    // holds only the requests that step caused, in the order the fakes received them.
    QStringList log;
    // Declared after log and before central. Members are built in declaration order, so the
    // pointers handed to the stack and the central fake point at objects that already exist.
    FakeStack stack{&log};
    FakeCentral central{&stack, &log};
    FakeHost host;
    // Declared last, so it is destroyed first, before the fakes it was connected to.
    ZVThumbnailList strip;

    // The fixed 128 by 400 size gives the content widget the width the tile-size checks derive
    // from. Passing false leaves the strip unconnected; wiredOnce and the "nothing connected" row
    // rely on this.
    explicit Rig(bool wired = true)
    {
        strip.resize(128, 400);
        if (wired)
            StripFakes::wire(strip, stack, central, host);
    }
    // Linear search over the strip's child actions by exact text, returning the first match or
    // nullptr. The close entry is named with a trailing space ("Close "), so callers must pass it
    // that way.
    QAction* action(const QString& text) const
    {
        for (QAction* a : strip.findChildren<QAction*>()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
    // Searches the image tiles first and then the other tiles, matching only the file-name part of
    // each tile's path. Tiles made from pixels alone have an empty path and are never found here,
    // so the cases reach those tiles through the lists instead.
    ZVThumbnailFrame* tile(const QString& name) const
    {
        for (const auto* list : {&strip.GetImageThumbnails(), &strip.GetOtherThumbnails()}) {
            for (ZVThumbnailFrame* t : *list) {
                if (QFileInfo(t->GetImagePath()).fileName() == name)
                    return t;
            }
        }
        return nullptr;
    }
    // The point (4, 4) lies inside the tile, so the press and release reach the tile itself and
    // not its background frame.
    void click(ZVThumbnailFrame* t) { QTest::mouseClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4)); }
    // Makes @p t current as a right click does, closing the menu it opens.
    void rightClick(ZVThumbnailFrame* t)
    {
        // The closing handler is registered before the click because the menu opens during the
        // click. Without it the popup would stay up and the click would not come back.
        ZVTest::onNextPopup([](QMenu* menu) { menu->close(); });
        QTest::mouseClick(t, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    }
    // Reads the dynamic property the strip may leave on the stack while an opening is in progress.
    // It gives -1 when the property is absent or is not an int, and the cases expect -1 after
    // every completed step.
    int pendingKey() const
    {
        bool ok = false;
        const int key = stack.property("pendingImageKey").toInt(&ok);
        return ok ? key : -1;
    }
};

// Turns each recorded message-box call into "kind|title|text", so a whole sequence of dialogs can
// be compared as one string list, in order.
QStringList messages()
{
    QStringList list;
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        list.append(QStringLiteral("%1|%2|%3").arg(call.kind).arg(call.title, call.text));
    return list;
}

// Expected entry for a notice: the About kind with the title "Warning".
QString about(const QString& text)
{
    return QStringLiteral("%1|Warning|%2").arg(int(ZVMessageBox::About)).arg(text);
}

// Expected entry for a yes/no confirmation, which is recorded with the Information kind and the
// title "Warning". The answer itself comes from ZVMessageBox::QueueTestAnswer.
QString question(const QString& text)
{
    return QStringLiteral("%1|Warning|%2").arg(int(ZVMessageBox::Information)).arg(text);
}

// Replaces %1, %2 and %3 in @p lines with the keys n + 1, n + 2 and n + 3.
QStringList keyed(QStringList lines, int n)
{
    // Each literal %i is replaced with the number n + i. For example, with n = 7, "new a.png %1"
    // becomes "new a.png 8" and "close %3" becomes "close 10". Entries with no placeholder, such
    // as "new a.png dropped", pass through unchanged.
    for (QString& line : lines) {
        for (int i = 1; i <= 3; ++i)
            line.replace(QStringLiteral("%%1").arg(i), QString::number(n + i));
    }
    return lines;
}

// Keys in list order. Comparing the result with the stack's keys checks that the strip's opened
// tiles and the stack's views agree one for one.
QList<int> keysOf(const QList<ZVThumbnailFrame*>& tiles)
{
    QList<int> keys;
    for (const ZVThumbnailFrame* t : tiles)
        keys.append(t->GetImageKey());
    return keys;
}
} // namespace

// One private slot per case, with the _data slots supplying Qt Test's rows. m_dir and the helper
// image give every test function its own temporary folder of freshly written files.
class tst_ZVThumbnailList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void wiredOnce();
    void exportedFunctions();
    void addTiles_data();
    void addTiles();
    void clicks_data();
    void clicks();
    void compare_data();
    void compare();
    void compareEnds();
    void menuStates_data();
    void menuStates();
    void menuEntries();
    void menuTargets();
    void close_data();
    void close();
    void closeAll_data();
    void closeAll();
    void closedFromTileMenuIsFreed_data();
    void closedFromTileMenuIsFreed();
    void deleteFile_data();
    void deleteFile();
    void currentTileAfterLastClose();
    void failedReadKeepsViews_data();
    void failedReadKeepsViews();
    void selectAll();
    void checkMarksByKey();
    void rename_data();
    void rename();
    void eventTwoTile();
    void closeOpenedImages();
    void activateThumbnail_data();
    void activateThumbnail();
    void captureGroupFolder();
    void removeThumbnail_data();
    void removeThumbnail();
    void loadImage_data();
    void loadImage();
    void largeFileOpenedAtOnceDecodedOnce_data();
    void largeFileOpenedAtOnceDecodedOnce();
    void busyWhileDecodingLargeFile();
    void largeByDeclaredPixels_data();
    void largeByDeclaredPixels();

private:
    // Writes a 64 by 48 picture of one colour into the temporary folder and returns its path.
    // Callers treat an empty result as a failed write.
    QString image(const QString& name, const cv::Scalar& colour = cv::Scalar(40, 140, 220));
    // Replaced in each init: resetting the scoped pointer deletes the previous folder together
    // with the files written into it.
    QScopedPointer<QTemporaryDir> m_dir;
};

// Runs before every test function and data row. It resets the global state the strip keeps between
// instances, so the expected logs and message lists do not depend on which case ran before.
void tst_ZVThumbnailList::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Select buttons start hidden, which is the state menuEntries' first step expects: six entries
    // with no select entries.
    ZVThumbnailFrame::s_selectButtonHide = true;
    // Every decode the strip makes through its hook is counted from here on, until cleanup
    // restores the real reader.
    ZVThumbnailList::s_pfnReadImageFile = &countingReader;
    g_reads = 0;
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
}

// Undoes the static changes that init or a case may make, including the readers that
// failedReadKeepsViews and the busy tests install.
void tst_ZVThumbnailList::cleanup()
{
    ZVThumbnailList::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    ZVThumbnailFrame::s_selectButtonHide = true;
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // A handler registered with ZVTest::onNextModal that never ran means an expected dialog did
    // not appear, so this check fails the case.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
}

QString tst_ZVThumbnailList::image(const QString& name, const cv::Scalar& colour)
{
    // The default colour is given in OpenCV's blue, green, red order. addTiles later reads it back
    // as QColor(220, 140, 40).
    return writeImage(m_dir->filePath(name), 64, 48, colour);
}

// Checks the defaults of a strip that has no tiles and is connected to nothing.
void tst_ZVThumbnailList::construction()
{
    ZVThumbnailList strip;
    QCOMPARE(strip.verticalScrollBar()->objectName(), QStringLiteral("ZVThumbnailListSrollBar"));
    QCOMPARE(strip.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(strip.widgetResizable());
    QCOMPARE(strip.widget(), strip.GetContentWidget());
    QCOMPARE(strip.GetContentWidget()->objectName(), QStringLiteral("ThumbnailScrollAreaWidgetContents"));
    auto* layout = qobject_cast<QVBoxLayout*>(strip.GetContentWidget()->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->spacing(), 0);
    // A fresh strip's layout holds one item, an expanding spacer, so an empty strip shows only
    // free space.
    QCOMPARE(layout->count(), 1);
    QVERIFY(layout->itemAt(0)->spacerItem());
    QCOMPARE(layout->itemAt(0)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // The whole menu, in order, with Select All and Deselect All present on a strip made directly.
    // Note the trailing space in "Close ".
    QCOMPARE(StripFakes::entryTexts(strip.GetMenu()),
             QStringList({"Select All", "Deselect All", "Rename", "Close ", "Close All", "Delete", "Compare", "Save Compare"}));
    // Each action is owned by the strip. Only Compare is checkable, and only Save Compare starts
    // disabled.
    for (QAction* a : strip.GetMenu()->actions()) {
        QCOMPARE(a->parent(), static_cast<QObject*>(&strip));
        QCOMPARE(a->isCheckable(), a->text() == QLatin1String("Compare"));
        QCOMPARE(a->isEnabled(), a->text() != QLatin1String("Save Compare"));
    }
    QVERIFY(!strip.GetCurThumbnail());
}

// Wiring the same strip twice must neither print Qt warnings nor double any connection. A doubled
// connection would show up below as a repeated "new" or "show" entry for one click.
void tst_ZVThumbnailList::wiredOnce()
{
    Rig rig(false);
    // Collects the Qt messages printed while it exists, so any warning from the second wiring
    // fails the case.
    ZVTest::MessageLog warnings;
    for (int i = 0; i < 2; ++i)
        StripFakes::wire(rig.strip, rig.stack, rig.central, rig.host);
    QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join('\n')));
    QCOMPARE(rig.strip.GetImgStackedWidget(), static_cast<QWidget*>(&rig.stack));

    rig.strip.AddThumbnail(image(QStringLiteral("a.png")), 0);
    // Read after the tile is added and before the click: adding does not open the image, so the
    // click's opening takes key n + 1.
    const int n = ZVThumbnailFrame::s_openedImgNum;
    rig.click(rig.tile(QStringLiteral("a.png")));
    QCOMPARE(rig.log, keyed({"new a.png %1", "show %1"}, n));

    // Each of the three compare-state senders reaches the strip, once.
    emit rig.stack.sglSetCompareMenuState(true, true);
    // The stack's state (enabled, checked) turns Save Compare on. The next two emits come from the
    // other two senders and each leaves its own mark, which shows each of them is connected.
    QVERIFY(rig.action(QStringLiteral("Save Compare"))->isEnabled());
    emit rig.central.sglSetCompareMenuState(true, false);
    QVERIFY(!rig.action(QStringLiteral("Save Compare"))->isEnabled());
    emit rig.host.sglSetCompareMenuState(false, false);
    QVERIFY(!rig.action(QStringLiteral("Compare"))->isEnabled());
}

// The exported free functions work on one shared strip, which has no parent. The case deletes that
// strip itself at the end.
void tst_ZVThumbnailList::exportedFunctions()
{
    QStringList log;
    FakeStack stack(&log);
    FakeCentral central(&stack, &log);
    FakeHost host;
    ZVThumbnailList* strip = ZVGetThumbnailList();
    QCOMPARE(ZVGetThumbnailList(), strip);
    QCOMPARE(ZVThumbnailList::GetInstance(), strip);
    QVERIFY(!strip->parent());
    strip->resize(128, 300);
    ZVConnectWithImgStackedWidget(&stack);
    ZVConnectWithCentralWidget(&central);
    ZVConnectWithCamStackedWidget(&host);
    ZVConnectWithMainWindow(&host);

    const QString a = image(QStringLiteral("a.png"));
    ZVAddThumbnail(a, 0);
    // The same file added with a count of 3 becomes a capture-group tile in the other list, and
    // its button shows the count, "3".
    ZVAddThumbnail(a, 3);
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // A tile made from pixels alone goes into the image list with an empty path and is not opened.
    ZVAddThumbnail(picture);
    QCOMPARE(strip->GetImageThumbnails().size(), 2);
    QCOMPARE(strip->GetOtherThumbnails().size(), 1);
    QCOMPARE(strip->GetOtherThumbnails().first()->GetThumbnailType(), int(ZVThumbnailFrame::CaptureThumbnail));
    QCOMPARE(strip->GetOtherThumbnails().first()->findChild<QPushButton*>()->text(), QStringLiteral("3"));
    // The picture tile was added last, so it is last in the image list, after the a.png tile.
    ZVThumbnailFrame* loose = strip->GetImageThumbnails().last();
    QVERIFY(loose->GetImagePath().isEmpty());
    QVERIFY(!loose->IsImageOpened());

    const int n = ZVThumbnailFrame::s_openedImgNum;
    QTest::mouseClick(strip->GetImageThumbnails().first(), Qt::LeftButton);
    QCOMPARE(log, keyed({"new a.png %1", "show %1"}, n));
    log.clear();
    // The free function sends one "closeall" to the stack and leaves the tiles in place, all
    // unopened.
    ZVCloseOpenedImages();
    QCOMPARE(log, QStringList({"closeall"}));
    QVERIFY(strip->GetOpenedThumbnails().isEmpty());
    QVERIFY(!strip->GetImageThumbnails().first()->IsImageOpened());

    // After the shared strip is deleted, the getter still returns a strip; the case deletes that
    // one too, so no strip outlives the case.
    delete strip;
    QVERIFY(ZVGetThumbnailList() != nullptr);
    delete ZVGetThumbnailList();
}

// kind is the file name to create, count the capture-group count, type the expected tile type (or
// -1 for no tile), message the expected notice text, and reads the expected number of calls to the
// reader hook.
void tst_ZVThumbnailList::addTiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("reads");

    // The message names the file and the reading gate's reason. Type -1: no tile.
    auto failed = [](const char* name, const char* reason) {
        // An empty reason leaves out the brackets. For example, failed("clip.AVI", "unknown
        // format") gives "Image open failed.\nclip.AVI (unknown format)", while
        // failed("broken.avi", "") gives "Image open failed.\nbroken.avi".
        return QStringLiteral("Image open failed.\n") + QLatin1String(name) + (*reason ? QStringLiteral(" (%1)").arg(QLatin1String(reason)) : QString());
    };
    QTest::newRow("image") << "a.png" << 0 << 0 << "" << 1;
    QTest::newRow("capture group of 3") << "a.png" << 3 << 1 << "" << 1;
    // Video files never pass through the reader hook, hence zero reads. Their tile is type 2
    // whatever count is given, as the next row shows.
    QTest::newRow("video") << "clip.avi" << 0 << 2 << "" << 0;
    QTest::newRow("video with a count") << "clip.avi" << 2 << 2 << "" << 0;
    // The extension test is case-sensitive: "clip.AVI" is sent to the image reader, which rejects
    // it.
    QTest::newRow("AVI in capitals is read as an image") << "clip.AVI" << 0 << -1 << failed("clip.AVI", "unknown format") << 1;
    // A .mov file makes no tile, shows no message and is never read.
    QTest::newRow("mov: nothing at all") << "movie.mov" << 0 << -1 << "" << 0;
    // DICOM files become ordinary image tiles but are decoded outside the reader hook, so g_reads
    // stays at 0. The same holds for the compressed DICOM row.
    QTest::newRow("DICOM") << "scan.dcm" << 0 << 0 << "" << 0;
    QTest::newRow("names with # % and letters") << "Zelle #3 50% Ölbad.png" << 0 << 0 << "" << 1;
    QTest::newRow("corrupt") << "corrupt.png" << 0 << -1 << failed("corrupt.png", "truncated") << 1;
    QTest::newRow("truncated") << "truncated.jpg" << 0 << -1 << failed("truncated.jpg", "truncated") << 1;
    QTest::newRow("zero bytes") << "empty.png" << 0 << -1 << failed("empty.png", "truncated") << 1;
    QTest::newRow("not an image") << "notes.tif" << 0 << -1 << failed("notes.tif", "unknown format") << 1;
    QTest::newRow("unreadable video") << "broken.avi" << 0 << -1 << failed("broken.avi", "") << 0;
    QTest::newRow("compressed DICOM") << "compressed.dcm" << 0 << -1 << failed("compressed.dcm", "unsupported encoding") << 0;
    // A declared 40000 by 30000 image is 1,200,000,000 pixels, more than 2^30 = 1,073,741,824, so
    // it is refused before any pixels are decoded.
    QTest::newRow("header of more than 2^30 pixels") << "huge.jpg" << 0 << -1 << failed("huge.jpg", "too large") << 1;
    // A folder whose name ends in .png still goes through the reader hook once and is refused as
    // not a regular file.
    QTest::newRow("a folder named like an image") << "folder.png" << 0 << -1 << failed("folder.png", "not a regular file") << 1;
    QTest::newRow("missing file") << "missing.png" << 0 << -1 << failed("missing.png", "not found") << 1;
}

void tst_ZVThumbnailList::addTiles()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(int, reads);

    const QString path = m_dir->filePath(kind);
    // A 64 by 48 three-channel picture, used as the pixel data of both DICOM kinds.
    const cv::Mat pixels(48, 64, CV_8UC3, cv::Scalar(20, 120, 220));
    if (kind == QLatin1String("a.png") || kind.startsWith(QLatin1String("Zelle")))
        QVERIFY(!image(kind).isEmpty());
    else if (kind.startsWith(QLatin1String("clip."))) {
        // Writing video depends on the codecs OpenCV has here, so the video rows skip when none is
        // available instead of failing.
        if (writeVideo(path, 64, 48).isEmpty())
            QSKIP("OpenCV cannot write video here");
    } else if (kind == QLatin1String("movie.mov") || kind == QLatin1String("notes.tif"))
        QVERIFY(!writeBytes(path, "plain text, no picture\n").isEmpty());
    else if (kind == QLatin1String("scan.dcm"))
        QVERIFY(!writeDicom(path, pixels).isEmpty());
    else if (kind == QLatin1String("corrupt.png"))
        QVERIFY(!writeBytes(path, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a')).isEmpty());
    else if (kind == QLatin1String("truncated.jpg")) {
        const QByteArray jpeg = ZVBadFiles::jpeg(ZVTest::texture(480, 640, CV_8UC3, 7), false);
        // Only the first half of a valid JPEG's bytes is written, so the header can be read but
        // the image data stops short.
        QVERIFY(!writeBytes(path, jpeg.left(jpeg.size() / 2)).isEmpty());
    } else if (kind == QLatin1String("empty.png"))
        QVERIFY(!writeBytes(path, QByteArray()).isEmpty() || QFileInfo(path).size() == 0);
    else if (kind == QLatin1String("broken.avi"))
        QVERIFY(!writeBytes(path, QByteArray("RIFF\x10\0\0\0AVI LIST", 16) + QByteArray(300, '\x11')).isEmpty());
    else if (kind == QLatin1String("compressed.dcm")) {
        ZVBadFiles::DicomOptions options;
        options.garbageFragments = true;
        QVERIFY(!writeBytes(path, ZVBadFiles::dicom(pixels, options)).isEmpty());
    } else if (kind == QLatin1String("huge.jpg")) {
        const QByteArray jpeg = ZVBadFiles::jpeg(ZVTest::texture(16, 16, CV_8UC3, 3), false);
        // A small valid JPEG whose header is rewritten to declare 40000 by 30000.
        QVERIFY(!writeBytes(path, ZVBadFiles::withJpegSize(jpeg, 40000, 30000)).isEmpty());
    } else if (kind == QLatin1String("folder.png"))
        QVERIFY(!makeFolder(path).isEmpty());
    // Every kind leaves a file or a folder on disk, except missing.png, which is never written.
    // empty.png is accepted here either way.
    QVERIFY(QFileInfo::exists(path) || kind == QLatin1String("missing.png") || kind == QLatin1String("empty.png"));

    Rig rig;
    // Only the rig is asked: no message-box answer is queued, so a confirmation during adding
    // would show up in the message check.
    rig.strip.AddThumbnail(path, count);
    const QList<ZVThumbnailFrame*> all = rig.strip.GetImageThumbnails() + rig.strip.GetOtherThumbnails();
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList({about(message)}));
    QCOMPARE(g_reads, reads);
    // Adding a tile sends nothing to the stack, the central widget or the host, whatever the file.
    QVERIFY(rig.log.isEmpty());
    if (type < 0) {
        QVERIFY(all.isEmpty());
        return;
    }
    QCOMPARE(all.size(), 1);
    ZVThumbnailFrame* tile = all.first();
    QCOMPARE(tile->GetThumbnailType(), type);
    // Only type 0 tiles go into the image list. Capture (1) and video (2) tiles go into the other
    // list.
    QCOMPARE(rig.strip.GetImageThumbnails().size(), type == 0 ? 1 : 0);
    QCOMPARE(tile->GetImagePath(), path);
    QCOMPARE(tile->toolTip(), path);
    // Capture and video tiles report themselves opened from the start, while an image tile is
    // opened only by a later click.
    QCOMPARE(tile->IsImageOpened(), type != 0);
    QVERIFY(rig.strip.GetOpenedThumbnails().isEmpty());
    QCOMPARE(tile->parentWidget()->objectName(), QStringLiteral("ZVThumbnailBackgroundFrame"));
    QCOMPARE(tile->parentWidget()->layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    // The newest tile becomes the highlighted one, even though it is not the strip's current tile.
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, tile);
    // The picture: the whole image scaled to the content width less 20, its aspect kept.
    const int width = rig.strip.GetContentWidget()->width() - 20;
    QCOMPARE(rig.strip.GetThumbnailWidth(), width);
    QCOMPARE(tile->size(), QImage(64, 48, QImage::Format_RGB32).scaledToWidth(width, Qt::FastTransformation).size());
    if (kind.endsWith(QLatin1String(".png")))
        QCOMPARE(tile->GetSrcPixmap().toImage().pixelColor(width / 2, tile->height() - 2), QColor(220, 140, 40));
}

// setup selects the tile and fake behaviour, comparing turns compare mode on before the clicks,
// clicks is how many left clicks follow, log lists the expected requests, and opened is the tile's
// expected state afterwards.
void tst_ZVThumbnailList::clicks_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("comparing");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("opened");

    QTest::newRow("first click") << "unopened" << false << 1 << QStringList{"new a.png %1", "show %1"} << true;
    // The second click reuses the view it already opened: only one more "show" entry, and no new
    // key.
    QTest::newRow("second click") << "unopened" << false << 2 << QStringList{"new a.png %1", "show %1", "show %1"} << true;
    // In compare mode an unopened tile is opened straight into the compare side ("replace a.png"),
    // and that view is then shown there.
    QTest::newRow("comparing, first click") << "unopened" << true << 1
                                            << QStringList{"replace a.png %1", "replace %1"} << true;
    QTest::newRow("comparing, opened tile") << "opened" << true << 1 << QStringList{"replace %1"} << true;
    // The fakes log "dropped" when told to refuse a view. The tile then stays unopened and no key
    // is used.
    QTest::newRow("stack drops the view") << "stack drops" << false << 1 << QStringList{"new a.png dropped"} << false;
    QTest::newRow("compare side dropped") << "central drops" << true << 1 << QStringList{"replace a.png dropped"} << false;
    QTest::newRow("nothing connected") << "unwired" << false << 1 << QStringList() << false;
    // A tile made from pixels alone has no file to open, so its clicks send nothing.
    QTest::newRow("picture only") << "picture" << false << 2 << QStringList() << false;
    // A capture tile is opened from the start, and its left click sends nothing to the fakes.
    QTest::newRow("capture group") << "capture" << false << 1 << QStringList() << true;
}

void tst_ZVThumbnailList::clicks()
{
    QFETCH(QString, setup);
    QFETCH(bool, comparing);
    QFETCH(int, clicks);
    QFETCH(QStringList, log);
    QFETCH(bool, opened);

    Rig rig(setup != QLatin1String("unwired"));
    const QString a = image(QStringLiteral("a.png"));
    if (setup == QLatin1String("picture")) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        // The four-argument overload builds an image tile from the pixels, with an empty path and
        // a count of 0.
        rig.strip.AddThumbnail(picture, QString(), 0, 0);
    } else {
        rig.strip.AddThumbnail(a, setup == QLatin1String("capture") ? 4 : 0);
    }
    // There is exactly one tile, in whichever list its type puts it.
    ZVThumbnailFrame* tile = (rig.strip.GetImageThumbnails() + rig.strip.GetOtherThumbnails()).first();
    const int n = ZVThumbnailFrame::s_openedImgNum;
    // For the "opened" setup the first opening happens before compare mode and before any drop
    // flag is set, so it succeeds, and its log lines are cleared.
    if (setup == QLatin1String("opened")) {
        rig.click(tile);
        rig.log.clear();
    }
    // The drop flags are set after any pre-opening, so they act only on the clicks under test.
    rig.stack.m_bDropNewViews = setup == QLatin1String("stack drops");
    rig.central.m_bDropCompares = setup == QLatin1String("central drops");
    // The stack's signal puts the strip into compare mode, after which left clicks go to the
    // central widget as "replace" requests.
    if (comparing)
        emit rig.stack.sglSetCompareMenuState(true, true);

    for (int i = 0; i < clicks; ++i)
        rig.click(tile);
    QCOMPARE(rig.log, keyed(log, n));
    QVERIFY(messages().isEmpty());
    QCOMPARE(tile->IsImageOpened(), opened);
    QCOMPARE(rig.pendingKey(), -1);
    if (tile->GetThumbnailType() != 0) {
        // A capture group's left click asks nothing of the strip.
        QVERIFY(!rig.strip.GetCurThumbnail());
        return;
    }
    // An image tile becomes current on a left click even when its opening was dropped or nothing
    // is connected.
    QCOMPARE(rig.strip.GetCurThumbnail(), tile);
    QCOMPARE(rig.strip.GetOpenedThumbnails().contains(tile), opened);
    if (opened) {
        // The first successful opening after n was read takes key n + 1, and the stack's view
        // under that key holds the file at its full 64 by 48.
        QCOMPARE(tile->GetImageKey(), n + 1);
        QVERIFY(rig.stack.view(n + 1));
        QCOMPARE(rig.stack.view(n + 1)->path, a);
        QCOMPARE(rig.stack.view(n + 1)->image.size(), QSize(64, 48));
    } else {
        // A dropped opening uses up no key.
        QCOMPARE(ZVThumbnailFrame::s_openedImgNum, n);
    }
}

// current picks which tile, if any, is current when Compare is triggered. In the log, "compare -1"
// means compare mode was started with no tile's view.
void tst_ZVThumbnailList::compare_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("opened");

    // An opened tile is handed over by its key. An unopened one is opened for the compare side,
    // which logs its file name and then its new key.
    QTest::newRow("opened tile") << "opened" << QStringList{"compare %1"} << true << true;
    QTest::newRow("unopened tile") << "unopened" << QStringList{"compare a.png %1"} << true << true;
    QTest::newRow("unopened tile, dropped") << "dropped" << QStringList{"compare a.png dropped"} << true << false;
    // A video tile is counted as opened, but it is still sent as no view (-1).
    QTest::newRow("video tile") << "video" << QStringList{"compare -1"} << true << true;
    QTest::newRow("no current tile") << "none" << QStringList{"compare -1"} << true << false;
    QTest::newRow("picture only") << "picture" << QStringList{"compare -1"} << true << false;
    // When the read fails, nothing is sent, Compare stays unchecked and the other entries stay
    // enabled.
    QTest::newRow("unreadable file") << "unreadable" << QStringList() << false << false;
}

void tst_ZVThumbnailList::compare()
{
    QFETCH(QString, current);
    QFETCH(QStringList, log);
    QFETCH(bool, checked);
    QFETCH(bool, opened);

    Rig rig;
    // The strip is shown and the case waits for it before any clicks, since right clicks here open
    // real popups.
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    const QString a = image(QStringLiteral("a.png"));
    ZVThumbnailFrame* tile = nullptr;
    if (current == QLatin1String("video")) {
        const QString clip = writeVideo(m_dir->filePath(QStringLiteral("clip.avi")), 64, 48);
        if (clip.isEmpty())
            QSKIP("OpenCV cannot write video here");
        rig.strip.AddThumbnail(clip, 0);
        tile = rig.strip.GetOtherThumbnails().first();
    } else if (current == QLatin1String("picture")) {
        // A picture tile made from the file's pixels, with no path, so it has nothing to open.
        rig.strip.AddThumbnail(QImage(a), QString(), 0, 0);
        tile = rig.strip.GetImageThumbnails().first();
    } else if (current != QLatin1String("none")) {
        rig.strip.AddThumbnail(a, 0);
        tile = rig.strip.GetImageThumbnails().first();
    }
    const int n = ZVThumbnailFrame::s_openedImgNum;
    // Only the "opened" case uses a left click, which opens the tile. The others are made current
    // by a right click, which leaves them unopened.
    if (current == QLatin1String("opened"))
        rig.click(tile);
    else if (tile)
        rig.rightClick(tile);
    // The file is spoiled after its tile is made current, so the failure comes from the read that
    // Compare itself starts.
    if (current == QLatin1String("unreadable"))
        QVERIFY(!writeBytes(a, "no longer a picture").isEmpty());
    rig.central.m_bDropCompares = current == QLatin1String("dropped");
    rig.log.clear();
    QCOMPARE(rig.strip.GetCurThumbnail(), tile);

    rig.action(QStringLiteral("Compare"))->trigger();
    QCOMPARE(rig.log, keyed(log, n));
    // A checked Compare enables Save Compare and disables the four entries that change tiles. A
    // failed start leaves all of them as they were.
    QCOMPARE(rig.action(QStringLiteral("Compare"))->isChecked(), checked);
    QCOMPARE(rig.action(QStringLiteral("Save Compare"))->isEnabled(), checked);
    for (const char* text : {"Rename", "Close ", "Close All", "Delete"})
        QCOMPARE(rig.action(QLatin1String(text))->isEnabled(), !checked);
    QCOMPARE(messages(),
             current == QLatin1String("unreadable") ? QStringList({about(QStringLiteral("Image open failed.\na.png (unknown format)"))})
                                                    : QStringList());
    QCOMPARE(rig.pendingKey(), -1);
    if (!tile)
        return;
    QCOMPARE(tile->IsImageOpened(), opened);
    // Compare on an unopened tile opens it as a side effect: it joins the opened list under key n
    // + 1, and the stack holds its view.
    if (current == QLatin1String("unopened")) {
        QCOMPARE(rig.strip.GetOpenedThumbnails(), QList<ZVThumbnailFrame*>{tile});
        QCOMPARE(tile->GetImageKey(), n + 1);
        QVERIFY(rig.stack.view(n + 1));
    }
    if (current == QLatin1String("dropped"))
        QVERIFY(rig.strip.GetOpenedThumbnails().isEmpty());
}

// Triggering Compare twice starts compare mode with no tile ("compare -1") and then ends it
// ("exit"). The entries go back to their states outside compare mode.
void tst_ZVThumbnailList::compareEnds()
{
    Rig rig;
    QAction* compare = rig.action(QStringLiteral("Compare"));
    compare->trigger();
    compare->trigger();
    QCOMPARE(rig.log, QStringList({"compare -1", "exit"}));
    QVERIFY(!compare->isChecked());
    QVERIFY(rig.action(QStringLiteral("Rename"))->isEnabled());
    QVERIFY(!rig.action(QStringLiteral("Save Compare"))->isEnabled());
    // Triggered directly while disabled, the entry still sends its request, and "save" is the last
    // entry in the log.
    rig.action(QStringLiteral("Save Compare"))->trigger();
    QCOMPARE(rig.log.last(), QStringLiteral("save"));
}

// Three senders, two enabled states and two checked states give twelve rows, named like "stack,
// enabled, checked".
void tst_ZVThumbnailList::menuStates_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    const char* senders[] = {"stack", "central widget", "camera view"};
    for (int s = 0; s < 3; ++s) {
        for (int e = 0; e < 2; ++e) {
            for (int c = 0; c < 2; ++c)
                QTest::addRow("%s, %s, %s", senders[s], e ? "enabled" : "disabled", c ? "checked" : "unchecked") << s << bool(e) << bool(c);
        }
    }
}

// sender 0 is the stack, 1 the central widget and 2 the host, matching the order of the names in
// the data slot.
void tst_ZVThumbnailList::menuStates()
{
    QFETCH(int, sender);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    Rig rig;
    if (sender == 0)
        emit rig.stack.sglSetCompareMenuState(enabled, checked);
    else if (sender == 1)
        emit rig.central.sglSetCompareMenuState(enabled, checked);
    else
        emit rig.host.sglSetCompareMenuState(enabled, checked);
    QCOMPARE(rig.action(QStringLiteral("Compare"))->isChecked(), checked);
    QCOMPARE(rig.action(QStringLiteral("Compare"))->isEnabled(), enabled);
    QCOMPARE(rig.action(QStringLiteral("Save Compare"))->isEnabled(), checked);
    for (const char* text : {"Rename", "Close ", "Close All", "Delete"})
        QCOMPARE(rig.action(QLatin1String(text))->isEnabled(), enabled && !checked);
    // Menu state changes send nothing back to the fakes.
    QVERIFY(rig.log.isEmpty());
}

// Select All and Deselect All are listed only while select buttons are shown. The flag starts
// hidden (set by init), so the steps expect six entries, then eight, eight again, six and eight.
void tst_ZVThumbnailList::menuEntries()
{
    Rig rig;
    rig.strip.AddThumbnail(image(QStringLiteral("a.png")), 0);
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    const QStringList six{"Rename", "Close ", "Close All", "Delete", "Compare", "Save Compare"};
    const QStringList eight = QStringList{"Select All", "Deselect All"} + six;
    QPushButton* button = rig.strip.GetImageThumbnails().first()->GetSelectButton();

    const struct
    {
        // -1 skips the signal for that step, so the first step checks the state init left.
        int hiddenFlag; // -1: no event
        QStringList entries;
    } steps[] = {{-1, six}, {0, eight}, {0, eight}, {1, six}, {0, eight}};
    for (const auto& step : steps) {
        if (step.hiddenFlag >= 0)
            emit rig.stack.sglSetSelectButtonHiddenFlag(step.hiddenFlag != 0);
        // Each tile's select button is visible exactly when the shared static flag says it is not
        // hidden.
        QCOMPARE(button->isVisible(), !ZVThumbnailFrame::s_selectButtonHide);
        QStringList shown;
        // Records the entries the popup actually lists, then closes it so showMenu returns.
        ZVTest::onNextPopup([&](QMenu* menu) {
            shown = StripFakes::entryTexts(menu);
            menu->close();
        });
        rig.strip.showMenu(QPoint(20, 20));
        QCOMPARE(shown, step.entries);
    }
}

// Checks which tile the menu acts on, depending on where the right click lands.
void tst_ZVThumbnailList::menuTargets()
{
    Rig rig;
    rig.strip.AddThumbnail(image(QStringLiteral("a.png")), 0);
    rig.strip.AddThumbnail(image(QStringLiteral("b.png")), 0);
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    ZVThumbnailFrame* a = rig.tile(QStringLiteral("a.png"));

    // A right click on a tile makes it current and highlighted while its menu runs.
    ZVThumbnailFrame* seen = nullptr;
    ZVTest::onNextPopup([&](QMenu* menu) {
        seen = rig.strip.GetCurThumbnail();
        menu->close();
    });
    QTest::mouseClick(a, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(seen, a);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, a);

    // A right click on the strip's free area keeps the current tile.
    seen = nullptr;
    ZVTest::onNextPopup([&](QMenu* menu) {
        seen = rig.strip.GetCurThumbnail();
        menu->close();
    });
    QWidget* content = rig.strip.GetContentWidget();
    // Close to the bottom of the 400-pixel-high content, below the two tiles, where only the
    // spacer's free area lies.
    QTest::mouseClick(content, Qt::RightButton, Qt::NoModifier, QPoint(5, content->height() - 5));
    QCOMPARE(seen, a);

    // A left click on the free area runs no menu.
    QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, QPoint(5, content->height() - 5));
    // No popup is left open after a left click on the free area.
    QVERIFY(!QApplication::activePopupWidget());
}

// target is the tile made current and then closed. %1 to %3 are the keys of a, b and c. next is
// the tile expected to be current afterwards (empty for none). kept means the stack refuses to
// close the view.
void tst_ZVThumbnailList::close_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("kept");

    // a, b and c are opened in this order; the target is made current by a click.
    QTest::newRow("first of three") << "a.png" << QStringList{"close %1"} << "b.png" << false;
    QTest::newRow("middle of three") << "b.png" << QStringList{"close %2"} << "c.png" << false;
    QTest::newRow("last of three") << "c.png" << QStringList{"close %3"} << "b.png" << false;
    // Closing an unopened or video tile sends nothing to the stack and leaves no current tile.
    QTest::newRow("unopened tile") << "d.png" << QStringList() << "" << false;
    QTest::newRow("video tile") << "clip.avi" << QStringList() << "" << false;
    // When the stack keeps the view, the tile is neither removed nor hidden and stays current,
    // with all three keys still in place.
    QTest::newRow("the stack keeps the view") << "b.png" << QStringList{"close %2"} << "b.png" << true;
}

void tst_ZVThumbnailList::close()
{
    QFETCH(QString, target);
    QFETCH(QStringList, log);
    QFETCH(QString, next);
    QFETCH(bool, kept);

    Rig rig;
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    // Read before any opening, so a, b and c, clicked in that order, get keys n + 1, n + 2 and n +
    // 3.
    const int n = ZVThumbnailFrame::s_openedImgNum;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.click(rig.tile(QLatin1String(name)));
    if (target == QLatin1String("clip.avi")) {
        const QString clip = writeVideo(m_dir->filePath(target), 64, 48);
        if (clip.isEmpty())
            QSKIP("OpenCV cannot write video here");
        rig.strip.AddThumbnail(clip, 0);
    }
    ZVThumbnailFrame* tile = rig.tile(target);
    // An opened image tile is made current with a left click, which also brings its view to the
    // front. Any other tile uses a right click, so that nothing is opened.
    if (tile->IsImageOpened() && tile->GetThumbnailType() == 0)
        rig.click(tile);
    else
        rig.rightClick(tile);
    // The stack shows the view of the clicked tile; closing happens on the current tile.
    rig.stack.m_bKeepOnClose = kept;
    rig.log.clear();
    QCOMPARE(rig.strip.GetCurThumbnail(), tile);

    rig.action(QStringLiteral("Close "))->trigger();
    QCOMPARE(rig.log, keyed(log, n));
    QVERIFY(messages().isEmpty());
    const QList<ZVThumbnailFrame*> all = rig.strip.GetImageThumbnails() + rig.strip.GetOtherThumbnails();
    QCOMPARE(all.contains(tile), kept);
    // Guards the tile so its deferred deletion can be seen without touching a freed object.
    const QPointer<ZVThumbnailFrame> guard = tile;
    if (kept)
        QTRY_VERIFY(tile->parentWidget()->isVisible());
    else
        QVERIFY(tile->parentWidget()->isHidden());
    // A closed tile is freed with its background frame once control is back in the event loop.
    QTRY_COMPARE(guard.isNull(), !kept);
    if (kept) {
        QCOMPARE(rig.strip.GetCurThumbnail(), tile);
        QCOMPARE(keysOf(rig.strip.GetOpenedThumbnails()), QList<int>({n + 1, n + 2, n + 3}));
        return;
    }
    QVERIFY(!rig.strip.GetOpenedThumbnails().contains(tile));
    // After a close, the strip's opened tiles and the stack's views still hold the same keys in
    // the same order.
    QCOMPARE(keysOf(rig.strip.GetOpenedThumbnails()), rig.stack.keys());
    ZVThumbnailFrame* expected = next.isEmpty() ? nullptr : rig.tile(next);
    QCOMPARE(rig.strip.GetCurThumbnail(), expected);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, expected);
    // The stack also shows the view of the tile that became current.
    if (expected)
        QCOMPARE(rig.stack.currentKey(), expected->GetImageKey());
}

// tiles is how many tiles are made, answer the queued reply (1 yes, 0 no), asked whether a
// confirmation is expected, and closed whether everything goes.
void tst_ZVThumbnailList::closeAll_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    QTest::newRow("yes") << 4 << 1 << true << true;
    QTest::newRow("no") << 4 << 0 << true << false;
    QTest::newRow("empty strip") << 0 << 1 << false << false;
}

void tst_ZVThumbnailList::closeAll()
{
    QFETCH(int, tiles);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);

    Rig rig;
    if (tiles) {
        const QString clip = writeVideo(m_dir->filePath(QStringLiteral("clip.avi")), 64, 48);
        for (const char* name : {"a.png", "b.png", "c.png"})
            rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
        // The fourth tile is a capture group of 4 made from the clip, or from an image when no
        // video can be written. Either way it lands in the other list, so there are four tiles in
        // all.
        rig.strip.AddThumbnail(clip.isEmpty() ? image(QStringLiteral("d.png")) : clip, 4);
        rig.click(rig.tile(QStringLiteral("a.png")));
        rig.click(rig.tile(QStringLiteral("c.png")));
    }
    rig.log.clear();
    ZVMessageBox::QueueTestAnswer(answer);
    rig.action(QStringLiteral("Close All"))->trigger();
    // On an empty strip the question is not asked and the queued answer is left unused.
    QCOMPARE(messages(), asked ? QStringList({question(QStringLiteral("Are you sure to close all image?"))}) : QStringList());
    QCOMPARE(rig.log, closed ? QStringList({"closeall"}) : QStringList());
    const int left = rig.strip.GetImageThumbnails().size() + rig.strip.GetOtherThumbnails().size();
    QCOMPARE(left, closed ? 0 : tiles);
    if (closed) {
        QVERIFY(rig.strip.GetOpenedThumbnails().isEmpty());
        QVERIFY(!rig.strip.GetCurThumbnail());
        QVERIFY(!ZVThumbnailFrame::s_pActiveThumbnail);
        // Closing hides each background frame at once; the frames are freed only when deferred
        // deletions run.
        for (QFrame* frame : rig.strip.GetContentWidget()->findChildren<QFrame*>(QStringLiteral("ZVThumbnailBackgroundFrame")))
            QVERIFY(frame->isHidden());
        // The deferred deletions are run here directly, so that the frames can be counted without
        // waiting for the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rig.strip.GetContentWidget()->findChildren<QFrame*>(QStringLiteral("ZVThumbnailBackgroundFrame")).isEmpty());
    }
}

void tst_ZVThumbnailList::closedFromTileMenuIsFreed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("next");

    QTest::newRow("Close, opened tile") << "Close " << "b.png" << "c.png";
    QTest::newRow("Close, unopened tile") << "Close " << "d.png" << "";
    QTest::newRow("Delete, opened tile") << "Delete" << "b.png" << "c.png";
    QTest::newRow("Close All") << "Close All" << "b.png" << "";
}

// Close, Delete and Close All run inside the tile's own mouse handler, through its menu: the
// tiles they remove are freed once the handler has returned, and the strip keeps no pointer
// to them.
void tst_ZVThumbnailList::closedFromTileMenuIsFreed()
{
    QFETCH(QString, entry);
    QFETCH(QString, target);
    QFETCH(QString, next);

    Rig rig;
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.click(rig.tile(QLatin1String(name)));
    // Guards for the tiles expected to be freed: every image tile for Close All, otherwise only
    // the target. The capture list is empty here.
    QList<QPointer<ZVThumbnailFrame>> gone;
    for (ZVThumbnailFrame* t : rig.strip.GetImageThumbnails()) {
        if (entry == QLatin1String("Close All") || QFileInfo(t->GetImagePath()).fileName() == target)
            gone.append(t);
    }
    const int frames = rig.strip.GetContentWidget()->findChildren<QFrame*>(QStringLiteral("ZVThumbnailBackgroundFrame")).size();

    // Delete and Close All ask first, so a "yes" is queued for them. Close does not ask.
    if (entry != QLatin1String("Close "))
        ZVMessageBox::QueueTestAnswer(1);
    // The entry is triggered from inside the popup handler, so it runs while the tile's own
    // right-click handling is still on the call stack.
    ZVTest::onNextPopup([&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->text() == entry)
                a->trigger();
        }
        menu->close();
    });
    QTest::mouseClick(rig.tile(target), Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    // The deletions are run only after the mouse handler has returned, which is the point at which
    // the removed tiles may be freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const QPointer<ZVThumbnailFrame>& t : gone)
        QVERIFY(t.isNull());
    // Exactly one background frame is gone for each freed tile.
    QCOMPARE(rig.strip.GetContentWidget()->findChildren<QFrame*>(QStringLiteral("ZVThumbnailBackgroundFrame")).size(),
             frames - gone.size());
    ZVThumbnailFrame* expected = next.isEmpty() ? nullptr : rig.tile(next);
    QCOMPARE(rig.strip.GetCurThumbnail(), expected);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, expected);
    QCOMPARE(keysOf(rig.strip.GetOpenedThumbnails()), rig.stack.keys());

    // The strip goes on working: a remaining tile opens and shows its view.
    if (ZVThumbnailFrame* d = rig.tile(QStringLiteral("d.png"))) {
        rig.click(d);
        QCOMPARE(rig.strip.GetCurThumbnail(), d);
        QCOMPARE(rig.stack.currentKey(), d->GetImageKey());
    }
}

// target chooses the tile under Delete, answer is the queued reply, log lists the expected
// requests, and failure is the text expected after "Delete failed.\n".
void tst_ZVThumbnailList::deleteFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("failure");

    QTest::newRow("answered no") << "opened" << 0 << QStringList() << "";
    // first.png is opened first and takes key n + 1, so a.png's view is %2. The stack's close hook
    // logs "gone", which shows the file was removed before its view was closed.
    QTest::newRow("opened tile: the file goes first") << "opened" << 1 << QStringList{"close %2", "a.png gone"} << "";
    // Deleting an unopened tile removes the file and the tile without sending anything to the
    // stack.
    QTest::newRow("unopened tile") << "unopened" << 1 << QStringList() << "";
    QTest::newRow("picture only") << "picture" << 1 << QStringList() << "";
    // A proc file that exists as a regular file but cannot be removed. The failure notice ends
    // with its file name.
    QTest::newRow("file cannot be removed") << "unremovable" << 1 << QStringList() << "cmdline";
    // The opened tile's path is replaced by a folder with content, so the removal fails and the
    // notice names a.png.
    QTest::newRow("opened, its path now a folder") << "folder" << 1 << QStringList() << "a.png";
}

void tst_ZVThumbnailList::deleteFile()
{
    QFETCH(QString, target);
    QFETCH(int, answer);
    QFETCH(QStringList, log);
    QFETCH(QString, failure);

    Rig rig;
    const int n = ZVThumbnailFrame::s_openedImgNum;
    // first.png is opened before the target, so one other view exists throughout and must survive
    // every row.
    rig.strip.AddThumbnail(image(QStringLiteral("first.png")), 0);
    rig.click(rig.tile(QStringLiteral("first.png")));
    const QString a = image(QStringLiteral("a.png"));
    ZVThumbnailFrame* tile = nullptr;
    QString path = a;
    if (target == QLatin1String("picture") || target == QLatin1String("unremovable")) {
        // The picture row has no path. The unremovable row uses the proc file, which the next line
        // checks exists as a file.
        path = target == QLatin1String("picture") ? QString() : QStringLiteral("/proc/self/cmdline");
        QVERIFY(target == QLatin1String("picture") || QFileInfo(path).isFile());
        // A tile built from a.png's pixels but given the chosen path. It is added last, so it is
        // the last image tile.
        rig.strip.AddThumbnail(QImage(a), path, 0, 0);
        tile = rig.strip.GetImageThumbnails().last();
    } else {
        rig.strip.AddThumbnail(a, 0);
        tile = rig.tile(QStringLiteral("a.png"));
    }
    if (target == QLatin1String("opened") || target == QLatin1String("folder"))
        rig.click(tile);
    else
        rig.rightClick(tile);
    if (target == QLatin1String("folder")) {
        // The file moves away, and a folder with a child takes its path, so the tile's path still
        // exists but is no longer a file.
        QVERIFY(QFile::rename(a, a + QStringLiteral(".moved")));
        QVERIFY(!makeFolder(a + QStringLiteral("/inside")).isEmpty());
    }
    // Called by the fake stack when it closes a view. It records whether a.png was still on disk
    // at that moment.
    rig.stack.m_fnOnClose = [&](int) {
        rig.log.append(QStringLiteral("a.png %1").arg(QFileInfo::exists(a) ? "still there" : "gone"));
    };
    const bool wasOpened = rig.strip.GetOpenedThumbnails().contains(tile);
    rig.log.clear();
    QCOMPARE(rig.strip.GetCurThumbnail(), tile);

    ZVMessageBox::QueueTestAnswer(answer);
    rig.action(QStringLiteral("Delete"))->trigger();
    QCOMPARE(rig.log, keyed(log, n));
    QStringList expected{question(QStringLiteral("Are you sure to delete?"))};
    if (!failure.isEmpty())
        expected.append(about(QStringLiteral("Delete failed.\n") + failure));
    QCOMPARE(messages(), expected);

    // The file and tile go only on a "yes" with no failure. A "no" or a failed removal leaves the
    // tile, its opened state and its current mark as they were.
    const bool removed = answer == 1 && failure.isEmpty();
    // The picture tile has no path to check on disk.
    if (!path.isEmpty())
        QCOMPARE(QFileInfo::exists(path), !removed);
    const QList<ZVThumbnailFrame*> all = rig.strip.GetImageThumbnails();
    QCOMPARE(all.contains(tile), !removed);
    QCOMPARE(rig.strip.GetOpenedThumbnails().contains(tile), wasOpened && !removed);
    QCOMPARE(rig.strip.GetCurThumbnail() == tile, !removed);
    // The first image's view and tile stay in every case.
    QVERIFY(rig.strip.GetOpenedThumbnails().contains(rig.tile(QStringLiteral("first.png"))));
    QCOMPARE(keysOf(rig.strip.GetOpenedThumbnails()), rig.stack.keys());
}

// After the only opened tile is closed there is no current tile, and the tile-targeted entries
// then do nothing.
void tst_ZVThumbnailList::currentTileAfterLastClose()
{
    Rig rig;
    const QString a = image(QStringLiteral("a.png"));
    rig.strip.AddThumbnail(a, 0);
    rig.click(rig.tile(QStringLiteral("a.png")));
    ZVThumbnailFrame* tile = rig.strip.GetCurThumbnail();
    QVERIFY(tile);
    rig.action(QStringLiteral("Close "))->trigger();
    QVERIFY(rig.stack.m_views.isEmpty());
    QVERIFY(!rig.strip.GetCurThumbnail());

    // The menu's entries now have no target: nothing is asked, renamed or deleted.
    rig.log.clear();
    // A "yes" is queued so that, if Delete did ask, it would go on to delete. The empty message
    // log and the file still on disk show it asked nothing.
    ZVMessageBox::QueueTestAnswer(1);
    for (const char* text : {"Delete", "Rename", "Close "})
        rig.action(QLatin1String(text))->trigger();
    QVERIFY(messages().isEmpty());
    QVERIFY(rig.log.isEmpty());
    QVERIFY(QFileInfo::exists(a));
}

// failure selects how c.png's read fails. Every memory failure gives the "Out of memory." text
// with no reason in brackets, and OpenCV errors other than memory give the plain text.
void tst_ZVThumbnailList::failedReadKeepsViews_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("Image open failed.\nc.png");
    const QString memory = QStringLiteral("Out of memory. Image open failed.\nc.png");
    QTest::newRow("file no longer a picture") << 0 << failed + QStringLiteral(" (unknown format)");
    QTest::newRow("reader: std::bad_alloc") << 1 << memory;
    QTest::newRow("reader: OpenCV out of memory") << 2 << memory;
    QTest::newRow("reader: other OpenCV error") << 3 << failed;
    QTest::newRow("allocation refused inside the reader") << 4 << memory;
    QTest::newRow("reader: empty result") << 5 << failed;
}

void tst_ZVThumbnailList::failedReadKeepsViews()
{
    QFETCH(int, failure);
    QFETCH(QString, message);

    Rig rig;
    const int n = ZVThumbnailFrame::s_openedImgNum;
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    rig.click(rig.tile(QStringLiteral("a.png")));
    rig.click(rig.tile(QStringLiteral("b.png")));
    // a and b are open under n + 1 and n + 2. The failed opening of c must leave exactly these.
    const QList<int> views = rig.stack.keys();
    QCOMPARE(views, QList<int>({n + 1, n + 2}));

    switch (failure) {
    case 0:
        // c.png is overwritten with text after its tile was made, so the reader rejects it at
        // click time.
        QVERIFY(!writeBytes(m_dir->filePath(QStringLiteral("c.png")), "text").isEmpty());
        break;
    case 1:
        // Each case swaps in its own reader through the hook, and cleanup restores the real one
        // afterwards.
        ZVThumbnailList::s_pfnReadImageFile = [](const QString&, int, cv::MatAllocator*) -> cv::Mat { throw std::bad_alloc(); };
        break;
    case 2:
        ZVThumbnailList::s_pfnReadImageFile = [](const QString&, int, cv::MatAllocator*) -> cv::Mat {
            throw cv::Exception(cv::Error::StsNoMem, "no memory", "reader", __FILE__, __LINE__);
        };
        break;
    case 3:
        ZVThumbnailList::s_pfnReadImageFile = [](const QString&, int, cv::MatAllocator*) -> cv::Mat {
            throw cv::Exception(cv::Error::StsError, "bad data", "reader", __FILE__, __LINE__);
        };
        break;
    case 4:
        // As the reading gate does: an allocation fails, the exception is caught, nothing comes back.
        ZVThumbnailList::s_pfnReadImageFile = [](const QString&, int, cv::MatAllocator* allocator) -> cv::Mat {
            try {
                cv::Mat pixels;
                pixels.allocator = allocator;
                // 2^20 × 2^20 × 2^10 = 2^50 bytes, an allocation the strip's allocator refuses.
                // The reader swallows the exception and returns an empty matrix, yet the expected
                // message is the out-of-memory one.
                const int sizes[] = {1 << 20, 1 << 20, 1 << 10};
                pixels.create(3, sizes, CV_8U);
            } catch (const std::exception&) {
            }
            return cv::Mat();
        };
        break;
    default:
        ZVThumbnailList::s_pfnReadImageFile = [](const QString&, int, cv::MatAllocator*) { return cv::Mat(); };
        break;
    }
    rig.log.clear();
    ZVThumbnailFrame* c = rig.tile(QStringLiteral("c.png"));
    rig.click(c);
    // One notice and no request to the fakes: a failed read sends nothing to the stack.
    QCOMPARE(messages(), QStringList({about(message)}));
    QVERIFY(rig.log.isEmpty());
    QVERIFY(!c->IsImageOpened());
    // Views that were already open stay, under the same keys, both in the stack and in the strip.
    QCOMPARE(rig.stack.keys(), views);
    QCOMPARE(keysOf(rig.strip.GetOpenedThumbnails()), views);
    QVERIFY(rig.tile(QStringLiteral("a.png"))->IsImageOpened());

    // A file that fails to be added adds nothing, with the same message.
    ZVMessageBox::ClearTestLog();
    // Adding the same failing file shows the same notice and adds no tile, so the image list keeps
    // its 3 tiles.
    rig.strip.AddThumbnail(m_dir->filePath(QStringLiteral("c.png")), 0);
    QCOMPARE(messages(), QStringList({about(message)}));
    QCOMPARE(rig.strip.GetImageThumbnails().size(), 3);
}

void tst_ZVThumbnailList::selectAll()
{
    Rig rig;
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    const int n = ZVThumbnailFrame::s_openedImgNum;
    rig.click(rig.tile(QStringLiteral("a.png")));
    // The select buttons are shown, so they can hold check marks.
    emit rig.stack.sglSetSelectButtonHiddenFlag(false);
    rig.log.clear();

    rig.action(QStringLiteral("Select All"))->trigger();
    // Select All sends one "checkall 1" to the stack, then goes through the image tiles in order:
    // each is shown, opened first if needed, and marked by key. a already holds n + 1, so b and c
    // get n + 2 and n + 3.
    QCOMPARE(rig.log, keyed({"checkall 1", "show %1", "check %1 1", "new b.png %2", "show %2", "check %2 1", "new c.png %3",
                             "show %3", "check %3 1"},
                            n));
    // The last tile handled, c, is the one left in front.
    QCOMPARE(rig.stack.currentKey(), n + 3);
    for (ZVThumbnailFrame* t : rig.strip.GetImageThumbnails()) {
        QVERIFY(t->GetSelectButton()->isChecked());
        QCOMPARE(t->GetSelectButton()->objectName(), QStringLiteral("pushButtonSelectThumbnailChecked"));
    }

    rig.log.clear();
    rig.action(QStringLiteral("Deselect All"))->trigger();
    // All three are open by now, so Deselect All only shows and unmarks them, with no "new"
    // entries.
    QCOMPARE(rig.log, keyed({"checkall 0", "show %1", "check %1 0", "show %2", "check %2 0", "show %3", "check %3 0"}, n));

    // Image event 19, relayed by the stack: the same without the request back to it.
    rig.log.clear();
    // Driven by the stack's signal, the strip repeats the per-tile steps but sends no "checkall"
    // back to the stack.
    emit rig.stack.sglSetAllThumbnailChecked(true);
    QCOMPARE(rig.log, keyed({"show %1", "check %1 1", "show %2", "check %2 1", "show %3", "check %3 1"}, n));
}

void tst_ZVThumbnailList::checkMarksByKey()
{
    Rig rig;
    // Set before the tiles are made, so their select buttons exist in the shown state and can be
    // clicked.
    ZVThumbnailFrame::s_selectButtonHide = false;
    QVERIFY(ZVTest::showAndWait(&rig.strip));
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    rig.strip.AddThumbnail(QImage(image(QStringLiteral("p.png"))), QString(), 0, 0);
    const int n = ZVThumbnailFrame::s_openedImgNum;
    // b is clicked before a, so b holds n + 1 and a holds n + 2, which is why a's mark below uses
    // %2.
    rig.click(rig.tile(QStringLiteral("b.png")));
    rig.click(rig.tile(QStringLiteral("a.png")));
    rig.log.clear();

    const struct
    {
        ZVThumbnailFrame* tile;
        QStringList log;
    } steps[] = {
        {rig.tile(QStringLiteral("a.png")), {"show %2", "check %2 1"}},
        {rig.tile(QStringLiteral("c.png")), {"new c.png %3", "show %3", "check %3 1"}},
        {rig.strip.GetImageThumbnails().last(), {}},
    };
    for (const auto& step : steps) {
        rig.log.clear();
        QTest::mouseClick(step.tile->GetSelectButton(), Qt::LeftButton);
        QCOMPARE(rig.log, keyed(step.log, n));
    }
}

// offered is the complete base name shown in the dialog, and typed replaces it while the extension
// is kept. For example, "scan.001" becomes "scan.002", giving "scan.002.png".
void tst_ZVThumbnailList::rename_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("renamed");
    QTest::addColumn<bool>("failed");

    QTest::newRow("opened image") << "a.png" << true << "b" << true << "a" << QStringList{"rename %1 b.png"} << "b.png" << false;
    QTest::newRow("unopened image") << "a.png" << false << "b" << true << "a" << QStringList() << "b.png" << false;
    QTest::newRow("complete base name offered") << "scan.001.png" << true << "scan.002" << true << "scan.001"
                                                << QStringList{"rename %1 scan.002.png"} << "scan.002.png" << false;
    // A name already in use, one containing a slash, and an empty name each fail with "Rename
    // Failed." and leave the file in place. A cancelled dialog shows nothing.
    QTest::newRow("name taken") << "a.png" << true << "taken" << true << "a" << QStringList() << "" << true;
    QTest::newRow("name with a slash") << "a.png" << true << "../b" << true << "a" << QStringList() << "" << true;
    QTest::newRow("empty name") << "a.png" << true << "" << true << "a" << QStringList() << "" << true;
    QTest::newRow("dialog cancelled") << "a.png" << true << "b" << false << "a" << QStringList() << "" << false;
}

void tst_ZVThumbnailList::rename()
{
    QFETCH(QString, file);
    QFETCH(bool, open);
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, offered);
    QFETCH(QStringList, log);
    QFETCH(QString, renamed);
    QFETCH(bool, failed);

    Rig rig;
    const QString path = image(file);
    // Creates taken.png beside the tile's file, so renaming to "taken" collides with it.
    image(QStringLiteral("taken.png"));
    rig.strip.AddThumbnail(path, 0);
    ZVThumbnailFrame* tile = rig.strip.GetImageThumbnails().first();
    const int n = ZVThumbnailFrame::s_openedImgNum;
    if (open)
        rig.click(tile);
    else
        rig.rightClick(tile);
    rig.log.clear();

    QString shown;
    // Runs while the rename dialog is open. It reads the offered name, types the new one, then
    // accepts with the dialog's button or cancels with Escape.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        shown = edit->text();
        edit->setText(typed);
        if (accept)
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButton_2")), Qt::LeftButton);
        else
            QTest::keyClick(edit, Qt::Key_Escape);
    });
    rig.action(QStringLiteral("Rename"))->trigger();
    QCOMPARE(shown, offered);
    QCOMPARE(rig.log, keyed(log, n));
    QCOMPARE(messages(), failed ? QStringList({about(QStringLiteral("Rename Failed."))}) : QStringList());
    // The dialog is gone once the action returns, so no dialog is left as a child of the strip.
    QVERIFY(!rig.strip.findChild<QDialog*>());
    // The expected path is the renamed file in the same folder, or the unchanged path when the
    // rename did not happen.
    const QString target = renamed.isEmpty() ? path : QDir(m_dir->path()).absoluteFilePath(renamed);
    QCOMPARE(tile->GetImagePath(), target);
    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(QFileInfo::exists(path), renamed.isEmpty());
    // For an opened tile the stack's view is moved to the new path as well, and the log shows one
    // "rename" with the key.
    if (open && !renamed.isEmpty())
        QCOMPARE(rig.stack.view(tile->GetImageKey())->path, target);
}

void tst_ZVThumbnailList::eventTwoTile()
{
    Rig rig;
    QImage picture(80, 60, QImage::Format_RGB888);
    picture.fill(QColor(10, 200, 90));
    const int n = ZVThumbnailFrame::s_openedImgNum;
    // The fake stack makes a view from the picture, and the strip gets an opened tile for it under
    // key n + 1, with no path.
    const int key = rig.stack.makeEventTwoView(picture);
    QCOMPARE(key, n + 1);
    QCOMPARE(rig.pendingKey(), -1);
    QCOMPARE(rig.strip.GetImageThumbnails().size(), 1);
    ZVThumbnailFrame* tile = rig.strip.GetImageThumbnails().first();
    QVERIFY(tile->IsImageOpened());
    QCOMPARE(tile->GetImageKey(), key);
    QVERIFY(tile->GetImagePath().isEmpty());
    QCOMPARE(rig.strip.GetOpenedThumbnails(), QList<ZVThumbnailFrame*>{tile});

    // The view already exists, so the click only shows it.
    rig.click(tile);
    QCOMPARE(rig.log, QStringList({QStringLiteral("show %1").arg(key)}));

    // Made unopened, it cannot be opened again and counts as no tile for a compare.
    rig.strip.CloseOpenedImages();
    rig.log.clear();
    // Once made unopened, the tile has no file to reopen, so the click sends nothing. The tile
    // still becomes current, and Compare gets -1 for it with no message.
    rig.click(tile);
    QVERIFY(rig.log.isEmpty());
    QVERIFY(!tile->IsImageOpened());
    QCOMPARE(rig.strip.GetCurThumbnail(), tile);
    rig.action(QStringLiteral("Compare"))->trigger();
    QCOMPARE(rig.log, QStringList({"compare -1"}));
    QVERIFY(messages().isEmpty());
}

void tst_ZVThumbnailList::closeOpenedImages()
{
    Rig rig;
    for (const char* name : {"a.png", "b.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    const int n = ZVThumbnailFrame::s_openedImgNum;
    rig.click(rig.tile(QStringLiteral("a.png")));
    rig.click(rig.tile(QStringLiteral("b.png")));
    rig.log.clear();

    // One "closeall" closes every view, but the tiles stay visible in the strip.
    rig.strip.CloseOpenedImages();
    QCOMPARE(rig.log, QStringList({"closeall"}));
    QCOMPARE(rig.strip.GetImageThumbnails().size(), 2);
    QVERIFY(rig.strip.GetOpenedThumbnails().isEmpty());
    for (ZVThumbnailFrame* t : rig.strip.GetImageThumbnails()) {
        QVERIFY(!t->IsImageOpened());
        QVERIFY(t->parentWidget()->isVisibleTo(&rig.strip));
    }

    // The next opening gives a new key.
    rig.log.clear();
    rig.click(rig.tile(QStringLiteral("a.png")));
    // Keys are not reused: n + 1 and n + 2 were taken before, so a's new view gets n + 3.
    QCOMPARE(rig.log, keyed({"new a.png %3", "show %3"}, n));
}

void tst_ZVThumbnailList::activateThumbnail_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("current");

    // offset: 1 and 2 are the keys of a and b; 0 stands for -1.
    QTest::newRow("key of b") << 2 << "b.png";
    QTest::newRow("key of a") << 1 << "a.png";
    QTest::newRow("no such key") << 500 << "c.png";
    QTest::newRow("-1") << 0 << "c.png";
}

void tst_ZVThumbnailList::activateThumbnail()
{
    QFETCH(int, offset);
    QFETCH(QString, current);

    Rig rig;
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    const int n = ZVThumbnailFrame::s_openedImgNum;
    rig.click(rig.tile(QStringLiteral("a.png")));
    rig.click(rig.tile(QStringLiteral("b.png")));
    // c is made current by a right click, without opening it, so a key that matches no tile leaves
    // c current.
    rig.rightClick(rig.tile(QStringLiteral("c.png")));

    // A known key makes its tile current and highlighted. An unknown key or -1 changes neither.
    emit rig.stack.sglActivateThumbnail(offset ? n + offset : -1);
    QCOMPARE(rig.strip.GetCurThumbnail(), rig.tile(current));
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, rig.tile(current));
}

void tst_ZVThumbnailList::captureGroupFolder()
{
    Rig rig;
    const QString folder = m_dir->filePath(QStringLiteral("capture #2"));
    QVERIFY(!makeFolder(folder).isEmpty());
    // A capture group of 6 whose first file lies in a folder whose name holds a space and a '#'.
    rig.strip.AddThumbnail(writeImage(folder + QStringLiteral("/cap_0001.png"), 64, 48), 6);
    ZVThumbnailFrame* tile = rig.strip.GetOtherThumbnails().first();
    QTest::mouseClick(tile, Qt::LeftButton);
    // The single click sends nothing. The double click hands the host the absolute path of the
    // capture folder, exactly once.
    QTest::mouseDClick(tile, Qt::LeftButton);
    QCOMPARE(rig.host.m_folders, QStringList({QFileInfo(folder).absoluteFilePath()}));
    QVERIFY(rig.log.isEmpty());
}

// index is the position in the image list. c, at 2, is made current first. Positions outside 0 to
// 2 remove nothing.
void tst_ZVThumbnailList::removeThumbnail_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("first") << 0 << QStringList{"b.png", "c.png"};
    QTest::newRow("current one") << 2 << QStringList{"a.png", "b.png"};
    QTest::newRow("past the end") << 3 << QStringList{"a.png", "b.png", "c.png"};
    QTest::newRow("negative") << -1 << QStringList{"a.png", "b.png", "c.png"};
}

void tst_ZVThumbnailList::removeThumbnail()
{
    QFETCH(int, index);
    QFETCH(QStringList, left);

    Rig rig;
    for (const char* name : {"a.png", "b.png", "c.png"})
        rig.strip.AddThumbnail(image(QLatin1String(name)), 0);
    ZVThumbnailFrame* c = rig.tile(QStringLiteral("c.png"));
    rig.rightClick(c);
    // The tile expected to go, or nullptr for an index out of range.
    ZVThumbnailFrame* removed = index >= 0 && index < 3 ? rig.strip.GetImageThumbnails().at(index) : nullptr;

    QList<ZVThumbnailFrame*> list = rig.strip.GetImageThumbnails();
    // Called with a copy of the image list, yet the strip's own image list shows the removal
    // afterwards.
    rig.strip.RemoveThumbnail(list, index);
    QStringList names;
    for (ZVThumbnailFrame* t : rig.strip.GetImageThumbnails())
        names.append(QFileInfo(t->GetImagePath()).fileName());
    QCOMPARE(names, left);
    QVERIFY(rig.log.isEmpty());
    if (!removed) {
        QCOMPARE(rig.strip.GetCurThumbnail(), c);
        return;
    }
    // The removed tile's frame is hidden at once, and the active highlight is cleared by any
    // removal.
    QVERIFY(removed->parentWidget()->isHidden());
    QVERIFY(!ZVThumbnailFrame::s_pActiveThumbnail);
    // The current mark is cleared only when the current tile itself was removed.
    QCOMPARE(rig.strip.GetCurThumbnail(), removed == c ? nullptr : c);
    const QPointer<ZVThumbnailFrame> guard = removed;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());

    QList<ZVThumbnailFrame*> empty;
    // An empty list with index 0 removes nothing and does not fail.
    rig.strip.RemoveThumbnail(empty, 0);
    QCOMPARE(rig.strip.GetImageThumbnails().size(), left.size());
}

// type is the OpenCV type expected in the matrix, or -1 when loading should fail with the given
// notice.
void tst_ZVThumbnailList::loadImage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");

    QTest::newRow("8-bit colour PNG") << "a.png" << int(CV_8UC3) << "";
    // A 16-bit single-channel file keeps its depth and channel count, so it comes back as
    // CV_16UC1.
    QTest::newRow("16-bit grey PNG") << "deep.png" << int(CV_16UC1) << "";
    QTest::newRow("DICOM") << "scan.dcm" << int(CV_8UC3) << "";
    QTest::newRow("not an image") << "notes.png" << -1 << "Image open failed.\nnotes.png (unknown format)";
    QTest::newRow("compressed DICOM") << "compressed.dcm" << -1 << "Image open failed.\ncompressed.dcm (unsupported encoding)";
}

void tst_ZVThumbnailList::loadImage()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(QString, message);

    const QString path = m_dir->filePath(file);
    const cv::Mat colour(48, 64, CV_8UC3, cv::Scalar(20, 120, 220));
    if (file == QLatin1String("a.png"))
        QVERIFY(!image(file).isEmpty());
    else if (file == QLatin1String("deep.png"))
        QVERIFY(cv::imwrite(QFile::encodeName(path).toStdString(), cv::Mat(48, 64, CV_16UC1, cv::Scalar(40000))));
    else if (file == QLatin1String("scan.dcm"))
        QVERIFY(!writeDicom(path, colour).isEmpty());
    else if (file == QLatin1String("notes.png"))
        QVERIFY(!writeBytes(path, "text").isEmpty());
    else {
        ZVBadFiles::DicomOptions options;
        options.garbageFragments = true;
        QVERIFY(!writeBytes(path, ZVBadFiles::dicom(colour, options)).isEmpty());
    }

    Rig rig;
    // A non-empty 4 by 4 matrix is passed in, so the check can see that loadImage replaces it on
    // success and leaves it empty on failure.
    cv::Mat mat(4, 4, CV_8UC1, cv::Scalar(1));
    QCOMPARE(rig.strip.loadImage(path, mat), type >= 0);
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList({about(message)}));
    QVERIFY(rig.log.isEmpty());
    if (type < 0) {
        QVERIFY(mat.empty());
        return;
    }
    QCOMPARE(mat.type(), type);
    QCOMPARE(mat.size(), cv::Size(64, 48));
    // The matrix is the caller's own: it can be reallocated after the reader's work is done.
    mat.create(10, 10, CV_32FC1);
    QCOMPARE(mat.type(), int(CV_32FC1));
}

void tst_ZVThumbnailList::largeFileOpenedAtOnceDecodedOnce_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("file as it was") << false;
    QTest::newRow("file rewritten between") << true;
}

// A large file opened as soon as its tile is made (as the host opens files given to it), or at a
// later click, is decoded once, unless the file changed in between; the view shows the file as
// it is.
void tst_ZVThumbnailList::largeFileOpenedAtOnceDecodedOnce()
{
    QFETCH(bool, changed);
    Rig rig;
    const QString path = m_dir->filePath(QStringLiteral("large.png"));
    // 2048 × 2048 = 4,194,304 pixels of one grey value.
    cv::Mat pixels(2048, 2048, CV_8UC1, cv::Scalar::all(90));
    QVERIFY(cv::imwrite(path.toStdString(), pixels));
    rig.strip.AddThumbnail(path, 0);
    // Adding the tile decodes the file once, and that result is kept for the opening that follows.
    QCOMPARE(g_reads, 1);
    if (changed) {
        // When changed, the rewrite gives different values (30 overall and 200 in the top-left 64
        // by 64 block), so a stale decode would show up in the pixel checks.
        pixels.setTo(cv::Scalar::all(30));
        pixels(cv::Rect(0, 0, 64, 64)).setTo(cv::Scalar::all(200));
        QVERIFY(cv::imwrite(path.toStdString(), pixels));
    }
    ZVThumbnailFrame* tile = rig.tile(QStringLiteral("large.png"));
    QVERIFY(tile);
    rig.strip.slotSetCurrentView(tile);
    // An unchanged file is not read again when opened. A rewritten one is read a second time.
    QCOMPARE(g_reads, changed ? 2 : 1);
    QCOMPARE(rig.stack.m_views.size(), 1);
    const QImage& shown = rig.stack.m_views.first().image;
    QCOMPARE(shown.size(), QSize(2048, 2048));
    // The pixel at (10, 10) lies inside the 64 by 64 block, and (1000, 1000) lies outside it.
    QCOMPARE(qGray(shown.pixel(10, 10)), changed ? 200 : 90);
    QCOMPARE(qGray(shown.pixel(1000, 1000)), changed ? 30 : 90);

    // Kept past later turns of the event loop until the tile's open: a click later on reads
    // nothing again.
    rig.strip.AddThumbnail(path, 0);
    const int before = g_reads;
    // Lets later turns of the event loop run before the opening, which must still find the decode
    // made at adding.
    QCoreApplication::processEvents();
    rig.strip.slotSetCurrentView(rig.strip.GetImageThumbnails().last());
    QCOMPARE(g_reads, before);
}

// Decoding a large file shows the busy cursor and names the file in the status text meanwhile;
// the decode runs aside while the interface thread goes on (a timer started before it fires
// while it runs).
void tst_ZVThumbnailList::busyWhileDecodingLargeFile()
{
    Rig rig;
    const QString path = m_dir->filePath(QStringLiteral("scan.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 8 << 20 = 8,388,608 zero bytes. The reader is replaced below, so the content is never
    // decoded.
    QVERIFY(file.resize(8 << 20));
    file.close();
    QStringList shown;
    // Records each status text the busy guard shows, in order.
    ZVBusyGuard::s_fnShowStatus = [&shown](const QString& text) { shown.append(text); };
    // Static variables, so that the captureless lambdas, which the reader hook needs, can reach
    // them. The flags are atomics because the reader may run on another thread.
    static std::atomic<bool> s_ticked;
    static std::atomic<bool> s_aside;
    static Qt::CursorShape s_cursor;
    static QString s_text;
    s_ticked = false;
    s_aside = false;
    static const QThread* s_gui;
    s_gui = QThread::currentThread();
    // This zero-delay timer fires only if the interface thread's event loop turns while the decode
    // runs. It records the cursor and status text it sees at that moment.
    QTimer::singleShot(0, [] {
        // The interface thread, during the decode.
        s_cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        s_text = ZVBusyGuard::CurrentText();
        s_ticked = true;
    });
    // The reader notes whether it runs off the interface thread and waits up to 10 seconds for the
    // timer. The timer can fire only if the interface thread is not blocked.
    ZVThumbnailList::s_pfnReadImageFile = [](const QString&, int, cv::MatAllocator*) {
        s_aside = QThread::currentThread() != s_gui;
        QElapsedTimer waited;
        waited.start();
        while (!s_ticked && waited.elapsed() < 10000)
            QThread::msleep(5);
        return cv::Mat(40, 50, CV_8UC3, cv::Scalar(10, 20, 30));
    };
    rig.strip.AddThumbnail(path, 0);
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QVERIFY(s_aside);
    QVERIFY(s_ticked);
    QCOMPARE(s_cursor, Qt::WaitCursor);
    QCOMPARE(s_text, QStringLiteral("Opening scan.png..."));
    // The status shows the file name during the decode and is then cleared with an empty text.
    QCOMPARE(shown, (QStringList{QStringLiteral("Opening scan.png..."), QString()}));
    // The wait cursor is removed once adding returns.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(rig.strip.GetImageThumbnails().size(), 1);
}

void tst_ZVThumbnailList::largeByDeclaredPixels_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<bool>("large");
    // 2100 × 2100 = 4,410,000 declared pixels, which count as large although the file is small.
    // 1200 × 1200 = 1,440,000 pixels count as small although the file is large.
    QTest::newRow("flat 2100 x 2100 PNG of a few KB") << 2100 << false << true;
    QTest::newRow("noisy 1200 x 1200 PNG of 4 MB") << 1200 << true << false;
}

// Whether a file is decoded aside with the busy state follows the pixels its header declares,
// not its bytes: a flat picture of many pixels compresses to a few kilobytes and still takes
// long to decode, a noisy one of few pixels takes many bytes and decodes quickly.
void tst_ZVThumbnailList::largeByDeclaredPixels()
{
    QFETCH(int, side);
    QFETCH(bool, noise);
    QFETCH(bool, large);
    Rig rig;
    const QString path = m_dir->filePath(QStringLiteral("scan.png"));
    cv::Mat pixels(side, side, CV_8UC3, cv::Scalar(30, 60, 90));
    if (noise)
        cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
    QVERIFY(cv::imwrite(path.toStdString(), pixels));
    // Only the noisy picture reaches 4 << 20 = 4,194,304 bytes. Its raw data is 1200 × 1200 × 3 =
    // 4,320,000 bytes of random values, which barely compress.
    QCOMPARE(QFileInfo(path).size() >= (4 << 20), noise);

    static const QThread* s_gui;
    static std::atomic<bool> s_aside;
    s_gui = QThread::currentThread();
    s_aside = false;
    QStringList shown;
    ZVBusyGuard::s_fnShowStatus = [&shown](const QString& text) { shown.append(text); };
    // Forwards to the real reader after noting which thread it runs on.
    ZVThumbnailList::s_pfnReadImageFile = [](const QString& file, int flags, cv::MatAllocator* allocator) {
        s_aside = QThread::currentThread() != s_gui;
        return ZVImageConvert::ReadImageFile(file, flags, allocator);
    };
    rig.strip.AddThumbnail(path, 0);
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QCOMPARE(rig.strip.GetImageThumbnails().size(), 1);
    QCOMPARE(bool(s_aside), large);
    // The busy status appears exactly when the decode ran aside.
    QCOMPARE(shown, large ? (QStringList{QStringLiteral("Opening scan.png..."), QString()}) : QStringList());
}

ZV_TEST_MAIN(tst_ZVThumbnailList)
#include "tst_zvthumbnaillist.moc"
