#ifndef ZVTEST_H
#define ZVTEST_H

#include <QApplication>
#include <QString>
#include <QtTest>
#include <opencv2/core.hpp>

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
}

#define ZV_COMPARE_MAT(actual, expected, tolerance)                                        \
    do {                                                                                   \
        QString zvWhy_;                                                                    \
        if (!ZVTest::compareMats((actual), (expected), (tolerance), &zvWhy_))              \
            QFAIL(qPrintable(zvWhy_));                                                     \
    } while (false)

// Like QTEST_MAIN with a QApplication, plus ZVTest::init() and ZVTest::exec().
#define ZV_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char** argv)                                                        \
    {                                                                                      \
        QApplication app(argc, argv);                                                      \
        ZVTest::init(#TestObject);                                                         \
        TestObject tc;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return ZVTest::exec(&tc, argc, argv);                                              \
    }

#endif // ZVTEST_H
