#include "zvtest.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSemaphore>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace
{
// The load address of the object that holds @p address.
const void* objectOf(const void* address)
{
    Dl_info info{};
    return ::dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

int localFunction()
{
    return 0;
}

// Runs @p body on @p count threads and joins them.
template <typename Body>
void onThreads(int count, Body body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(body, i);
    for (std::thread& t : threads)
        t.join();
}
} // namespace

class tst_SemaphoreRelease : public QObject
{
    Q_OBJECT

private slots:
    void inPlaceOfQts();
    void nothingWrittenOnceTaken();
    void waits_data();
    void waits();
    void threadedImageConversion();
};

void tst_SemaphoreRelease::inPlaceOfQts()
{
    // Qt's libraries call release() through the process's first definition: this program's.
    const void* bound = ::dlsym(RTLD_DEFAULT, "_ZN10QSemaphore7releaseEi");
    QVERIFY(bound);
    QCOMPARE(objectOf(bound), objectOf(reinterpret_cast<const void*>(&localFunction)));
    QVERIFY(objectOf(bound) != objectOf(reinterpret_cast<const void*>(&qVersion)));
}

void tst_SemaphoreRelease::nothingWrittenOnceTaken()
{
    // A thread waits for the tokens of two others, as Qt's image conversions do, and reuses the
    // semaphore's memory the moment it has them: no release may write to it after that.
    constexpr int c_releasers = 2;
    constexpr quint64 c_reused = ~quint64(0);
    alignas(QSemaphore) static unsigned char memory[sizeof(QSemaphore)];
    auto* word = reinterpret_cast<quint64*>(memory);
    std::atomic<int> round{0};
    std::atomic<int> released{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> releasers;
    for (int i = 0; i < c_releasers; ++i) {
        releasers.emplace_back([&] {
            int seen = 0;
            while (!stop.load(std::memory_order_acquire)) {
                const int now = round.load(std::memory_order_acquire);
                if (now == seen) {
                    std::this_thread::yield();
                    continue;
                }
                seen = now;
                reinterpret_cast<QSemaphore*>(memory)->release(1);
                released.fetch_add(1, std::memory_order_release);
            }
        });
    }
    int rounds = 0;
    int written = 0;
    QElapsedTimer timer;
    timer.start();
    while (rounds < 20000 && timer.elapsed() < 1000) {
        auto* semaphore = new (memory) QSemaphore(0);
        released.store(0, std::memory_order_relaxed);
        round.fetch_add(1, std::memory_order_release);
        semaphore->acquire(c_releasers);
        __atomic_store_n(word, c_reused, __ATOMIC_RELAXED);
        while (released.load(std::memory_order_acquire) < c_releasers)
            std::this_thread::yield();
        if (__atomic_load_n(word, __ATOMIC_RELAXED) != c_reused)
            ++written;
        ++rounds;
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& t : releasers)
        t.join();
    QVERIFY(rounds > 0);
    QCOMPARE(written, 0);
}

void tst_SemaphoreRelease::waits_data()
{
    QTest::addColumn<int>("waiters");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("releasers");
    QTest::addColumn<int>("given");

    QTest::newRow("one thread waits for several tokens") << 1 << 8 << 8 << 1;
    QTest::newRow("several threads wait for one token") << 8 << 1 << 1 << 8;
    QTest::newRow("several threads wait for several tokens") << 4 << 3 << 6 << 2;
    QTest::newRow("one token each way") << 4 << 1 << 4 << 1;
}

void tst_SemaphoreRelease::waits()
{
    QFETCH(int, waiters);
    QFETCH(int, wanted);
    QFETCH(int, releasers);
    QFETCH(int, given);

    for (int round = 0; round < 20; ++round) {
        QSemaphore semaphore;
        std::atomic<int> served{0};
        std::thread waiting([&] {
            onThreads(waiters, [&](int) {
                if (semaphore.tryAcquire(wanted, 30000))
                    served.fetch_add(1);
            });
        });
        onThreads(releasers, [&](int) { semaphore.release(given); });
        waiting.join();
        QCOMPARE(served.load(), waiters);
        QCOMPARE(semaphore.available(), releasers * given - waiters * wanted);
    }

    // A wait for more than is given runs out and takes nothing.
    QSemaphore semaphore;
    semaphore.release(wanted - 1);
    QVERIFY(!semaphore.tryAcquire(wanted, 20));
    QCOMPARE(semaphore.available(), wanted - 1);
}

void tst_SemaphoreRelease::threadedImageConversion()
{
    // Large enough for Qt to convert it on its threads.
    QImage image(1024, 768, QImage::Format_BGR888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x)
            line[x] = uchar(x * 7 + y * 13);
    }
    for (int round = 0; round < 20; ++round) {
        const QImage converted = image.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(converted.size(), image.size());
        for (int y = 0; y < image.height(); y += 97) {
            for (int x = 0; x < image.width(); x += 31)
                QCOMPARE(converted.pixel(x, y), image.pixel(x, y));
        }
    }
}

ZV_TEST_MAIN(tst_SemaphoreRelease)
#include "tst_semaphorerelease.moc"
