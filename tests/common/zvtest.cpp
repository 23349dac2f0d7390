/*
 * Runs the program's Qt tests as one executable. Each test class registers itself before main()
 * under the stem of its source file, and runSuite picks one by the first argument and runs it
 * under a new QApplication. While the test runs, exec installs a message handler that fails the
 * current test function on connection warnings. compareMats and texture help tests compare images
 * and build seeded data.
 */
#include "zvtest.h"

#include <QDir>
#include <QStandardPaths>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
// The handler that exec replaced, called for every message so earlier handling still happens; exec
// restores and clears it after the run.
QtMessageHandler g_previous = nullptr;

struct RegisteredTest
{
    // Stem of the source file: "tests/a/zvfoo.cpp" gives "zvfoo". It is unique among registrations
    // and is what runSuite matches against.
    std::string name;
    const char* className;
    ZVTest::RunTest run;
};

// Filled before main() by the registrations of the program's sources, in no fixed order.
std::vector<RegisteredTest>& registeredTests()
{
    // A function-local static, so it exists before the first registration from any other source
    // file, whatever order their static objects are built in.
    static std::vector<RegisteredTest> tests;
    return tests;
}

// Connections are made by signature text and slots named on_<object>_<signal> bind by name: a
// warning from either means a drifted signature.
void failOnConnectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool connection = message.contains(QLatin1String("QObject::connect"))
                            || message.contains(QLatin1String("No such signal"))
                            || message.contains(QLatin1String("No such slot"))
                            || message.contains(QLatin1String("No matching signal for"));
    // Other messages, and warnings outside a running test function, are only passed on.
    if (type == QtWarningMsg && connection && QTest::currentTestFunction()) {
        QTest::qFail(qPrintable(QStringLiteral("connection warning: ") + message), context.file ? context.file : "", context.line);
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

void ZVTest::init(const char* applicationName)
{
    QCoreApplication::setOrganizationName(QStringLiteral("ZVTest"));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
}

int ZVTest::exec(QObject* testObject, int argc, char** argv)
{
    QTest::qInit(testObject, argc, argv);
    g_previous = qInstallMessageHandler(failOnConnectWarnings);
    const int result = QTest::qRun();
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    QTest::qCleanup();
    return result;
}

ZVTest::Registration::Registration(const char* sourceFile, const char* className, RunTest run)
{
    std::string name = sourceFile;
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so nothing is erased.
    name.erase(0, name.find_last_of('/') + 1);
    // Cuts at the first dot, so "zvfoo.test.cpp" gives "zvfoo"; with no dot, min keeps the whole
    // name.
    name.erase(std::min(name.find('.'), name.size()));
    for (const RegisteredTest& test : registeredTests()) {
        if (test.name == name) {
            // Two classes with one stem could never both be chosen by name, so the program stops
            // at start-up.
            std::fprintf(stderr, "Two test classes named %s: %s and %s\n", name.c_str(), test.className, className);
            std::abort();
        }
    }
    registeredTests().push_back({name, className, run});
}

int ZVTest::runSuite(int argc, char** argv)
{
    const RegisteredTest* chosen = nullptr;
    for (const RegisteredTest& test : registeredTests()) {
        if (argc > 1 && test.name == argv[1])
            chosen = &test;
    }
    if (!chosen) {
        std::fprintf(stderr, "Usage: %s <test> [Qt Test arguments]\nTests:\n", argc > 0 ? argv[0] : "tests");
        std::vector<std::string> names;
        for (const RegisteredTest& test : registeredTests())
            names.push_back(test.name);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            std::fprintf(stderr, "  %s\n", name.c_str());
        // With no argument or an unknown name, the sorted names are printed and 2 is returned.
        return 2;
    }
    // The test sees the program's name and its own arguments only, as in a program of its own.
    std::vector<char*> arguments{argv[0]};
    // Drops the test's name: "prog zvfoo -v2" becomes {prog, -v2, nullptr} with count 2.
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    int count = argc - 1;
    // QApplication takes count by reference and may remove the arguments it handles, so the test
    // receives what is left; app must outlive run.
    QApplication app(count, arguments.data());
    init(chosen->className);
    return chosen->run(count, arguments.data());
}

bool ZVTest::compareMats(const cv::Mat& actual, const cv::Mat& expected, double tolerance, QString* why)
{
    auto describe = [](const cv::Mat& m) {
        return QStringLiteral("%1x%2 type %3").arg(m.cols).arg(m.rows).arg(m.type());
    };
    if (actual.type() != expected.type() || actual.size() != expected.size()) {
        *why = QStringLiteral("got %1, expected %2").arg(describe(actual), describe(expected));
        return false;
    }
    if (actual.empty())
        return true;
    cv::Mat a, e;
    // Converting to double lets every depth be checked against one tolerance.
    actual.convertTo(a, CV_64F);
    expected.convertTo(e, CV_64F);
    const int cn = actual.channels();
    for (int y = 0; y < a.rows; ++y) {
        const double* pa = a.ptr<double>(y);
        const double* pe = e.ptr<double>(y);
        // x walks interleaved channels: with 3 channels, x = 7 is pixel 2, channel 1.
        for (int x = 0; x < a.cols * cn; ++x) {
            if (std::abs(pa[x] - pe[x]) > tolerance) {
                *why = QStringLiteral("pixel (%1, %2) channel %3: got %4, expected %5 (tolerance %6)")
                           .arg(x / cn).arg(y).arg(x % cn).arg(pa[x]).arg(pe[x]).arg(tolerance);
                const QString dir = QDir::tempPath() + QLatin1Char('/') + QCoreApplication::applicationName();
                QDir().mkpath(dir);
                // If writing throws, the mismatch is still reported, just without the folder.
                try {
                    cv::imwrite((dir + QStringLiteral("/actual.tif")).toStdString(), actual);
                    cv::imwrite((dir + QStringLiteral("/expected.tif")).toStdString(), expected);
                    *why += QStringLiteral(" (images in %1)").arg(dir);
                } catch (const cv::Exception&) {
                }
                return false;
            }
        }
    }
    return true;
}

cv::Mat ZVTest::texture(int rows, int cols, int type, unsigned seed)
{
    std::mt19937 rng(seed);
    cv::Mat m(rows, cols, type);
    const int n = cols * m.channels();
    // 16-bit mats take the low 16 bits of each draw and all others the low byte. Row by row this
    // gives the same 8-bit bytes as ZVStitchScene::noise for one seed.
    const bool wide = m.depth() == CV_16U;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < n; ++x) {
            const unsigned v = rng();
            if (wide)
                m.ptr<ushort>(y)[x] = static_cast<ushort>(v);
            else
                m.ptr<uchar>(y)[x] = static_cast<uchar>(v);
        }
    }
    return m;
}
