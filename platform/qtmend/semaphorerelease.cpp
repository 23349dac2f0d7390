// QSemaphore::release() for Qt 5.15 on 64-bit Linux, in place of Qt's own.
//
// Qt's release() adds the tokens to the semaphore and then, where anyone waits, clears the flag
// of the threads waiting for several tokens with a second atomic write. A thread waiting for
// several tokens can take them in between, return and drop the semaphore. Qt's image conversions
// and colour transforms do just that: they wait for their threads on a semaphore on the stack of
// the thread that converts, so the late write clears bit 63 of whatever that stack holds by then
// (a stack guard, seen as "stack smashing detected" in the frame of a later call). Here the tokens
// and the flag change in one atomic step, as if nothing came between Qt's two writes. The wake
// that follows reads the semaphore through an atomic OR of 0, which changes nothing wherever it
// lands.
#include <QtGlobal>

#if defined(__linux__) && defined(__x86_64__) && QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) \
    && QT_VERSION < QT_VERSION_CHECK(6, 0, 0)

#include <climits>
#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
const char* const c_releaseSymbol = "_ZN10QSemaphore7releaseEi";

using ReleaseFunction = void (*)(void*, int);

// Returns true when the Qt in use is the one this was built against, whose semaphore word is
// laid out as below.
bool knownQt()
{
    static const bool known = std::strcmp(qVersion(), QT_VERSION_STR) == 0;
    return known;
}

// Qt's own release(), for any other Qt.
ReleaseFunction qtRelease()
{
    static const ReleaseFunction release = reinterpret_cast<ReleaseFunction>(::dlsym(RTLD_NEXT, c_releaseSymbol));
    return release;
}
} // namespace

// The member function QSemaphore::release(int): the semaphore is the first argument.
extern "C" __attribute__((visibility("default"))) void zvSemaphoreRelease(void* semaphore, int n)
    __asm__("_ZN10QSemaphore7releaseEi");

void zvSemaphoreRelease(void* semaphore, int n)
{
    if (!knownQt()) {
        if (const ReleaseFunction release = qtRelease())
            release(semaphore, n);
        return;
    }
    // The semaphore is one 64-bit word, laid out as Qt 5.15 lays it out: the token count is held
    // in both halves, bit 63 flags threads waiting for several tokens (they wait on the high
    // half), and Qt wakes waiters after a release whenever a bit from 31 up was set before it.
    auto* word = static_cast<quint64*>(semaphore);
    const quint64 tokens = (quint64(quint32(n)) << 32) + quint32(n);
    constexpr quint64 c_severalWaitBit = quint64(1) << 63;
    quint64 before = __atomic_load_n(word, __ATOMIC_RELAXED);
    quint64 after = 0;
    do {
        after = before + tokens;
        if (before >> 31)
            after &= ~c_severalWaitBit;
    } while (!__atomic_compare_exchange_n(word, &before, after, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED));
    if ((before >> 31) == 0)
        return;
    // Wakes up to n threads waiting for one token on the low half and, where the high half was
    // not 0, every thread on the high half, as Qt does.
    auto* low = reinterpret_cast<quint32*>(word);
    ::syscall(SYS_futex, low, FUTEX_WAKE_OP | FUTEX_PRIVATE_FLAG, n, long(INT_MAX), low + 1,
              FUTEX_OP(FUTEX_OP_OR, 0, FUTEX_OP_CMP_NE, 0));
}

#endif
