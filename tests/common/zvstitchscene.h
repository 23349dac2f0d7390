#ifndef ZVSTITCHSCENE_H
#define ZVSTITCHSCENE_H

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace ZVStitchScene
{
// Returns seeded 8-bit noise of @p type whose bytes spread over 0..255; the same seed gives the
// same bytes as ZVTest::texture.
inline cv::Mat noise(int rows, int cols, int type, unsigned seed)
{
    std::mt19937 rng(seed);
    cv::Mat m(rows, cols, type);
    const int n = cols * m.channels();
    for (int y = 0; y < rows; ++y) {
        uchar* row = m.ptr<uchar>(y);
        for (int x = 0; x < n; ++x)
            row[x] = static_cast<uchar>(rng());
    }
    return m;
}

// Returns a smooth, textured 8-bit scene of @p type, rich in corners at many scales: seeded
// noise blurred with @p sigma and stretched to @p low..255 (a @p low of 1 leaves no 0 byte).
inline cv::Mat scene(int rows, int cols, int type, unsigned seed, double sigma = 2.0, int low = 1)
{
    cv::Mat blurred;
    cv::GaussianBlur(noise(rows, cols, type, seed), blurred, cv::Size(0, 0), sigma);
    cv::Mat out;
    cv::normalize(blurred, out, low, 255, cv::NORM_MINMAX);
    return out;
}
}

#endif // ZVSTITCHSCENE_H
