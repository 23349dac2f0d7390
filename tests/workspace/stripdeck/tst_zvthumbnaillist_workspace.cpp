/*
 * Tests the thumbnail strip against the workspace's real view stack, wired as the host wires them.
 * initTestCase fetches the process-wide strip and stack once, connects them to each other and to
 * HostCentral, and every test reuses those two objects. Each test clicks tiles or triggers the
 * strip's actions, then checks that tiles, view keys, stack pages and files agree; verifyKeys
 * holds the central invariant. init gives each test a fresh temporary folder and empties the
 * message-box log and answer queue. cleanup closes everything and requires an empty stack with no
 * modal handler left unused, so a test must consume every answer and handler it queues.
 */
#include "ZVFileThumbnail.h"
#include "ZVGlobalClass.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVObserver.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailScrollArea.h"
#include "dirbrowsefixtures.h"
#include "stripfakes.h"
#include "zvfileopens.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include <memory>
#include <vector>

using namespace DirBrowseFixtures;

// The host's central widget: the strip's compare requests go to the workspace's exported
// compare functions.
class HostCentral : public QWidget
{
    Q_OBJECT

signals:
    void sglSetCompareMenuState(bool enabled, bool checked);

public slots:
    void slotSaveCompare() {}
    void slotExitCompare() { ZVImgExitCompare(); }
    // Two overloads: one compares the opened view with this key, the other compares an image given
    // by path and pointer.
    void slotCompare(int key) { ZVImgCompare(key); }
    void slotCompare(const QString& path, void* image, int key) { ZVImgCompare(path, image, key); }
    void slotReplaceCompareImageFrame(int key) { ZVImgReplaceCompareImageFrame(key); }
    void slotReplaceCompareImageFrame(const QString& path, void* image) { ZVImgReplaceCompareImageFrame(path, image); }
};

// The host's observer of the image channel: it owns the merge results of image event 23.
class MergeResults : public ZVObserver
{
public:
    // Registers by appending its own address to the core's static observer list, so sNotify
    // reaches it; the destructor removes that address, and copying is deleted because a copy would
    // share neither the registration nor the owned results.
    MergeResults() { ZVImgCore::s_ObserverList.append(this); }
    ~MergeResults() { ZVImgCore::DeleteObserver(this); }
    MergeResults(const MergeResults&) = delete;
    MergeResults& operator=(const MergeResults&) = delete;

    // Takes ownership of the matrix sent with the merge-result code and ignores every other code;
    // mergeComesBackOnce counts these entries to prove a result arrives exactly once.
    void UpdateObserver(int code, void* data) override
    {
        if (code == ZVIMG_NOTIFY_MERGE_RESULT)
            results.emplace_back(static_cast<cv::Mat*>(data));
    }

    // Each matrix is freed when the observer goes out of scope at the end of the test.
    std::vector<std::unique_ptr<cv::Mat>> results;
};

// The strip with the real view stack of the workspace manager, wired as the host wires them.
class tst_ZVThumbnailListWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysFollowImagesThroughCompare();
    void eventTwoTileSharesKey();
    void failedReadKeepsViews();
    void openDecodesOnce_data();
    void openDecodesOnce();
    void mergeComesBackOnce_data();
    void mergeComesBackOnce();
    void closeAllAsksForUnsavedViews_data();
    void closeAllAsksForUnsavedViews();

private:
    QString image(const QString& name, int width, int height, const cv::Scalar& colour);
    ZVThumbnailFrame* tile(const QString& name) const;
    QAction* action(const QString& text) const;
    void rightClick(ZVThumbnailFrame* t);
    void verifyKeys();

    // Set once in initTestCase from the global accessors and shared by all tests, so each test
    // must leave them empty (checked in cleanup).
    ZVThumbnailList* m_strip = nullptr;
    ZVImgStackedWidget* m_stack = nullptr;
    HostCentral m_central;
    // Recreated in init, so files written by one test never reach the next.
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVThumbnailListWorkspace::initTestCase()
{
    m_stack = ZVImgGetImageStack();
    QVERIFY(m_stack);
    // Fixed sizes keep geometry-based results stable, such as the tile height checked in
    // eventTwoTileSharesKey, which follows the strip's width.
    m_stack->resize(640, 480);
    m_strip = ZVGetThumbnailList();
    m_strip->resize(128, 700);
    // Both connections are made before the strip is shown; after them, the strip's compare
    // requests reach the ZVImg functions through m_central.
    ZVConnectWithImgStackedWidget(m_stack);
    ZVConnectWithCentralWidget(&m_central);
    QVERIFY(ZVTest::showAndWait(m_strip));
}

void tst_ZVThumbnailListWorkspace::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Most tests hide the tile's select button; keysFollowImagesThroughCompare shows it because it
    // clicks it.
    ZVThumbnailFrame::s_selectButtonHide = true;
    // A log entry or queued answer left by an earlier test would otherwise be counted or consumed
    // by this one.
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
}

void tst_ZVThumbnailListWorkspace::cleanup()
{
    // Turns compare mode off first so the close works on plain pages; the two checks then fail any
    // test that leaves a view open or a modal handler unused.
    m_strip->slotSetCompareMenuState(true, false);
    m_strip->closeAllImage();
    QCOMPARE(m_stack->count(), 0);
    QCOMPARE(ZVTest::pendingModalActions(), 0);
}

QString tst_ZVThumbnailListWorkspace::image(const QString& name, int width, int height, const cv::Scalar& colour)
{
    // Returns the written path; mergeComesBackOnce treats an empty result as a failed write.
    return writeImage(m_dir->filePath(name), width, height, colour);
}

// Matches on the file name alone, not the folder, and returns the first matching tile or nullptr.
ZVThumbnailFrame* tst_ZVThumbnailListWorkspace::tile(const QString& name) const
{
    for (ZVThumbnailFrame* t : m_strip->GetImageThumbnails()) {
        if (QFileInfo(t->GetImagePath()).fileName() == name)
            return t;
    }
    return nullptr;
}

QAction* tst_ZVThumbnailListWorkspace::action(const QString& text) const
{
    // Searches every action below the strip and needs an exact text match, so "Close " with its
    // trailing space is a different action from one named "Close".
    for (QAction* a : m_strip->findChildren<QAction*>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void tst_ZVThumbnailListWorkspace::rightClick(ZVThumbnailFrame* t)
{
    // The handler is registered before the click so the context menu closes at once instead of
    // blocking; later actions then act on the right-clicked tile, as Compare after rightClick(c)
    // shows.
    ZVTest::onNextPopup([](QMenu* menu) { menu->close(); });
    QTest::mouseClick(t, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
}

// Every opened tile names, by its key, the view of its own file, and the stack holds no other view.
void tst_ZVThumbnailListWorkspace::verifyKeys()
{
    // Counts standalone draw frames plus the frames inside a compare frame. Example: B open while
    // A and C are compared gives 1 page frame plus 2 compare frames, 3 views for the 3 opened
    // tiles; a leftover or missing view makes the totals differ.
    int views = 0;
    for (int i = 0; i < m_stack->count(); ++i) {
        if (qobject_cast<ZVImgDrawFrame*>(m_stack->widget(i)))
            ++views;
    }
    if (ZVImgCompareFrame* compare = m_stack->GetCompareFrame())
        views += compare->GetImgFrameList().size();
    QCOMPARE(views, m_strip->GetOpenedThumbnails().size());
    for (ZVThumbnailFrame* t : m_strip->GetOpenedThumbnails()) {
        // Looks each view up by key, not by page index, so keys that stay valid while pages move
        // pass, and keys swapped between tiles fail on the path check below.
        ZVImgDrawFrame* frame = m_stack->FindImageFrame(t->GetImageKey());
        QVERIFY2(frame, qPrintable(QStringLiteral("no view of key %1").arg(t->GetImageKey())));
        QCOMPARE(frame->GetImageManager()->GetImgCore()->m_strFilePath, t->GetImagePath());
    }
}

void tst_ZVThumbnailListWorkspace::keysFollowImagesThroughCompare()
{
    // Turned on because this test clicks B's select button further down.
    ZVThumbnailFrame::s_selectButtonHide = false;
    const struct
    {
        const char* name;
        int width;
        cv::Scalar colour;
    } files[] = {{"a.png", 64, cv::Scalar(200, 60, 30)},
                 {"b.png", 80, cv::Scalar(30, 180, 60)},
                 {"c.png", 96, cv::Scalar(40, 60, 200)},
                 {"d.png", 112, cv::Scalar(150, 150, 150)}};
    // Adding a tile does not open it: only the three clicked tiles get pages, so the stack holds 3
    // while the strip holds 4.
    for (const auto& f : files)
        m_strip->AddThumbnail(image(QLatin1String(f.name), f.width, 48, f.colour), 0);
    ZVThumbnailFrame* a = tile(QStringLiteral("a.png"));
    ZVThumbnailFrame* b = tile(QStringLiteral("b.png"));
    ZVThumbnailFrame* c = tile(QStringLiteral("c.png"));
    ZVThumbnailFrame* d = tile(QStringLiteral("d.png"));

    // Open three: pages A, B, C.
    for (ZVThumbnailFrame* t : {a, b, c})
        QTest::mouseClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(m_stack->count(), 3);
    verifyKeys();
    // The stack's pendingImageKey property must be back at -1 once the opens have finished.
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), -1);

    // Compare A (current) with C; a first click on D while comparing puts D into C's side.
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    rightClick(c);
    action(QStringLiteral("Compare"))->trigger();
    QVERIFY(m_stack->GetCompareFrame());
    QCOMPARE(m_stack->GetCompareFrame()->GetImgFrameList().size(), 2);
    verifyKeys();
    QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // D, opened while comparing, becomes the compare frame's active frame rather than a new page.
    QVERIFY(d->IsImageOpened());
    QCOMPARE(m_stack->GetCompareFrame()->GetActiveFrame(), m_stack->FindImageFrame(d->GetImageKey()));
    verifyKeys();

    // End it: the pages are now B, C, D, A, no longer in the strip's opening order.
    action(QStringLiteral("Compare"))->trigger();
    QVERIFY(!m_stack->GetCompareFrame());
    QCOMPARE(m_stack->count(), 4);
    // Page 0 is B and page 3 is A, so page order no longer matches tile order; the key lookups
    // still have to reach the right views.
    QCOMPARE(qobject_cast<ZVImgDrawFrame*>(m_stack->widget(0)), m_stack->FindImageFrame(b->GetImageKey()));
    QCOMPARE(qobject_cast<ZVImgDrawFrame*>(m_stack->widget(3)), m_stack->FindImageFrame(a->GetImageKey()));
    verifyKeys();

    // Rename A: A's model takes the new path, no other.
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(m_stack->currentWidget(), m_stack->FindImageFrame(a->GetImageKey()));
    // The handler types a name without an extension; the expected path ".../a renamed.png" shows
    // the extension is kept.
    ZVTest::onNextModal([](QWidget* modal) {
        modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("a renamed"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButton_2")), Qt::LeftButton);
    });
    action(QStringLiteral("Rename"))->trigger();
    QCOMPARE(a->GetImagePath(), m_dir->filePath(QStringLiteral("a renamed.png")));
    verifyKeys();

    // Check B: B's manager is checked, no other.
    QTest::mouseClick(b->GetSelectButton(), Qt::LeftButton);
    // Only B's manager may be checked, which fails if the select button reached a view through a
    // stale key.
    for (ZVThumbnailFrame* t : {a, b, c, d})
        QCOMPARE(m_stack->FindImageFrame(t->GetImageKey())->GetImageManager()->m_bChecked, t == b);
    QCOMPARE(m_stack->currentWidget(), m_stack->FindImageFrame(b->GetImageKey()));

    // Close B (page 0): the view now current is C's, and C's tile becomes the current one.
    action(QStringLiteral("Close "))->trigger();
    QVERIFY(b->parentWidget()->isHidden());
    QVERIFY(!m_strip->GetOpenedThumbnails().contains(b));
    verifyKeys();
    auto* current = qobject_cast<ZVImgDrawFrame*>(m_stack->currentWidget());
    QVERIFY(current);
    // The strip's current tile, the stack's current view and the static active thumbnail must all
    // agree on C.
    QCOMPARE(m_strip->GetCurThumbnail(), c);
    QCOMPARE(current, m_stack->FindImageFrame(c->GetImageKey()));
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, c);

    // Delete now removes C's file, the current view's.
    ZVMessageBox::QueueTestAnswer(1);
    action(QStringLiteral("Delete"))->trigger();
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("c.png"))));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("d.png"))));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("a renamed.png"))));
    // The opened list keeps A before D, the order in which they were opened, not the page order.
    QCOMPARE(m_strip->GetOpenedThumbnails(), QList<ZVThumbnailFrame*>({a, d}));
    verifyKeys();
}

void tst_ZVThumbnailListWorkspace::eventTwoTileSharesKey()
{
    const QString a = image(QStringLiteral("a.png"), 64, 48, cv::Scalar(10, 20, 200));
    m_strip->AddThumbnail(a, 0);
    QTest::mouseClick(tile(QStringLiteral("a.png")), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));

    cv::Mat pixels(60, 90, CV_8UC3, cv::Scalar(40, 200, 90));
    const int before = m_strip->GetImageThumbnails().size();
    // A new-view notification with raw pixels adds a tile that is already open, has no file path
    // and shares its key with the new current view.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_NEW_VIEW, &pixels);
    QCOMPARE(m_strip->GetImageThumbnails().size(), before + 1);
    ZVThumbnailFrame* made = m_strip->GetImageThumbnails().last();
    QVERIFY(made->IsImageOpened());
    QVERIFY(made->GetImagePath().isEmpty());
    auto* frame = qobject_cast<ZVImgDrawFrame*>(m_stack->currentWidget());
    QVERIFY(frame);
    QCOMPARE(frame->GetImageKey(), made->GetImageKey());
    QCOMPARE(m_stack->property("pendingImageKey").toInt(), -1);
    // The tile takes the image's aspect at the strip's width: 90x60 scaled to a width of 120 gives
    // a height of 80.
    QCOMPARE(made->size(), QImage(90, 60, QImage::Format_RGB32).scaledToWidth(made->width()).size());

    // Its tile shows it again after another view came to the front.
    QTest::mouseClick(tile(QStringLiteral("a.png")), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QVERIFY(m_stack->currentWidget() != frame);
    // Clicking the pathless tile must bring its view back by key, since there is no file path to
    // open it from.
    QTest::mouseClick(made, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(m_stack->currentWidget(), frame);
    verifyKeys();
}

void tst_ZVThumbnailListWorkspace::failedReadKeepsViews()
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        m_strip->AddThumbnail(image(QLatin1String(name), 64, 48, cv::Scalar(90, 90, 90)), 0);
    QTest::mouseClick(tile(QStringLiteral("a.png")), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseClick(tile(QStringLiteral("b.png")), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // A modified view would be lost if the failure closed the views.
    m_stack->GetCurImgMgr()->GetImgCore()->m_bModified = true;
    // Overwrites c.png with text after its tile exists, so clicking the tile fails at decoding,
    // not at finding the file.
    QVERIFY(!writeBytes(m_dir->filePath(QStringLiteral("c.png")), "not a picture any more").isEmpty());

    QTest::mouseClick(tile(QStringLiteral("c.png")), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // Exactly one message, naming the file and the reason; the two open views and B's modified
    // flag survive.
    QCOMPARE(ZVMessageBox::GetTestLog().size(), 1);
    QCOMPARE(ZVMessageBox::GetTestLog().first().text, QStringLiteral("Image open failed.\nc.png (unknown format)"));
    QCOMPARE(m_stack->count(), 2);
    QVERIFY(m_stack->GetCurImgMgr()->GetImgCore()->m_bModified);
    verifyKeys();
    // Cleared so cleanup closes the views as unmodified.
    m_stack->GetCurImgMgr()->GetImgCore()->m_bModified = false;
}

void tst_ZVThumbnailListWorkspace::openDecodesOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("reads");
    const QList<QPair<int, const char*>> kinds = {
        {CV_8UC1, "grey"}, {CV_8UC3, "colour"}, {CV_16UC1, "16-bit grey"}, {CV_16UC3, "16-bit colour"}};
    for (const auto& kind : kinds) {
        // Every pixel type gets all four paths; only a decode of another file in between raises
        // the read count to 2.
        QTest::addRow("%s, folder double-click, later a click", kind.second) << kind.first << "double-click" << 1;
        QTest::addRow("%s, opened at once (Open Images, command line)", kind.second) << kind.first << "at once" << 1;
        // The kept decode gives its memory to the next file decoded: the open decodes again.
        QTest::addRow("%s, another file decoded between", kind.second) << kind.first << "another between" << 2;
        // Counted from the write: the open decodes the file as it is now.
        QTest::addRow("%s, file written between", kind.second) << kind.first << "written between" << 1;
    }
}

// A large image opened from the strip is decoded once, from the file to the view's working
// image and its backup, whichever way it is opened, unless another file's decode took the
// memory or the file was written in between; the view holds the file's pixels as they are.
void tst_ZVThumbnailListWorkspace::openDecodesOnce()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(int, reads);
    const QString file = m_dir->filePath(QStringLiteral("large.png"));
    // A 16-bit image scales the 8-bit values onto the full range: 70 becomes 17990 and 255 becomes
    // 65535.
    const double scale = CV_MAT_DEPTH(type) == CV_16U ? 257.0 : 1.0;
    cv::Mat pixels(2048, 2048, type, cv::Scalar::all(70 * scale));
    // A coloured patch at a fixed place, so a shifted, flipped or channel-swapped decode differs
    // from the written pixels.
    pixels(cv::Rect(100, 200, 300, 40)).setTo(cv::Scalar(10, 200, 140) * scale);
    QVERIFY(cv::imwrite(file.toStdString(), pixels));
    // Counts opens of the file; take() returns the count so far and starts again, which the
    // rewrite branch uses to count only the reads after the write.
    ZVFileOpens opens(file);
    QVERIFY(opens.isValid());

    if (path == QLatin1String("at once")) {
        m_strip->AddThumbnail(file, 0);
        // Opens the tile directly, without a click at a later turn of the event loop.
        m_strip->slotSetCurrentView(tile(QStringLiteral("large.png")));
    } else {
        // The folder browser's double-click adds the tile; the click comes at a later turn of
        // the event loop.
        m_strip->slotAddToThumbnailList(file);
        QVERIFY(tile(QStringLiteral("large.png")));
        if (path == QLatin1String("another between")) {
            m_strip->AddThumbnail(image(QStringLiteral("other.png"), 2048, 2048, cv::Scalar(1, 2, 3)), 0);
        } else if (path == QLatin1String("written between")) {
            pixels(cv::Rect(0, 0, 64, 64)).setTo(cv::Scalar::all(250));
            QVERIFY(cv::imwrite(file.toStdString(), pixels));
            opens.take();
        }
        // Three turns let work queued by the add run before the click.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QTest::mouseClick(tile(QStringLiteral("large.png")), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    }
    QVERIFY(m_stack->GetCurImgMgr());
    ZVImgCore* core = m_stack->GetCurImgMgr()->GetImgCore();
    QCOMPARE(core->m_strFilePath, file);
    // BeforeDealing must succeed and fill the static working and backup images; the read count is
    // taken after it, so reads it causes are counted too.
    QVERIFY(core->BeforeDealing());
    QCOMPARE(opens.take(), reads);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, pixels, 0);
    // The backup shares the working image's buffer instead of holding a second decoded copy.
    QCOMPARE(ZVImgCore::s_bakImg.data, ZVImgCore::s_curImg.data);
    verifyKeys();
}

void tst_ZVThumbnailListWorkspace::mergeComesBackOnce_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("results");
    QTest::addColumn<QString>("message");

    // With two images a merge yields one result and no message; with one image no result comes and
    // a warning is shown.
    QTest::newRow("two images, HDR") << 2 << 1 << "";
    QTest::newRow("one image") << 1 << 0 << "Please Choose Two Or More Than Two Images.";
}

void tst_ZVThumbnailListWorkspace::mergeComesBackOnce()
{
    QFETCH(int, selected);
    QFETCH(int, results);
    QFETCH(QString, message);

    const QString folder = makeFolder(m_dir->filePath(QStringLiteral("series")));
    for (int i = 0; i < 2; ++i)
        QVERIFY(!writeImage(folder + QStringLiteral("/frame%1.png").arg(i), 64, 48, cv::Scalar(40 + 80 * i, 90, 150)).isEmpty());

    // Registered before the merge starts, so the result notification cannot arrive before anyone
    // observes it.
    MergeResults host;
    ZVFileThumbnail browser;
    browser.resize(600, 400);
    // Connects the folder browser both to the strip and to the imaging side, as the host does.
    browser.ConnectWithThumbnailList(m_strip);
    ZVImgConnectWithFileThumbnail(&browser);
    QVERIFY(ZVTest::showAndWait(&browser));
    // A merge-mode notification with the value 14 makes the merge button visible; the value 17 at
    // the end hides it again.
    int mode = 14;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    ZV_FIND_CHILD(merge, QPushButton, &browser, "pushButtonMerge");
    QVERIFY(merge->isVisible());

    ZVThumbnailScrollArea& area = *browser.GetThumbnailScrollArea();
    browser.slotOpenFileDirectory(folder);
    QTRY_VERIFY(area.IsLoadFinished());
    QTRY_COMPARE(area.GetThumbnailList().size(), 2);
    // Selects both frames, or Ctrl-clicks only the first to make a selection of one.
    if (selected == 2)
        area.slotSelectAll();
    else
        area.thumbnailClickedWhenCtrlKeyPressed(area.GetThumbnailList().first());

    // Spies on the UI manager's singleton, which reports the end of a merge job.
    QSignalSpy finished(ZVImgUIMgrEx::GetInstance(), SIGNAL(sglMergeFinished()));
    QVERIFY(finished.isValid());
    QTest::mouseClick(merge, Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    // Waits for the button to be enabled again as well, since the finish signal alone does not
    // show the button's state.
    QTRY_VERIFY(merge->isEnabled());
    QCOMPARE(int(host.results.size()), results);
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    QStringList texts;
    for (const _tagZVMESSAGE_CALL& call : log) {
        // Fade notices are skipped; only blocking messages must match the expected text.
        if (call.kind != ZVMessageBox::Fade)
            texts.append(call.text);
    }
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList({message}));

    // The job's thread has ended before its finish is told: nothing more comes back.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(int(host.results.size()), results);

    mode = 17;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    QVERIFY(!merge->isVisible());
}

void tst_ZVThumbnailListWorkspace::closeAllAsksForUnsavedViews_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");
    // Answers: "Are you sure to close all image?", then one per unsaved view.
    QTest::newRow("no to closing all") << QList<int>{0} << 1 << false;
    QTest::newRow("yes, then no to each view") << QList<int>{1, 0, 0} << 3 << true;
    // Yes to saving opens the save dialog; cancelling it stops the whole close after two
    // questions.
    QTest::newRow("yes, then yes and the save dialog cancelled") << QList<int>{1, 1} << 2 << false;
    QTest::newRow("yes, then cancel on the first view") << QList<int>{1, -1} << 2 << false;
    QTest::newRow("yes, no, then cancel on the second view") << QList<int>{1, 0, -1} << 3 << false;
}

void tst_ZVThumbnailListWorkspace::closeAllAsksForUnsavedViews()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, closed);
    // An unchanged image, a changed one and one made from pixels (a merge result, say).
    for (const char* name : {"a.png", "b.png"}) {
        m_strip->AddThumbnail(image(QLatin1String(name), 64, 48, cv::Scalar(90, 90, 90)), 0);
        QTest::mouseClick(tile(QLatin1String(name)), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    }
    // Marks B's view modified, as B is current after the loop.
    m_stack->GetCurImgMgr()->GetImgCore()->m_bModified = true;
    cv::Mat pixels(60, 90, CV_8UC3, cv::Scalar(40, 200, 90));
    ZVImgCore::sNotify(ZVIMG_NOTIFY_NEW_VIEW, &pixels);
    // Counted after the pixel view's tile exists, so the count includes that tile.
    const int tiles = m_strip->GetImageThumbnails().size();
    QCOMPARE(m_stack->count(), 3);
    for (int answer : answers)
        ZVMessageBox::QueueTestAnswer(answer);
    // "Yes" opens the real save dialog, which the user cancels.
    if (answers.mid(1).contains(1))
        ZVTest::onNextModal([](QWidget* dialog) {
            QVERIFY(qobject_cast<QFileDialog*>(dialog));
            QMetaObject::invokeMethod(dialog, "reject");
        });

    rightClick(tile(QStringLiteral("a.png")));
    action(QStringLiteral("Close All"))->trigger();

    QStringList asked;
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog())
        asked << call.title + QStringLiteral(" / ") + call.text;
    const QStringList all{"Warning / Are you sure to close all image?",
                          "Warning / Do you want to save the changes to b.png?",
                          "Warning / Do you want to save the changes to an untitled image?"};
    // The questions asked must be exactly the first ones of the list, in order: the close stops
    // asking at the first refusal or cancellation.
    QCOMPARE(asked, all.mid(0, questions));
    // The last question is parented to the strip, not to a view.
    QCOMPARE(ZVMessageBox::GetTestLog().last().parent, static_cast<QWidget*>(m_strip));
    // Closing is all or nothing: every view and tile goes, or all three views and every tile stay.
    QCOMPARE(m_stack->count(), closed ? 0 : 3);
    QCOMPARE(m_strip->GetImageThumbnails().size(), closed ? 0 : tiles);
    if (!closed)
        verifyKeys();
}

ZV_TEST_MAIN(tst_ZVThumbnailListWorkspace)
#include "tst_zvthumbnaillist_workspace.moc"
