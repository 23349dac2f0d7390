#ifndef BENCH_VIEWDESK_SUPPORT_H
#define BENCH_VIEWDESK_SUPPORT_H

#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

#include <memory>
#include <string>

namespace ZVViewdeskBench
{
// A 5472 x 3648 8-bit BGR picture like a fluorescence micrograph: soft cells over a dark
// background, varied by @p seed.
inline cv::Mat micrograph(unsigned seed)
{
    static const cv::Mat base = [] {
        cv::Mat small(BenchRatio::kRows / 8, BenchRatio::kCols / 8, CV_8UC3, cv::Scalar(18, 12, 10));
        cv::RNG rng(7);
        const cv::Scalar tints[] = {cv::Scalar(60, 200, 70), cv::Scalar(210, 120, 40), cv::Scalar(70, 80, 220)};
        for (int i = 0; i < 400; ++i) {
            const cv::Point centre(rng.uniform(0, small.cols), rng.uniform(0, small.rows));
            const int radius = rng.uniform(6, 24);
            const cv::Scalar tint = tints[rng.uniform(0, 3)];
            cv::ellipse(small, centre, cv::Size(radius, radius * 3 / 4), rng.uniform(0.0, 180.0), 0, 360, tint * 0.55,
                        cv::FILLED, cv::LINE_AA);
            cv::circle(small, centre, radius / 3, tint, cv::FILLED, cv::LINE_AA);
        }
        cv::GaussianBlur(small, small, cv::Size(0, 0), 1.5);
        cv::Mat full;
        cv::resize(small, full, cv::Size(BenchRatio::kCols, BenchRatio::kRows), 0, 0, cv::INTER_CUBIC);
        // Sensor noise, as a camera frame has.
        cv::Mat noise(full.size(), CV_8UC3);
        cv::RNG(11).fill(noise, cv::RNG::UNIFORM, 0, 6);
        full += noise;
        return full;
    }();
    cv::Mat image;
    cv::add(base, cv::Scalar::all(double(seed % 16)), image);
    return image;
}

// The application the workspace needs, headless, with its configuration (and so its temporary
// image pairs) in a folder of its own.
class App
{
public:
    App(int& argc, char** argv)
        : m_config(QDir::tempPath() + QStringLiteral("/bench_viewdesk-XXXXXX"))
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("ZV_TEST_MODE", "1");
        // The models' and managers' destructor lines would bury the table.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        m_app = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("zvbench"));
        QCoreApplication::setApplicationName(QStringLiteral("bench_viewdesk"));
    }

private:
    QTemporaryDir m_config;
    std::unique_ptr<QApplication> m_app;
};
} // namespace ZVViewdeskBench

#endif // BENCH_VIEWDESK_SUPPORT_H
