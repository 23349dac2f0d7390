#include "ZVBusyGuard.h"
#include "ZVFileThumbnail.h"
#include "ZVHostAdjustUI.h"
#include "ZVHostDyeUI.h"
#include "ZVHostWindow.h"
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "ZVImgCore.h"
#include "ZVHistogramDrawUI.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVMultiImageProcess.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnailScrollArea.h"
#include "zvhostfixture.h"
#include "zvreadprobe.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <functional>

namespace
{
// The smallest image of about the view's proportions that is turned aside: 2^25 pixels and a
// few more. Not square, so that its size tells how often it was turned.
const cv::Size kLarge(5794, 5800);

// What is asked for while the turn runs aside.
enum Request
{
    CloseWindowEvent, // a close event posted to the window, as a logout asks
    CloseWindowCall,  // the window's close() called from the event queue
    QuitAction,       // the host's Quit triggered from the event queue
    ApplicationQuit,  // the application's Quit event posted, as a logout sends it
    CloseViewAction,  // the host's Close Image triggered from the event queue
    CloseViewStack,   // the stack's own close of the view, from the event queue
    CloseAllViews,    // the host's Close All Images triggered from the event queue
    MergeResult,      // a merge job's result on its way from the job's thread
    FolderReload,     // a reload of the folder shown
    SecondTurn,       // another turn triggered from the event queue
    SaveAs            // the host's Save Image As triggered from the event queue
};

// What comes of the request once the turn has ended.
enum Outcome
{
    WindowClosed,  // the window and every view are gone
    WindowKept,    // a question was answered with Cancel: everything stays
    ViewClosed,    // the view is gone, the window stays
    NewView,       // the merge result became a view of its own
    Reloaded,      // the folder shows the file written meanwhile
    TurnedTwice,   // the image is turned a half
    Saved          // the file holds the turned image
};

// Work of the tone and dye panels on the large view, each started as a user starts it.
enum PanelWork
{
    TonePreview, // the first brightness value of a run on the image
    ToneApply,   // the tone panel's Apply of a brightness preview
    ToneCancel,  // its Cancel
    DyePreview,  // a colour button of the dye panel
    DyeCancel,   // the dye panel's Cancel of a dye preview
    HistogramAuto // the histogram panel's Auto
};

bool samePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0.0);
}

cv::Mat turnedHalf(const cv::Mat& image)
{
    return ZVHostFixture::oriented(ZVHostFixture::oriented(image, 2), 2);
}

ZVImgStackedWidget* stack()
{
    return ZVImgGetImageStack();
}

// Adds an unopened tile for the file @p path to the strip and returns it.
ZVThumbnailFrame* addStripTile(const QString& path)
{
    ZVAddThumbnail(path, 0);
    ZVThumbnailFrame* tile = nullptr;
    for (ZVThumbnailFrame* each : ZVGetThumbnailList()->GetImageThumbnails()) {
        if (each->GetImagePath() == path)
            tile = each;
    }
    return tile;
}
} // namespace

// Long steps over views, started as a user starts them.
enum LongStep
{
    ViewSwitch,   // a click on another image's tile, which parks the view shown
    SplitChannels // Split Channels of a colour view, three new views each parking the one before
};

// Long work on the large view, started as a user starts it.
enum ImageWork
{
    MirrorWork,     // Mirror Horizontally
    TurnWork,       // Rotate
    FirstPreviewWork // the first brightness value of a run, which takes the image's base aside
};

// An entry from the interface thread that reaches the image's pixels or its model's state,
// reached through the event queue as a posted call, a queued signal or a timer reaches it.
enum ImageEntry
{
    ToneSliderPosted, // the brightness slider's value set by a posted call
    ToneSliderTimer,  // the same by a timer of the slider's own, as its auto-repeat does
    ToneApplyPosted,  // the tone panel's Apply
    ThresholdPosted,  // the threshold group ticked
    ColourModePosted, // Colour 8-bit, through the colour-mode group
    DyePosted,        // the dye panel's green
    MergeModePosted,  // Stitching, through the merge-mode group
    LevelsPosted,           // the histogram panel's shadow level set by a posted call
    HistogramAutoPosted,    // the histogram panel's Auto
    HistogramApplyPosted,   // the histogram panel's Apply
    HistogramCancelPosted,  // the histogram panel's Cancel
    HistogramChannelPosted, // the histogram panel's green channel
    ComparePosted,          // View > Compare Side by Side
    StripComparePosted,     // the strip menu's Compare
    StripTilePosted,        // another image's tile in the strip clicked
    StripTileComparing,     // the same while the view under work is compared
    SmoothPosted            // the smoothing panel ticked, which smooths at its default radius
};

Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(PanelWork)
Q_DECLARE_METATYPE(LongStep)
Q_DECLARE_METATYPE(ImageWork)
Q_DECLARE_METATYPE(ImageEntry)

// What arrives through the event queue, timers and other threads while a turn of a large view
// runs aside: it waits until the turn has ended and is then handled as usual, questions
// included; nothing acts on the view under work meanwhile.
class tst_ZVHostAside : public QObject
{
    Q_OBJECT

    // CTest runs each test function as a test of its own (CMakeLists.txt): a new one needs its
    // entry there.
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void requestsDuringTurn_data();
    void requestsDuringTurn();
    void requestsDuringColourMode_data();
    void requestsDuringColourMode();
    void requestsDuringLongSteps_data();
    void requestsDuringLongSteps();
    void requestsDuringPanelWork_data();
    void requestsDuringPanelWork();
    void entriesDuringImageWork_data();
    void entriesDuringImageWork();

private:
    void post(Request request);
    // Posts @p request, then runs @p start; at the first turn of the event loop within it,
    // records whether work runs aside into @p aside and the busy text into @p text (if given).
    // A Quit event is handled in the application's event loop: all of it runs there, and
    // @p check sees the state the work left before the request acts. Returns whether the Quit
    // event ended that loop.
    bool runAfter(Request request, const std::function<void()>& start, bool* aside, QString* text,
                  const std::function<void()>& check);
    // Checks that the window closed, was kept with @p kept in its view after a question, or
    // that the view closed, as @p outcome says.
    void checkClosed(Outcome outcome, const cv::Mat& kept);
    QPushButton* toneButton(const char* name) const;
    QPushButton* dyeButton(const char* name) const;
    QWidget* histogramPanel() const;
    QPushButton* histogramButton(const char* name) const;
    QSlider* brightness() const;

    ZVHostFixture m_host;
    QString m_strFolder;
    QString m_strLarge;
    QString m_strLate;
    QString m_strSaved;
    cv::Mat m_matLarge;
    QPointer<ZVImgDrawFrame> m_pView;
};

void tst_ZVHostAside::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    m_strFolder = m_host.scratch(QStringLiteral("work"));
    m_strLarge = QDir(m_strFolder).filePath(QStringLiteral("large.bmp"));
    m_strLate = QDir(m_strFolder).filePath(QStringLiteral("late.png"));
    m_strSaved = QDir(m_host.scratch(QStringLiteral("saved"))).filePath(QStringLiteral("saved.bmp"));
    m_matLarge = ZVTest::texture(kLarge.height, kLarge.width, CV_8UC1, 41);
    QVERIFY(cv::imwrite(m_strLarge.toStdString(), m_matLarge));
    for (const char* name : {"frame_a.png", "frame_b.png"})
        QVERIFY(cv::imwrite(QDir(m_strFolder).filePath(QLatin1String(name)).toStdString(),
                            ZVTest::texture(48, 64, CV_8UC3, 7)));
    QVERIFY2(m_host.openFolder(m_strFolder, 3, &why), qPrintable(why));
    ZVImgStackedWidget::s_fnGetSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                     QString*) { return m_strSaved; };
}

void tst_ZVHostAside::cleanupTestCase()
{
    ZVImgStackedWidget::s_fnGetSaveFileName = nullptr;
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    m_host.stop();
}

void tst_ZVHostAside::init()
{
    ZVHostWindow* window = m_host.window();
    if (!window->isVisible())
        QVERIFY(ZVTest::showAndWait(window));
    QCOMPARE(window->OpenImages({m_strLarge}), 1);
    m_pView = m_host.frameOf(m_strLarge);
    QVERIFY(m_pView);
    QCOMPARE(m_host.activeManager()->GetImageSize(), QSize(kLarge.width, kLarge.height));
    ZVHostFixture::clearMessages();
}

void tst_ZVHostAside::cleanup()
{
    ZVHostFixture::clearMessages();
    ZVGetThumbnailList()->closeAllImage();
    QTest::qWait(1);
    QFile::remove(m_strLate);
    QFile::remove(m_strSaved);
    if (ZVImgIsComparing())
        m_host.trigger(QStringLiteral("actionCompare"));
    m_host.trigger(QStringLiteral("actionMergeOff"));
}

void tst_ZVHostAside::post(Request request)
{
    ZVHostWindow* window = m_host.window();
    auto triggerLater = [window](const char* name) {
        QAction* action = window->GetAction(QLatin1String(name));
        QVERIFY(action && action->isEnabled());
        QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
    };
    switch (request) {
    case CloseWindowEvent:
        QCoreApplication::postEvent(window, new QCloseEvent);
        break;
    case CloseWindowCall:
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        break;
    case QuitAction:
        triggerLater("actionQuit");
        break;
    case ApplicationQuit:
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        break;
    case CloseViewAction:
        triggerLater("actionCloseView");
        break;
    case CloseViewStack:
        QMetaObject::invokeMethod(stack(), "slotCloseImage", Qt::QueuedConnection, Q_ARG(int, m_pView->GetImageKey()));
        break;
    case CloseAllViews:
        triggerLater("actionCloseAllViews");
        break;
    case MergeResult: {
        // The job's result is on its way when the turn starts: the job's two reads are held
        // until the test listens to its end on the job's own thread.
        QVERIFY(m_host.trigger(QStringLiteral("actionMergeHDR")));
        QVERIFY(m_host.selectTiles({QStringLiteral("frame_a.png"), QStringLiteral("frame_b.png")}));
        ZVReadProbe::Reset(0);
        ZVReadProbe::Hold(true);
        ZVMultiImageProcess::s_pfnReadImageFile = &ZVReadProbe::Read;
        auto* merge = window->GetFileThumbnail()->findChild<QPushButton*>(QStringLiteral("pushButtonMerge"));
        QVERIFY(merge && merge->isEnabled());
        QTest::mouseClick(merge, Qt::LeftButton);
        auto* worker = qobject_cast<ZVMultiImageProcess*>(ZVImgUIMgrEx::GetInstance()->GetMergeWorker());
        QVERIFY(worker);
        std::atomic_bool sent{false};
        const QMetaObject::Connection listening = connect(
            worker, &ZVMultiImageProcess::sglMultiImageProcessFinished, worker, [&sent](void*) { sent.store(true); },
            Qt::DirectConnection);
        ZVReadProbe::Hold(false);
        QElapsedTimer clock;
        clock.start();
        while (!sent.load() && clock.elapsed() < 60000)
            QThread::msleep(5);
        disconnect(listening);
        QVERIFY(sent.load());
        break;
    }
    case FolderReload:
        QVERIFY(cv::imwrite(m_strLate.toStdString(), ZVTest::texture(48, 64, CV_8UC3, 9)));
        QMetaObject::invokeMethod(window->GetFileThumbnail(), "slotOpenFileDirectory", Qt::QueuedConnection,
                                  Q_ARG(QString, m_strFolder));
        break;
    case SecondTurn:
        triggerLater("actionRotate");
        break;
    case SaveAs:
        triggerLater("actionSaveImageAs");
        break;
    }
}

bool tst_ZVHostAside::runAfter(Request request, const std::function<void()>& start, bool* aside, QString* text,
                               const std::function<void()>& check)
{
    ZVHostWindow* window = m_host.window();
    auto postAndRun = [=] {
        post(request);
        if (QTest::currentTestFailed())
            return;
        QTimer::singleShot(0, window, [aside, text] {
            *aside = ZVBusyGuard::IsWorkingAside();
            if (text)
                *text = ZVBusyGuard::CurrentText();
        });
        start();
        check();
    };
    if (request != ApplicationQuit) {
        postAndRun();
        return false;
    }
    // The Quit event posted before the work ends the application's event loop after the work,
    // once every window has closed; the loop is ended here (with 1) when a window stays.
    QObject stopper;
    QTimer::singleShot(0, window, [&stopper, window, postAndRun] {
        postAndRun();
        QMetaObject::invokeMethod(&stopper, [window] {
            if (window->isVisible())
                QCoreApplication::exit(1);
        }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec() == 0;
}

void tst_ZVHostAside::requestsDuringTurn_data()
{
    QTest::addColumn<Request>("request");
    // The answer queued for the question the request asks, or none.
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<Outcome>("outcome");

    const QString each = QStringLiteral("Warning / Do you want to save the changes to large.bmp?");
    const QString one = QStringLiteral("Warning / Do you want to save the changes?");
    QTest::newRow("window closed by a posted event, answered No") << CloseWindowEvent << QVariant(0) << each << WindowClosed;
    QTest::newRow("window closed from the queue, answered No") << CloseWindowCall << QVariant(0) << each << WindowClosed;
    QTest::newRow("quit, answered Cancel") << QuitAction << QVariant(-1) << each << WindowKept;
    QTest::newRow("application quit, answered No") << ApplicationQuit << QVariant(0) << each << WindowClosed;
    QTest::newRow("application quit, answered Cancel") << ApplicationQuit << QVariant(-1) << each << WindowKept;
    QTest::newRow("view closed, answered No") << CloseViewAction << QVariant(0) << one << ViewClosed;
    QTest::newRow("view closed by the stack, answered No") << CloseViewStack << QVariant(0) << one << ViewClosed;
    QTest::newRow("all views closed, answered No") << CloseAllViews << QVariant(0) << each << ViewClosed;
    QTest::newRow("merge result") << MergeResult << QVariant() << QString() << NewView;
    QTest::newRow("folder reload") << FolderReload << QVariant() << QString() << Reloaded;
    QTest::newRow("second turn") << SecondTurn << QVariant() << QString() << TurnedTwice;
    QTest::newRow("save as") << SaveAs << QVariant() << QString() << Saved;
}

void tst_ZVHostAside::requestsDuringTurn()
{
    QFETCH(Request, request);
    QFETCH(QVariant, answer);
    QFETCH(QString, question);
    QFETCH(Outcome, outcome);
    ZVHostWindow* window = m_host.window();
    const int viewsBefore = window->GetImageFrames().size();
    const int tilesBefore = m_host.grid()->GetThumbnailList().size();
    if (answer.isValid())
        ZVMessageBox::QueueTestAnswer(answer.toInt());

    bool busyDuring = false;
    const cv::Mat turned = ZVHostFixture::oriented(m_matLarge, 2);
    bool untouched = false;
    const bool quitEnded = runAfter(request, [this] { QVERIFY(m_host.trigger(QStringLiteral("actionRotate"))); }, &busyDuring, nullptr, [&] {
        // Back from the work: the request has not acted yet; the view holds the turned image.
        QVERIFY(m_pView);
        QVERIFY(window->isVisible());
        QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList());
        QCOMPARE(window->GetImageFrames().size(), viewsBefore);
        if (outcome == Reloaded)
            QVERIFY(!m_host.browserTile(QStringLiteral("late.png")));
        QVERIFY(!QFile::exists(m_strSaved));
        QVERIFY(samePixels(m_host.activePixels(), turned));
        untouched = true;
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(busyDuring);
    QVERIFY(untouched);
    // A Quit event ends the event loop as it does without work: once the window has closed.
    if (request == ApplicationQuit)
        QCOMPARE(quitEnded, outcome == WindowClosed);

    // Then it is handled as usual.
    switch (outcome) {
    case WindowClosed:
    case WindowKept:
    case ViewClosed:
        checkClosed(outcome, turned);
        break;
    case NewView:
        QTRY_COMPARE(window->GetImageFrames().size(), viewsBefore + 1);
        QVERIFY(m_pView);
        QCOMPARE(m_pView->GetImageManager()->GetImageSize(), QSize(kLarge.height, kLarge.width));
        break;
    case Reloaded:
        // The reload decodes every tile again: under a sanitizer on a loaded machine that takes
        // longer than QTRY's five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m_host.browserTile(QStringLiteral("late.png")) && m_host.grid()->IsLoadFinished(), 60000);
        QCOMPARE(m_host.grid()->GetThumbnailList().size(), tilesBefore + 1);
        QVERIFY(samePixels(m_host.activePixels(), turned));
        break;
    case TurnedTwice:
        QTRY_COMPARE(m_host.activeManager()->GetImageSize(), QSize(kLarge.width, kLarge.height));
        QVERIFY(samePixels(m_host.activePixels(), turnedHalf(m_matLarge)));
        break;
    case Saved:
        QTRY_COMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList{QStringLiteral("Save / Save image success.")});
        QVERIFY(samePixels(ZVHostFixture::readImage(m_strSaved), turned));
        break;
    }
    // Whatever closed a view asked about the turned image first.
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), question.isEmpty() ? QStringList() : QStringList{question});
    QVERIFY(!ZVBusyGuard::IsWorkingAside());
}

// A new view by colour mode converts the large grey view aside and parks it aside: what arrives
// meanwhile waits until the colour view is shown, with exactly the converted pixels, and the
// busy state names the step throughout.
void tst_ZVHostAside::requestsDuringColourMode_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<Outcome>("outcome");

    // The views left once the request has been handled, and the questions it asked.
    QTest::addColumn<int>("viewsAfter");
    QTest::addColumn<int>("questions");

    QTest::newRow("window closed from the queue, answered No") << CloseWindowCall << QVariant(0) << WindowClosed << 0 << 1;
    QTest::newRow("application quit, answered No") << ApplicationQuit << QVariant(0) << WindowClosed << 0 << 1;
    QTest::newRow("source view closed by the stack") << CloseViewStack << QVariant() << ViewClosed << 1 << 0;
    QTest::newRow("all views closed, answered No") << CloseAllViews << QVariant(0) << ViewClosed << 0 << 1;
    QTest::newRow("merge result") << MergeResult << QVariant() << NewView << 3 << 0;
}

void tst_ZVHostAside::requestsDuringColourMode()
{
    QFETCH(Request, request);
    QFETCH(QVariant, answer);
    QFETCH(Outcome, outcome);
    QFETCH(int, viewsAfter);
    QFETCH(int, questions);
    ZVHostWindow* window = m_host.window();
    QCOMPARE(window->GetImageFrames().size(), 1);
    if (answer.isValid())
        ZVMessageBox::QueueTestAnswer(answer.toInt());

    bool asideDuring = false;
    QString textDuring;
    cv::Mat colour;
    cv::cvtColor(m_matLarge, colour, cv::COLOR_GRAY2BGR);
    bool untouched = false;
    runAfter(request, [this] { QVERIFY(m_host.trigger(QStringLiteral("actionColorColor8"))); }, &asideDuring, &textDuring, [&] {
        // Back from the work: the request has not acted yet; the new view shows the converted
        // image and the source view is still there.
        QVERIFY(m_pView);
        QCOMPARE(window->GetImageFrames().size(), 2);
        QVERIFY(samePixels(m_host.activePixels(), colour));
        QVERIFY(window->isVisible());
        QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList());
        untouched = true;
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(asideDuring);
    QVERIFY(untouched);
    QCOMPARE(textDuring, QStringLiteral("Making the new view..."));
    QVERIFY(!ZVBusyGuard::IsBusy());

    // Then it is handled as usual; the new view exists nowhere on disk, so closing it asks.
    if (outcome == WindowClosed)
        QTRY_VERIFY(!window->isVisible());
    else
        QTRY_COMPARE(window->GetImageFrames().size(), viewsAfter);
    QTest::qWait(20);
    QCOMPARE(window->GetImageFrames().size(), viewsAfter);
    QCOMPARE(window->isVisible(), outcome != WindowClosed);
    QCOMPARE(bool(m_pView), outcome == NewView);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question).size(), questions);
    if (viewsAfter == 1)
        QVERIFY(samePixels(m_host.activePixels(), colour));
    if (outcome == NewView)
        QCOMPARE(m_host.activeManager()->GetImageSize(), QSize(64, 48));
    QVERIFY(!ZVBusyGuard::IsWorkingAside());
}

void tst_ZVHostAside::checkClosed(Outcome outcome, const cv::Mat& kept)
{
    ZVHostWindow* window = m_host.window();
    switch (outcome) {
    case WindowClosed:
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!m_pView);
        QVERIFY(window->GetImageFrames().isEmpty());
        break;
    case WindowKept:
        QTRY_COMPARE(ZVHostFixture::messages(ZVMessageBox::Question).size(), 1);
        QTest::qWait(20);
        QVERIFY(window->isVisible());
        QVERIFY(m_pView);
        QVERIFY(samePixels(m_host.activePixels(), kept));
        break;
    default:
        QTRY_VERIFY(!m_pView);
        QVERIFY(window->isVisible());
        break;
    }
}

void tst_ZVHostAside::requestsDuringLongSteps_data()
{
    QTest::addColumn<LongStep>("step");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("view switch, application quit, answered No")
        << ViewSwitch << ApplicationQuit << QVariant(0) << WindowClosed;
    QTest::newRow("view switch, application quit, answered Cancel")
        << ViewSwitch << ApplicationQuit << QVariant(-1) << WindowKept;
    QTest::newRow("view switch, window closed by a posted event, answered Cancel")
        << ViewSwitch << CloseWindowEvent << QVariant(-1) << WindowKept;
    QTest::newRow("split channels, application quit, answered Cancel")
        << SplitChannels << ApplicationQuit << QVariant(-1) << WindowKept;
    QTest::newRow("split channels, window closed by a posted event, answered Cancel")
        << SplitChannels << CloseWindowEvent << QVariant(-1) << WindowKept;
}

// A quit or a logout's close that arrives during a long step of unsaved views asks about them
// once the step has ended, as it asks without work.
void tst_ZVHostAside::requestsDuringLongSteps()
{
    QFETCH(LongStep, step);
    QFETCH(Request, request);
    QFETCH(QVariant, answer);
    QFETCH(Outcome, outcome);
    ZVHostWindow* window = m_host.window();
    const QString other = QDir(m_strFolder).filePath(QStringLiteral("frame_a.png"));
    ZVThumbnailFrame* tile = addStripTile(other);
    QVERIFY(tile);
    // Unsaved views: the large view turned, or a colour view of it, which exists nowhere on disk.
    cv::Mat kept;
    int views = 0;
    if (step == ViewSwitch) {
        QVERIFY(m_host.trigger(QStringLiteral("actionRotate")));
        QVERIFY(samePixels(m_host.activePixels(), ZVHostFixture::oriented(m_matLarge, 2)));
        kept = ZVHostFixture::readImage(other);
        views = 2;
    } else {
        QVERIFY(m_host.trigger(QStringLiteral("actionColorColor8")));
        QCOMPARE(window->GetImageFrames().size(), 2);
        // The last of the three planes, red, comes to the front.
        kept = m_matLarge;
        views = 5;
    }
    ZVHostFixture::clearMessages();
    if (answer.isValid())
        ZVMessageBox::QueueTestAnswer(answer.toInt());

    bool asideDuring = false;
    QString textDuring;
    bool untouched = false;
    auto start = [this, step, tile] {
        if (step == ViewSwitch)
            ZVGetThumbnailList()->slotSetCurrentView(tile);
        else
            QVERIFY(m_host.trigger(QStringLiteral("actionSplitChannels")));
    };
    const bool quitEnded = runAfter(request, start, &asideDuring, &textDuring, [&] {
        // Back from the step: the request has not acted yet; the step's views are there.
        QVERIFY(m_pView);
        QVERIFY(window->isVisible());
        QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList());
        QCOMPARE(window->GetImageFrames().size(), views);
        QVERIFY(samePixels(m_host.activePixels(), kept));
        untouched = true;
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(asideDuring);
    QVERIFY(untouched);
    QCOMPARE(textDuring,
             step == ViewSwitch ? QStringLiteral("Storing the image...") : QStringLiteral("Splitting channels..."));
    if (request == ApplicationQuit)
        QCOMPARE(quitEnded, outcome == WindowClosed);

    checkClosed(outcome, kept);
    const QStringList asked = ZVHostFixture::messages(ZVMessageBox::Question);
    if (step == ViewSwitch) {
        QCOMPARE(asked, QStringList{QStringLiteral("Warning / Do you want to save the changes to large.bmp?")});
    } else {
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Warning / Do you want to save the changes")),
                 qPrintable(asked.first()));
    }
    if (outcome == WindowKept)
        QCOMPARE(window->GetImageFrames().size(), views);
}

QPushButton* tst_ZVHostAside::toneButton(const char* name) const
{
    return m_host.window()->GetAdjustUI()->findChild<QPushButton*>(QLatin1String(name));
}

QPushButton* tst_ZVHostAside::dyeButton(const char* name) const
{
    ZVHostDyeUI* dye = m_host.window()->GetDyeUI();
    return dye ? dye->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

QWidget* tst_ZVHostAside::histogramPanel() const
{
    return m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_HISTOGRAM"));
}

QPushButton* tst_ZVHostAside::histogramButton(const char* name) const
{
    QWidget* panel = histogramPanel();
    return panel ? panel->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

QSlider* tst_ZVHostAside::brightness() const
{
    return m_host.window()->GetAdjustUI()->findChild<QSlider*>(QStringLiteral("sliderBrightness"));
}

void tst_ZVHostAside::requestsDuringPanelWork_data()
{
    QTest::addColumn<PanelWork>("work");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("busyText");

    const QString each = QStringLiteral("Warning / Do you want to save the changes to large.bmp?");
    const QString one = QStringLiteral("Warning / Do you want to save the changes?");
    const QString adjusting = QStringLiteral("Adjusting...");
    const QString restoring = QStringLiteral("Restoring the image...");
    QTest::newRow("first tone preview, view closed by the stack, answered No")
        << TonePreview << CloseViewStack << QVariant(0) << one << ViewClosed << adjusting;
    QTest::newRow("tone apply, window closed by a posted event, answered No")
        << ToneApply << CloseWindowEvent << QVariant(0) << each << WindowClosed << QStringLiteral("Applying...");
    QTest::newRow("tone apply, quit, answered Cancel")
        << ToneApply << QuitAction << QVariant(-1) << each << WindowKept << QStringLiteral("Applying...");
    // A cancelled preview leaves the image unchanged: it closes without a question.
    QTest::newRow("tone cancel, all views closed")
        << ToneCancel << CloseAllViews << QVariant() << QString() << ViewClosed << restoring;
    QTest::newRow("dye, view closed, answered No")
        << DyePreview << CloseViewAction << QVariant(0) << one << ViewClosed << QStringLiteral("Dyeing...");
    QTest::newRow("dye, window closed from the queue, answered No")
        << DyePreview << CloseWindowCall << QVariant(0) << each << WindowClosed << QStringLiteral("Dyeing...");
    QTest::newRow("first tone preview, application quit, answered No")
        << TonePreview << ApplicationQuit << QVariant(0) << each << WindowClosed << adjusting;
    QTest::newRow("dye, application quit, answered Cancel")
        << DyePreview << ApplicationQuit << QVariant(-1) << each << WindowKept << QStringLiteral("Dyeing...");
    QTest::newRow("dye cancel, view closed by the stack") << DyeCancel << CloseViewStack << QVariant() << QString()
                                                          << ViewClosed << restoring;
    // Auto's result is a preview that leaves the image unchanged, as levels do: no question.
    QTest::newRow("histogram auto, view closed")
        << HistogramAuto << CloseViewAction << QVariant() << QString() << ViewClosed << QStringLiteral("Equalizing...");
    QTest::newRow("histogram auto, application quit")
        << HistogramAuto << ApplicationQuit << QVariant() << QString() << WindowClosed << QStringLiteral("Equalizing...");
}

// What arrives while the tone or dye panel works aside on a large view waits until the work has
// ended, and is then handled as usual, its questions asked about the image the work left.
void tst_ZVHostAside::requestsDuringPanelWork()
{
#if ZV_TEST_THREAD_SANITIZER
    QSKIP("The panels' kernels run in OpenCV's own thread pool, whose hand-over ThreadSanitizer cannot see");
#endif
    QFETCH(PanelWork, work);
    QFETCH(Request, request);
    QFETCH(QVariant, answer);
    QFETCH(QString, question);
    QFETCH(Outcome, outcome);
    QFETCH(QString, busyText);
    ZVHostWindow* window = m_host.window();
    QVERIFY(brightness() && toneButton("pushButtonApply") && dyeButton("pushButtonGreen"));
    QVERIFY(histogramButton("pushButtonAuto"));

    // What the work leaves in the view: the brightness preview, the dyed image, the stretched
    // image or the image itself again.
    cv::Mat original = m_matLarge.clone();
    cv::Mat expected;
    if (work == TonePreview || work == ToneApply) {
        ZVImageAdjust::LightEx(60, 0, original, expected);
    } else if (work == DyePreview) {
        const auto* optimize = window->GetDyeUI()->findChild<QCheckBox*>(QStringLiteral("checkBoxOptimize"));
        ZVImageDye::Dye(original, expected, 0, 255, 0, optimize && optimize->isChecked(), false);
    } else if (work == HistogramAuto) {
        m_host.activeManager()->GetImgCore()->BrightnessAndContrastAuto(original, expected, 1.0f);
        QVERIFY(!samePixels(expected, original));
    } else {
        expected = original;
    }
    // The preview the work ends, made first; the dye panel forgets a colour kept from before.
    dyeButton("pushButtonCancel")->click();
    if (work == ToneApply || work == ToneCancel)
        brightness()->setValue(60);
    if (work == DyeCancel)
        dyeButton("pushButtonGreen")->click();
    QVERIFY(!ZVBusyGuard::IsBusy());
    if (answer.isValid())
        ZVMessageBox::QueueTestAnswer(answer.toInt());

    bool asideDuring = false;
    QStringList shown;
    const auto showStatus = ZVBusyGuard::s_fnShowStatus;
    ZVBusyGuard::s_fnShowStatus = [&shown, showStatus](const QString& text) {
        shown.append(text);
        if (showStatus)
            showStatus(text);
    };
    post(request);
    QTimer::singleShot(0, window, [&asideDuring] { asideDuring = ZVBusyGuard::IsWorkingAside(); });
    switch (work) {
    case TonePreview:
        brightness()->setValue(60);
        break;
    case ToneApply:
        toneButton("pushButtonApply")->click();
        break;
    case ToneCancel:
        toneButton("pushButtonCancel")->click();
        break;
    case DyePreview:
        dyeButton("pushButtonGreen")->click();
        break;
    case DyeCancel:
        dyeButton("pushButtonCancel")->click();
        break;
    case HistogramAuto:
        histogramButton("pushButtonAuto")->click();
        break;
    }
    ZVBusyGuard::s_fnShowStatus = showStatus;
    // The apply's copy goes into the backup's memory in place, a few milliseconds, which may end
    // before the interface thread looks in; the others take new memory.
    if (work != ToneApply)
        QVERIFY(asideDuring);
    QCOMPARE(shown, QStringList({busyText, QString()}));
    QVERIFY(!ZVBusyGuard::IsBusy());

    // Back from the work: the request has not acted yet; the view shows what the work made.
    QVERIFY(m_pView);
    QVERIFY(window->isVisible());
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), QStringList());
    QVERIFY(samePixels(m_host.activePixels(), expected));
    if (work == ToneApply)
        QVERIFY(samePixels(ZVImgCore::s_bakImg, expected));

    checkClosed(outcome, expected);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::Question), question.isEmpty() ? QStringList() : QStringList{question});
}

void tst_ZVHostAside::entriesDuringImageWork_data()
{
    QTest::addColumn<ImageWork>("work");
    QTest::addColumn<ImageEntry>("entry");

    const struct
    {
        const char* name;
        ImageWork work;
    } works[] = {{"mirror", MirrorWork}, {"turn", TurnWork}, {"first tone preview", FirstPreviewWork}};
    const struct
    {
        const char* name;
        ImageEntry entry;
    } entries[] = {{"tone slider, posted", ToneSliderPosted}, {"tone slider, by a timer", ToneSliderTimer},
                   {"tone apply", ToneApplyPosted},           {"threshold", ThresholdPosted},
                   {"colour mode", ColourModePosted},         {"dye", DyePosted},
                   {"merge mode", MergeModePosted},           {"levels", LevelsPosted},
                   {"histogram auto", HistogramAutoPosted},   {"histogram apply", HistogramApplyPosted},
                   {"histogram cancel", HistogramCancelPosted}, {"histogram channel", HistogramChannelPosted},
                   {"compare", ComparePosted},                {"strip compare", StripComparePosted},
                   {"strip tile", StripTilePosted},           {"strip tile while comparing", StripTileComparing},
                   {"smoothing", SmoothPosted}};
    for (const auto& work : works) {
        for (const auto& entry : entries) {
            // Turns and mirrors are refused while views are compared.
            if (entry.entry == StripTileComparing && work.work != FirstPreviewWork)
                continue;
            QTest::newRow(qPrintable(
                QStringLiteral("%1 during the %2").arg(QLatin1String(entry.name), QLatin1String(work.name))))
                << work.work << entry.entry;
        }
    }
}

// Every entry that reaches the image under work, asked while the work runs aside, waits until the
// work has ended and then acts once, on what the work left: the committed image is exactly the
// work's, and what the entry makes is made from the image the work showed.
void tst_ZVHostAside::entriesDuringImageWork()
{
#if ZV_TEST_THREAD_SANITIZER
    QSKIP("The panels' kernels run in OpenCV's own thread pool, whose hand-over ThreadSanitizer cannot see");
#endif
    QFETCH(ImageWork, work);
    QFETCH(ImageEntry, entry);
    ZVHostWindow* window = m_host.window();
    QSlider* slider = brightness();
    QVERIFY(slider && toneButton("pushButtonApply") && dyeButton("pushButtonGreen"));
    auto* threshold = window->GetAdjustUI()->findChild<QGroupBox*>(QStringLiteral("groupBoxThreshold"));
    QVERIFY(threshold && !threshold->isChecked());
    dyeButton("pushButtonCancel")->click();
    const auto* optimize = window->GetDyeUI()->findChild<QCheckBox*>(QStringLiteral("checkBoxOptimize"));
    const bool optimized = optimize && optimize->isChecked();
    QWidget* histogram = histogramPanel();
    QVERIFY(histogram);
    auto* shadow = histogram->findChild<QSpinBox*>(QStringLiteral("spinBoxLeft"));
    const auto* curve = histogram->findChild<ZVHistogramDrawUI*>(QStringLiteral("histogramDrawUI"));
    QVERIFY(shadow && curve && histogramButton("pushButtonG"));
    QWidget* smoothing = m_host.imagePanel(QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"));
    QVERIFY(smoothing);
    auto* smooth = smoothing->findChild<QCheckBox*>(QStringLiteral("checkBox"));
    const auto* filter = smoothing->findChild<QComboBox*>(QStringLiteral("comboBox"));
    QVERIFY(smooth && !smooth->isChecked() && filter && filter->currentIndex() == 0);
    histogramButton("pushButtonRGB")->click();
    QCOMPARE(shadow->value(), 0);
    ZVImgMgr* manager = m_host.activeManager();
    const QString other = QDir(m_strFolder).filePath(QStringLiteral("frame_a.png"));
    ZVThumbnailFrame* tile = nullptr;
    if (entry == StripTilePosted || entry == StripTileComparing) {
        tile = addStripTile(other);
        QVERIFY(tile);
    }
    QAction* stripCompare = nullptr;
    for (QAction* each : ZVGetThumbnailList()->GetMenu()->actions()) {
        if (each->text() == QLatin1String("Compare"))
            stripCompare = each;
    }
    QVERIFY(stripCompare);
    // The compare starts with the view under work on the left.
    if (entry == StripTileComparing) {
        QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
        QVERIFY(ZVImgIsComparing());
    }

    // What the work shows and commits.
    cv::Mat shown;
    cv::Mat committed;
    QString action;
    switch (work) {
    case MirrorWork:
        shown = committed = ZVHostFixture::oriented(m_matLarge, 1);
        action = QStringLiteral("actionMirrorHorizontal");
        break;
    case TurnWork:
        shown = committed = ZVHostFixture::oriented(m_matLarge, 2);
        action = QStringLiteral("actionRotate");
        break;
    case FirstPreviewWork:
        ZVImageAdjust::LightEx(30, 0, m_matLarge, shown);
        committed = m_matLarge;
        break;
    }

    // The entry on its way before the work starts.
    switch (entry) {
    case ToneSliderPosted:
        QMetaObject::invokeMethod(slider, "setValue", Qt::QueuedConnection, Q_ARG(int, 60));
        break;
    case ToneSliderTimer: {
        auto* timer = new QTimer(slider);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, slider, [slider, timer] {
            slider->setValue(60);
            timer->deleteLater();
        });
        timer->start(0);
        break;
    }
    case ToneApplyPosted:
        QMetaObject::invokeMethod(toneButton("pushButtonApply"), "click", Qt::QueuedConnection);
        break;
    case ThresholdPosted:
        QMetaObject::invokeMethod(threshold, "setChecked", Qt::QueuedConnection, Q_ARG(bool, true));
        break;
    case ColourModePosted:
        QMetaObject::invokeMethod(window->GetAction(QStringLiteral("actionColorColor8")), "trigger",
                                  Qt::QueuedConnection);
        break;
    case DyePosted:
        QMetaObject::invokeMethod(dyeButton("pushButtonGreen"), "click", Qt::QueuedConnection);
        break;
    case MergeModePosted:
        QMetaObject::invokeMethod(window->GetAction(QStringLiteral("actionMergeStitching")), "trigger",
                                  Qt::QueuedConnection);
        break;
    case LevelsPosted:
        QMetaObject::invokeMethod(shadow, "setValue", Qt::QueuedConnection, Q_ARG(int, 40));
        break;
    case HistogramAutoPosted:
    case HistogramApplyPosted:
    case HistogramCancelPosted:
    case HistogramChannelPosted: {
        const char* name = entry == HistogramAutoPosted    ? "pushButtonAuto"
                           : entry == HistogramApplyPosted ? "pushButtonOK"
                           : entry == HistogramCancelPosted ? "pushButtonCancel"
                                                            : "pushButtonG";
        QMetaObject::invokeMethod(histogramButton(name), "click", Qt::QueuedConnection);
        break;
    }
    case ComparePosted:
        QMetaObject::invokeMethod(window->GetAction(QStringLiteral("actionCompare")), "trigger", Qt::QueuedConnection);
        break;
    case StripComparePosted:
        QMetaObject::invokeMethod(stripCompare, "trigger", Qt::QueuedConnection);
        break;
    case SmoothPosted:
        QMetaObject::invokeMethod(smooth, "click", Qt::QueuedConnection);
        break;
    case StripTilePosted:
    case StripTileComparing:
        QMetaObject::invokeMethod(ZVGetThumbnailList(), "slotSetCurrentView", Qt::QueuedConnection,
                                  Q_ARG(QObject*, tile));
        break;
    }
    const int applies = manager->m_iApplyCount;
    bool asideDuring = false;
    QTimer::singleShot(0, window, [&asideDuring] { asideDuring = ZVBusyGuard::IsWorkingAside(); });
    if (work == FirstPreviewWork)
        slider->setValue(30);
    else
        QVERIFY(m_host.trigger(action));
    QVERIFY(asideDuring);

    // Back from the work: the entry has not acted yet.
    QCOMPARE(window->GetImageFrames().size(), 1);
    QVERIFY(samePixels(m_host.activePixels(), shown));
    QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
    QCOMPARE(window->GetMergeMode(), int(ZVImgUIMgrEx::MergeNone));
    QCOMPARE(manager->m_iApplyCount, applies);
    QCOMPARE(curve->GetHistogramColor(), QColor(Qt::black));
    QCOMPARE(ZVImgIsComparing(), entry == StripTileComparing);
    if (entry != StripTileComparing)
        QCOMPARE(window->GetCurrentFrame(), m_pView.data());
    const int draws = manager->m_iDrawCount;

    // Then it acts once, on what the work left.
    cv::Mat made;
    switch (entry) {
    case ToneSliderPosted:
    case ToneSliderTimer:
        // The run of values goes on from the image's base: the committed image.
        ZVImageAdjust::LightEx(60, 0, committed, made);
        QTRY_VERIFY(samePixels(m_host.activePixels(), made));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    case ToneApplyPosted:
        QTRY_VERIFY(samePixels(ZVImgCore::s_bakImg, shown));
        QVERIFY(samePixels(m_host.activePixels(), shown));
        QCOMPARE(slider->value(), 0);
        break;
    case ThresholdPosted: {
        // A threshold preview replaces a tone preview: it is made from the committed image.
        auto* panel = window->GetAdjustUI();
        const auto* level = panel->findChild<QSlider*>(QStringLiteral("sliderThreshold"));
        const auto* maximum = panel->findChild<QSlider*>(QStringLiteral("sliderMaximum"));
        const auto* type = panel->findChild<QComboBox*>(QStringLiteral("comboBoxThresholdType"));
        QVERIFY(level && maximum && type);
        // The threshold preview is an 8-bit colour image.
        cv::threshold(committed, made, level->value(), maximum->value(), type->currentData().toInt());
        cv::cvtColor(made, made, cv::COLOR_GRAY2BGR);
        QTRY_VERIFY(samePixels(m_host.activePixels(), made));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    }
    case ColourModePosted:
        // The new view is made from what the view showed.
        cv::cvtColor(shown, made, cv::COLOR_GRAY2BGR);
        QTRY_COMPARE(window->GetImageFrames().size(), 2);
        QVERIFY(samePixels(m_host.activePixels(), made));
        break;
    case DyePosted:
        // A dye replaces a tone preview: it dyes the committed image.
        ZVImageDye::Dye(committed, made, 0, 255, 0, optimized, false);
        QTRY_VERIFY(samePixels(m_host.activePixels(), made));
        break;
    case MergeModePosted:
        QTRY_COMPARE(window->GetMergeMode(), int(ZVImgUIMgrEx::MergeStitching));
        QVERIFY(samePixels(m_host.activePixels(), shown));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    case LevelsPosted: {
        // Levels are made from the committed image, value by value; the preview is 8-bit colour.
        cv::Mat table(1, 256, CV_8U);
        for (int value = 0; value < 256; ++value)
            table.at<uchar>(value) = cv::saturate_cast<uchar>((value - 40) * 255.0 / 215.0);
        cv::LUT(committed, table, made);
        QTRY_VERIFY(!samePixels(m_host.activePixels(), shown));
        cv::Mat grey = m_host.activePixels();
        if (grey.channels() == 3)
            cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
        QCOMPARE(grey.size(), made.size());
        QVERIFY(cv::norm(grey, made, cv::NORM_INF) <= 1.0);
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    }
    case HistogramAutoPosted:
        // Auto stretches what the view shows.
        manager->GetImgCore()->BrightnessAndContrastAuto(shown, made, 1.0f);
        QVERIFY(!samePixels(made, shown));
        QTRY_VERIFY(samePixels(m_host.activePixels(), made));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    case HistogramApplyPosted:
        // Apply commits what the view shows.
        QTRY_COMPARE(manager->m_iApplyCount, applies + 1);
        QVERIFY(samePixels(ZVImgCore::s_bakImg, shown));
        QVERIFY(samePixels(m_host.activePixels(), shown));
        break;
    case HistogramCancelPosted:
        // Cancel brings the committed image back.
        QTRY_VERIFY(manager->m_iDrawCount > draws);
        QVERIFY(samePixels(m_host.activePixels(), committed));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    case HistogramChannelPosted: {
        // The green channel's histogram is counted from what the view shows.
        QTRY_COMPARE(curve->GetHistogramColor(), QColor(Qt::green));
        int counted[256] = {};
        manager->GetImgCore()->calcHistogram(2, counted);
        QCOMPARE(std::vector<int>(curve->GetHistogramData(), curve->GetHistogramData() + 256),
                 std::vector<int>(counted, counted + 256));
        QVERIFY(samePixels(m_host.activePixels(), shown));
        histogramButton("pushButtonRGB")->click();
        break;
    }
    case ComparePosted:
    case StripComparePosted: {
        // The compare starts with the view under work on the left, showing the work's result.
        QTRY_VERIFY(ZVImgIsComparing());
        ZVImgCompareFrame* compare = stack()->GetCompareFrame();
        QVERIFY(compare && !compare->GetImgFrameList().isEmpty());
        QCOMPARE(compare->GetImgFrameList().at(0), m_pView.data());
        QVERIFY(samePixels(m_host.activePixels(), shown));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    }
    case StripTilePosted:
        // The other image comes to the front; the view left keeps what the work made.
        QTRY_COMPARE(window->GetImageFrames().size(), 2);
        QCOMPARE(window->GetCurrentFrame(), m_host.frameOf(other));
        QVERIFY(samePixels(manager->GetImgCore()->GetMat(), shown));
        break;
    case SmoothPosted:
        // A Gaussian blur of radius 2 of the committed image.
        cv::GaussianBlur(committed, made, cv::Size(5, 5), 0.0, 0.0, cv::BORDER_REFLECT_101);
        QTRY_VERIFY(samePixels(m_host.activePixels(), made));
        QVERIFY(samePixels(ZVImgCore::s_bakImg, committed));
        break;
    case StripTileComparing: {
        // The other image joins the compare on the right; the view under work keeps its result.
        QTRY_COMPARE(window->GetImageFrames().size(), 2);
        ZVImgCompareFrame* compare = stack()->GetCompareFrame();
        QVERIFY(compare && compare->GetImgFrameList().size() == 2);
        QCOMPARE(compare->GetImgFrameList().at(0), m_pView.data());
        QCOMPARE(compare->GetImgFrameList().at(1), m_host.frameOf(other));
        QVERIFY(samePixels(manager->GetImgCore()->GetMat(), shown));
        break;
    }
    }
    // Once.
    QTest::qWait(20);
    QCOMPARE(window->GetImageFrames().size(), entry == ColourModePosted || entry == StripTilePosted || entry == StripTileComparing ? 2 : 1);
    QVERIFY(!ZVBusyGuard::IsWorkingAside());

    // The next test starts from no preview, no threshold, no levels and no smoothing.
    if (smooth->isChecked())
        smoothing->findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->click();
    histogramButton("pushButtonCancel")->click();
    toneButton("pushButtonCancel")->click();
    dyeButton("pushButtonCancel")->click();
    threshold->setChecked(false);
}

ZV_TEST_MAIN(tst_ZVHostAside)
#include "tst_zvhost_aside.moc"
