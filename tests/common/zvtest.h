#ifndef ZVTEST_H
#define ZVTEST_H

#include <QApplication>
#include <QString>
#include <QtTest>
#include <opencv2/core.hpp>

#include <vector>

// The OpenCV types of the tests' data columns, declared once for every test (several tests
// compile as one source).
Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(cv::Point)
Q_DECLARE_METATYPE(cv::Rect)
Q_DECLARE_METATYPE(cv::Size)
Q_DECLARE_METATYPE(std::vector<cv::Point>)

namespace ZVTest
{
// Sets the organisation and application names to @p applicationName.
void init(const char* applicationName);

// Runs the test functions of @p testObject as QTest::qExec does, with a message handler that
// fails the running test on any QObject::connect or connectSlotsByName warning. Qt Test installs
// its own handler when it starts and does not pass messages on, so this one goes on top of it.
int exec(QObject* testObject, int argc, char** argv);

// Returns true when @p actual has the type and size of @p expected and no element differs by
// more than @p tolerance; otherwise sets @p why to the first differing pixel and writes both
// images into the test's temporary folder.
bool compareMats(const cv::Mat& actual, const cv::Mat& expected, double tolerance, QString* why);

// Returns a seeded, textured 8-bit image (values spread over the whole range).
cv::Mat texture(int rows, int cols, int type, unsigned seed);

// The test classes of a program that holds several (ZV_TEST_SUITE, see ZV_TEST_MAIN): each is
// named after the source file that registers it (tst_zvbusyguard for tst_zvbusyguard.cpp), and
// the program's first argument names the one to run.
using RunTest = int (*)(int argc, char** argv);
struct Registration
{
    // Registers @p run, which runs the class @p className, under the name of @p sourceFile; two
    // classes of one name end the program before main().
    Registration(const char* sourceFile, const char* className, RunTest run);
};

// The main() of a program that holds several test classes: runs the class its first argument
// names with the remaining arguments, as QTEST_MAIN would run it in a program of its own.
int runSuite(int argc, char** argv);
}

// ZV_TEST_THREAD_SANITIZER is 1 in a build under ThreadSanitizer, with GCC or with clang.
#if defined(__SANITIZE_THREAD__)
#define ZV_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZV_TEST_THREAD_SANITIZER 1
#endif
#endif
#ifndef ZV_TEST_THREAD_SANITIZER
#define ZV_TEST_THREAD_SANITIZER 0
#endif

#define ZV_COMPARE_MAT(actual, expected, tolerance)                                        \
    do {                                                                                   \
        QString zvWhy_;                                                                    \
        if (!ZVTest::compareMats((actual), (expected), (tolerance), &zvWhy_))              \
            QFAIL(qPrintable(zvWhy_));                                                     \
    } while (false)

// Like QTEST_MAIN with a QApplication, plus ZVTest::init() and ZVTest::exec(). In a program that
// holds several test classes (ZV_TEST_SUITE), it registers the class instead, and the program's
// main() (ZVTest::runSuite) makes the QApplication and calls ZVTest::init().
#ifdef ZV_TEST_SUITE
#define ZV_TEST_MAIN(TestObject)                                                           \
    static const ZVTest::Registration zvRegistration_##TestObject(                         \
        __FILE__, #TestObject, [](int argc, char** argv) {                                 \
            TestObject tc;                                                                 \
            QTEST_SET_MAIN_SOURCE_PATH                                                     \
            return ZVTest::exec(&tc, argc, argv);                                          \
        });
#else
#define ZV_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char** argv)                                                        \
    {                                                                                      \
        QApplication app(argc, argv);                                                      \
        ZVTest::init(#TestObject);                                                         \
        TestObject tc;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return ZVTest::exec(&tc, argc, argv);                                              \
    }
#endif

#endif // ZVTEST_H
