#include "ZVBusyGuard.h"
#include "zvtest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

// The busy state of long work: the cursor and the status texts, nested guards, and guards for
// work too short to show.
class tst_ZVBusyGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsCursorAndText();
    void nestedGuardsGiveTheOuterTextBack();
    void shortWorkShowsNothing();
    void withoutStatusSeam();
    void runAside();
    void wakeWhileTheLoopIsBusy();
    void holdsWhatArrivesMeanwhile_data();
    void holdsWhatArrivesMeanwhile();
    void quitMeanwhileEndsTheLoopAfterTheWork_data();
    void quitMeanwhileEndsTheLoopAfterTheWork();
    void postponedRequestsRunInOrder();
    void heldQuitClosesTheWindowsFirst_data();
    void heldQuitClosesTheWindowsFirst();
    void widgetTimersWaitForTheWork_data();
    void widgetTimersWaitForTheWork();
    void runLong_data();
    void runLong();
    void inputMeanwhileIsDropped_data();
    void inputMeanwhileIsDropped();

private:
    static Qt::CursorShape cursorNow()
    {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    }

    QStringList m_shown;
};

void tst_ZVBusyGuard::init()
{
    m_shown.clear();
    ZVBusyGuard::s_fnShowStatus = [this](const QString& text) { m_shown.append(text); };
    QVERIFY(!QApplication::overrideCursor());
}

void tst_ZVBusyGuard::cleanup()
{
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!ZVBusyGuard::IsBusy());
}

void tst_ZVBusyGuard::showsCursorAndText()
{
    {
        const ZVBusyGuard busy(QStringLiteral("Opening scan.png..."));
        QCOMPARE(cursorNow(), Qt::WaitCursor);
        QVERIFY(ZVBusyGuard::IsBusy());
        QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Opening scan.png..."));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Opening scan.png...")});
    }
    QCOMPARE(m_shown, (QStringList{QStringLiteral("Opening scan.png..."), QString()}));
}

void tst_ZVBusyGuard::nestedGuardsGiveTheOuterTextBack()
{
    {
        const ZVBusyGuard outer(QStringLiteral("Opening scan.png..."));
        {
            const ZVBusyGuard inner(QStringLiteral("Turning..."));
            QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Turning..."));
        }
        QCOMPARE(cursorNow(), Qt::WaitCursor);
        QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Opening scan.png..."));
        {
            // A step of the same name inside: nothing new is shown.
            const ZVBusyGuard same(QStringLiteral("Opening scan.png..."));
            QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Opening scan.png..."));
        }
        QVERIFY(ZVBusyGuard::IsBusy());
    }
    QCOMPARE(m_shown, (QStringList{QStringLiteral("Opening scan.png..."), QStringLiteral("Turning..."),
                                   QStringLiteral("Opening scan.png..."), QString()}));
}

void tst_ZVBusyGuard::shortWorkShowsNothing()
{
    {
        const ZVBusyGuard busy(QStringLiteral("Turning..."), false);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!ZVBusyGuard::IsBusy());
    }
    QVERIFY(m_shown.isEmpty());
}

void tst_ZVBusyGuard::withoutStatusSeam()
{
    ZVBusyGuard::s_fnShowStatus = nullptr;
    const ZVBusyGuard busy(QStringLiteral("Turning..."));
    QCOMPARE(cursorNow(), Qt::WaitCursor);
}

// Work run aside runs on a thread of its own while the interface thread's timers run; its
// exception comes back to the caller; called from another thread, it runs there.
void tst_ZVBusyGuard::runAside()
{
    std::atomic<bool> ticked{false};
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    const QThread* gui = QThread::currentThread();
    const QThread* ranOn = nullptr;
    bool sawTick = false;
    ZVBusyGuard::RunAside([&] {
        ranOn = QThread::currentThread();
        QElapsedTimer waited;
        waited.start();
        while (!ticked && waited.elapsed() < 10000)
            QThread::msleep(5);
        sawTick = ticked;
    });
    QVERIFY(ranOn && ranOn != gui);
    QVERIFY(sawTick);

    bool thrown = false;
    try {
        ZVBusyGuard::RunAside([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
        thrown = QByteArray(e.what()) == "refused";
    }
    QVERIFY(thrown);

    const QThread* inner = nullptr;
    const QThread* outer = nullptr;
    std::thread other([&] {
        outer = QThread::currentThread();
        ZVBusyGuard::RunAside([&] { inner = QThread::currentThread(); });
    });
    other.join();
    QCOMPARE(inner, outer);
}

// The worker's wake-up is delivered while the interface thread is awake with other events (a
// timer firing all the time), through the hold's event filter: under ThreadSanitizer the filter's
// look at the wake-up must be ordered after the wake-up was made.
void tst_ZVBusyGuard::wakeWhileTheLoopIsBusy()
{
    QTimer busy;
    busy.setInterval(0);
    int fired = 0;
    connect(&busy, &QTimer::timeout, [&fired] { ++fired; });
    busy.start();
    int ran = 0;
    for (int i = 0; i < 300; ++i)
        ZVBusyGuard::RunAside([&ran] { ++ran; });
    QCOMPARE(ran, 300);
    QVERIFY(fired > 0);
}

namespace
{
// Runs work aside that lasts until the interface thread's timers have ticked a few times, so
// that what was posted before has surely been delivered meanwhile.
void workWhileTicking()
{
    std::atomic_int ticks{0};
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ticks.fetch_add(1); });
    tick.start();
    ZVBusyGuard::RunAside([&ticks] {
        QElapsedTimer waited;
        waited.start();
        while (ticks.load() < 5 && waited.elapsed() < 10000)
            QThread::msleep(1);
    });
    QVERIFY(ticks.load() >= 5);
}
} // namespace

// A close of a window (posted, or called from a timer) and a deferred delete that arrive while
// work runs aside wait until the work has ended and control is back in the event loop.
void tst_ZVBusyGuard::holdsWhatArrivesMeanwhile_data()
{
    QTest::addColumn<int>("request");
    QTest::newRow("posted close event") << 0;
    QTest::newRow("close called from a timer") << 1;
    QTest::newRow("deferred delete") << 2;
}

void tst_ZVBusyGuard::holdsWhatArrivesMeanwhile()
{
    QFETCH(int, request);
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    switch (request) {
    case 0:
        QCoreApplication::postEvent(window, new QCloseEvent);
        break;
    case 1:
        QTimer::singleShot(0, window, &QWidget::close);
        break;
    default:
        QTimer::singleShot(0, window, &QObject::deleteLater);
        break;
    }
    bool busy = false;
    QTimer::singleShot(0, [&busy] { busy = ZVBusyGuard::IsWorkingAside(); });
    workWhileTicking();
    QVERIFY(busy);
    QVERIFY(!ZVBusyGuard::IsWorkingAside());
    // Back from the work: nothing acted yet.
    QVERIFY(window && window->isVisible());
    QTRY_VERIFY(!window);
}

// A quit that arrives while work runs aside, posted or called, ends the application's event
// loop once the work has ended; the window repaints (timers tick) until then.
void tst_ZVBusyGuard::quitMeanwhileEndsTheLoopAfterTheWork_data()
{
    QTest::addColumn<bool>("posted");
    QTest::newRow("posted quit event") << true;
    QTest::newRow("quit called from a timer") << false;
}

void tst_ZVBusyGuard::quitMeanwhileEndsTheLoopAfterTheWork()
{
    QFETCH(bool, posted);
    bool worked = false;
    QTimer::singleShot(0, [&] {
        if (posted)
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        else
            QTimer::singleShot(0, &QCoreApplication::quit);
        workWhileTicking();
        worked = !QTest::currentTestFailed();
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(worked);
}

// Requests postponed while work runs aside run afterwards in the order they came, mixed with the
// held closes; one whose object went meanwhile is dropped. Without work aside nothing is kept.
void tst_ZVBusyGuard::postponedRequestsRunInOrder()
{
    QStringList ran;
    QObject context;
    QPointer<QObject> gone = new QObject;
    QWidget window;
    window.show();
    QTimer::singleShot(0, [&] {
        QVERIFY(ZVBusyGuard::PostponeWhileAside(&context, [&ran] { ran << QStringLiteral("first"); }));
        QVERIFY(ZVBusyGuard::PostponeWhileAside(gone, [&ran] { ran << QStringLiteral("dropped"); }));
        window.close();
        QVERIFY(window.isVisible());
        QVERIFY(ZVBusyGuard::PostponeWhileAside(&context, [&ran, &window] {
            ran << (window.isVisible() ? QStringLiteral("second, window shown") : QStringLiteral("second, window closed"));
        }));
        delete gone.data();
    });
    workWhileTicking();
    QVERIFY(ran.isEmpty());
    QTRY_COMPARE(ran, QStringList({QStringLiteral("first"), QStringLiteral("second, window closed")}));

    bool now = false;
    QVERIFY(!ZVBusyGuard::PostponeWhileAside(&context, [&now] { now = true; }));
    QCoreApplication::processEvents();
    QVERIFY(!now);
}

namespace
{
// A window that refuses to close when told to, as a window with unsaved work whose question is
// answered with Cancel; it counts the closes asked of it.
class AskingWindow : public QWidget
{
public:
    bool m_bRefuse = false;
    int m_iAsked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++m_iAsked;
        if (m_bRefuse)
            event->ignore();
        else
            event->accept();
    }
};
} // namespace

// A Quit event that arrives while work runs aside (a logout sends one) is handed out as the Quit
// event it was: the windows are asked to close first, and the event loop ends only when they
// have; a window that refuses keeps the application running, as without work.
void tst_ZVBusyGuard::heldQuitClosesTheWindowsFirst_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::newRow("window closes") << false;
    QTest::newRow("window refuses") << true;
}

void tst_ZVBusyGuard::heldQuitClosesTheWindowsFirst()
{
    QFETCH(bool, refuse);
    AskingWindow window;
    window.m_bRefuse = refuse;
    window.show();
    int askedDuring = -1;
    QObject stopper;
    QTimer::singleShot(0, [&] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        workWhileTicking();
        askedDuring = window.m_iAsked;
        // Ends the loop when the Quit event did not (the window stayed).
        QMetaObject::invokeMethod(&stopper, [&window] {
            if (window.isVisible())
                QCoreApplication::exit(1);
        }, Qt::QueuedConnection);
    });
    QCOMPARE(QCoreApplication::exec(), refuse ? 1 : 0);
    QCOMPARE(askedDuring, 0);
    QCOMPARE(window.m_iAsked, 1);
    QCOMPARE(window.isVisible(), refuse);
}

// The timers of widgets and of the objects they own (a slider's auto-repeat, a window's timer)
// wait while work runs aside, and fire once afterwards; a timer stopped meanwhile stays quiet.
// Timers of other objects go on.
void tst_ZVBusyGuard::widgetTimersWaitForTheWork_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("stopMeanwhile");
    QTest::addColumn<int>("firedAfter");
    QTest::newRow("fires once after the work") << 1 << false << 1;
    // Due again at every pass of the wait.
    QTest::newRow("zero timer fires once after the work") << 0 << false << 1;
    QTest::newRow("stopped meanwhile") << 1 << true << 0;
}

void tst_ZVBusyGuard::widgetTimersWaitForTheWork()
{
    QFETCH(int, interval);
    QFETCH(bool, stopMeanwhile);
    QFETCH(int, firedAfter);
    QWidget window;
    QObject owned(&window);
    auto* timer = new QTimer(&owned);
    timer->setInterval(interval);
    int fired = 0;
    connect(timer, &QTimer::timeout, [&fired, timer] {
        ++fired;
        timer->stop();
    });
    QTimer::singleShot(0, [timer, stopMeanwhile] {
        timer->start();
        if (stopMeanwhile)
            QTimer::singleShot(5, timer, &QTimer::stop);
    });
    workWhileTicking();
    QCOMPARE(fired, 0);
    QTest::qWait(20);
    QCOMPARE(fired, firedAfter);
}

// Long work on an image of the threshold's size and more runs aside with the busy cursor and its
// text; smaller work runs on the calling thread with nothing shown.
void tst_ZVBusyGuard::runLong_data()
{
    QTest::addColumn<qint64>("pixels");
    QTest::addColumn<bool>("aside");
    QTest::newRow("below the threshold") << ZVBusyGuard::CopyAsidePixels - 1 << false;
    QTest::newRow("at the threshold") << ZVBusyGuard::CopyAsidePixels << true;
}

void tst_ZVBusyGuard::runLong()
{
    QFETCH(qint64, pixels);
    QFETCH(bool, aside);
    const QThread* ranOn = nullptr;
    QString text;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    ZVBusyGuard::RunLong(QStringLiteral("Parking the image..."), pixels, [&] {
        ranOn = QThread::currentThread();
        text = ZVBusyGuard::CurrentText();
        cursor = cursorNow();
    });
    QCOMPARE(ranOn != QThread::currentThread(), aside);
    QCOMPARE(text, aside ? QStringLiteral("Parking the image...") : QString());
    QCOMPARE(cursor, aside ? Qt::WaitCursor : Qt::ArrowCursor);
    QCOMPARE(m_shown, aside ? QStringList({QStringLiteral("Parking the image..."), QString()}) : QStringList());
}

// A click or a key press made while work runs aside is dropped, not handed to its widget once
// the work has ended; the same input without work acts.
void tst_ZVBusyGuard::inputMeanwhileIsDropped_data()
{
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("key");
    QTest::newRow("click during work") << true << false;
    QTest::newRow("key during work") << true << true;
    QTest::newRow("click without work") << false << false;
    QTest::newRow("key without work") << false << true;
}

void tst_ZVBusyGuard::inputMeanwhileIsDropped()
{
    QFETCH(bool, work);
    QFETCH(bool, key);
    QPushButton button(QStringLiteral("Apply As A New Image"));
    button.show();
    int clicked = 0;
    connect(&button, &QPushButton::clicked, [&clicked] { ++clicked; });
    const QPoint centre = button.rect().center();
    auto post = [&] {
        if (key) {
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                auto* event = new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QCoreApplication::postEvent(&button, event);
            }
        } else {
            QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, centre, Qt::LeftButton,
                                                                 Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, centre, Qt::LeftButton,
                                                                 Qt::NoButton, Qt::NoModifier));
        }
    };
    if (work) {
        QTimer::singleShot(0, post);
        workWhileTicking();
    } else {
        post();
    }
    QTest::qWait(20);
    QCOMPARE(clicked, work ? 0 : 1);
}

ZV_TEST_MAIN(tst_ZVBusyGuard)

#include "tst_zvbusyguard.moc"
