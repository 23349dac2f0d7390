#include "ZVBusyGuard.h"
#include "zvtest.h"

#include <QApplication>
#include <QCursor>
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

ZV_TEST_MAIN(tst_ZVBusyGuard)

#include "tst_zvbusyguard.moc"
