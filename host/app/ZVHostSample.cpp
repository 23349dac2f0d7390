/*
 * Builds a fixed set of synthetic stained-tissue images in memory and writes them out as PNG
 * files. A seeded generator paints one 1280 x 608 scene, once. The tile series cuts six
 * overlapping rectangles from that scene, the focus series blurs bands of one cut of it, and the
 * frame series adds seeded noise to another cut. SeriesNames and FileNames list the file names,
 * and the writing step turns each name back into its image by its prefix and trailing number, so
 * those names and imageOf must agree. All randomness is seeded, so every run gives the same
 * images.
 */
#include "ZVHostSample.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace
{
// The tiles cover the scene exactly: the last tile column ends at 2 x 384 + 512 = 1280, and the
// bottom row ends at 224 + 384 = 608.
const int kSceneCols = 1280;
const int kSceneRows = 608;
const int kTileCols = 512;
const int kTileRows = 384;
// Because each step is smaller than the tile, neighbouring tiles share 512 - 384 = 128 columns
// side by side and 384 - 224 = 160 rows top to bottom.
const int kStepX = 384;
const int kStepY = 224;
const int kFocusFrames = 5;
const int kNoisyFrames = 6;
// Both cuts lie inside the scene. The focus cut ends at 320 + 640 = 960 and 96 + 480 = 576; the
// frame cut ends at 560 + 640 = 1200 and 32 + 480 = 512.
const cv::Rect kFocusRect(320, 96, 640, 480);
const cv::Rect kFramesRect(560, 32, 640, 480);

// A smooth random field of @p size in -1..1.
cv::Mat smoothField(cv::RNG& rng, cv::Size size, double sigma)
{
    cv::Mat field(size, CV_32FC1);
    rng.fill(field, cv::RNG::UNIFORM, -1.0, 1.0);
    // Blurring pulls the uniform noise towards zero, so the min-max normalise below stretches it
    // back out to the full -1..1 range.
    cv::GaussianBlur(field, field, cv::Size(0, 0), sigma);
    cv::normalize(field, field, -1.0, 1.0, cv::NORM_MINMAX);
    return field;
}

// Shifts each of the three channels of @p colour by its own whole number in -amount..amount. The
// integer form of cv::RNG::uniform excludes its upper bound, hence the + 1.
cv::Scalar jitter(cv::RNG& rng, const cv::Scalar& colour, int amount)
{
    return cv::Scalar(colour[0] + rng.uniform(-amount, amount + 1), colour[1] + rng.uniform(-amount, amount + 1),
                      colour[2] + rng.uniform(-amount, amount + 1));
}

cv::Mat makeScene()
{
    // The fixed seed makes every run paint the same scene, and so write the same files.
    cv::RNG rng(0x5eed);
    const cv::Size size(kSceneCols, kSceneRows);

    // A pale stained background whose tint drifts slowly across the slide.
    cv::Mat scene(size, CV_8UC3);
    // One drift value moves all three channels of a pixel together: d = 1 gives (246, 236, 250)
    // and d = -1 gives (226, 208, 238).
    const cv::Mat drift = smoothField(rng, size, 60.0);
    for (int y = 0; y < size.height; ++y) {
        const float* d = drift.ptr<float>(y);
        cv::Vec3b* row = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x)
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(236 + 10 * d[x]), cv::saturate_cast<uchar>(222 + 14 * d[x]),
                               cv::saturate_cast<uchar>(244 + 6 * d[x]));
    }

    // Fibres of the connective tissue, then the cells with their nuclei on top.
    for (int i = 0; i < 28; ++i) {
        std::vector<cv::Point> fibre;
        // Each fibre is a random walk of 60 points, 9 pixels apart, whose heading turns by a
        // normal step of sigma 0.25 rad at each point. Fibres therefore curve gently and may run
        // past the scene's edge, where drawing clips them.
        cv::Point2d p(rng.uniform(0, size.width), rng.uniform(0, size.height));
        double heading = rng.uniform(0.0, CV_2PI);
        for (int k = 0; k < 60; ++k) {
            fibre.emplace_back(cvRound(p.x), cvRound(p.y));
            heading += rng.gaussian(0.25);
            p += cv::Point2d(std::cos(heading), std::sin(heading)) * 9.0;
        }
        cv::polylines(scene, fibre, false, jitter(rng, cv::Scalar(196, 136, 214), 14), rng.uniform(1, 3), cv::LINE_AA);
    }
    for (int i = 0; i < 360; ++i) {
        // Centres may fall up to 10 pixels outside the scene, so the edges cut through some cells.
        const cv::Point centre(rng.uniform(-10, size.width + 10), rng.uniform(-10, size.height + 10));
        const int a = rng.uniform(11, 24);
        // The minor axis is 55 to 95 percent of the major axis, and never under 6 pixels. For
        // example, a = 11 gives a minor axis of 6 to 10.
        const cv::Size axes(a, std::max(6, int(a * rng.uniform(0.55, 0.95))));
        const double angle = rng.uniform(0.0, 180.0);
        cv::ellipse(scene, centre, axes, angle, 0, 360, jitter(rng, cv::Scalar(206, 150, 222), 16), cv::FILLED,
                    cv::LINE_AA);
        cv::ellipse(scene, centre, axes, angle, 0, 360, jitter(rng, cv::Scalar(178, 112, 196), 10), 1, cv::LINE_AA);
        // The nucleus is offset from the cell's centre by at most a quarter of the major axis in
        // each direction.
        const cv::Point nucleus = centre + cv::Point(rng.uniform(-a / 4, a / 4 + 1), rng.uniform(-a / 4, a / 4 + 1));
        const cv::Size core(std::max(3, int(a * 0.42)), std::max(3, int(a * rng.uniform(0.3, 0.42))));
        cv::ellipse(scene, nucleus, core, rng.uniform(0.0, 180.0), 0, 360, jitter(rng, cv::Scalar(150, 68, 118), 12),
                    cv::FILLED, cv::LINE_AA);
        cv::circle(scene, nucleus + cv::Point(rng.uniform(-2, 3), rng.uniform(-2, 3)), 2,
                   cv::Scalar(112, 40, 84), cv::FILLED, cv::LINE_AA);
    }

    // The optics soften the edges a little; the sensor adds a fine grain that registration
    // can hold on to everywhere.
    cv::GaussianBlur(scene, scene, cv::Size(0, 0), 0.8);
    // The grain is added in signed 16-bit so that negative noise cannot wrap around. Converting
    // back to 8 bits saturates at 0 and 255.
    cv::Mat grain(size, CV_16SC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 3);
    cv::Mat wide;
    scene.convertTo(wide, CV_16SC3);
    wide += grain;
    wide.convertTo(scene, CV_8UC3);
    return scene;
}

const cv::Mat& sceneOnce()
{
    // The function-local static is built on first use, with C++11 thread-safe initialisation.
    // Every public accessor clones from it, so callers never change the cached pixels.
    static const cv::Mat scene = makeScene();
    return scene;
}

QString numbered(const QString& stem, int i)
{
    // Numbers are zero-padded to two digits: stem "edf_focus" with i = 3 gives "edf_focus_03.png".
    return QStringLiteral("%1_%2.png").arg(stem).arg(i, 2, 10, QLatin1Char('0'));
}

// The focus frame @p k: sharp in band k of five, blurred more the farther a band lies from it.
cv::Mat focusFrame(int k)
{
    const cv::Mat sharp = ZVHostSample::FocusOriginal();
    // Integer division sets the band height, and the last band takes whatever rows remain. With
    // 480 rows each band is 96 rows, and for k = 0 band 4 is blurred with sigma 1.8 x 4 = 7.2.
    const int band = sharp.rows / kFocusFrames;
    cv::Mat frame = sharp.clone();
    for (int j = 0; j < kFocusFrames; ++j) {
        const int distance = std::abs(j - k);
        if (distance == 0)
            continue;
        cv::Mat soft;
        // The whole image is blurred before the band is copied out, so pixels at the band's edge
        // draw on real neighbours rather than on border extrapolation.
        cv::GaussianBlur(sharp, soft, cv::Size(0, 0), 1.8 * distance);
        const cv::Rect rows(0, j * band, sharp.cols, j == kFocusFrames - 1 ? sharp.rows - j * band : band);
        soft(rows).copyTo(frame(rows));
    }
    return frame;
}

cv::Mat noisyFrame(int k)
{
    // The seed depends on k, so each frame gets different noise, yet the same noise on every run.
    cv::RNG rng(0xf4a3u + unsigned(k));
    const cv::Mat original = ZVHostSample::FramesOriginal();
    cv::Mat noise(original.size(), CV_16SC3);
    // The noise sits in signed 16-bit, as in the scene's grain, and the 8-bit conversion below
    // clamps it.
    rng.fill(noise, cv::RNG::NORMAL, 0, 14);
    cv::Mat wide;
    original.convertTo(wide, CV_16SC3);
    wide += noise;
    cv::Mat frame;
    wide.convertTo(frame, CV_8UC3);
    return frame;
}

cv::Mat imageOf(const QString& name)
{
    // The number is the text after the last underscore of the base name. "stitch_tile_03.png"
    // gives 3, which selects TileRects()[2], the top-right rectangle (768, 0, 512, 384).
    const int number = QFileInfo(name).completeBaseName().section(QLatin1Char('_'), -1).toInt();
    if (name.startsWith(QLatin1String("stitch_tile_"))) {
        const QRect r = ZVHostSample::TileRects().value(number - 1);
        return sceneOnce()(cv::Rect(r.x(), r.y(), r.width(), r.height())).clone();
    }
    // "edf_focus_01" maps to focus frame 0, the one sharp in the top band.
    if (name.startsWith(QLatin1String("edf_focus_")))
        return focusFrame(number - 1);
    // Any name without the tile or focus prefix is treated as a frame of the noisy series.
    return noisyFrame(number - 1);
}
} // namespace

cv::Mat ZVHostSample::Scene()
{
    return sceneOnce().clone();
}

QList<QRect> ZVHostSample::TileRects()
{
    // Along the top row, then back along the bottom row, so that each tile overlaps the last.
    QList<QRect> rects;
    for (int c = 0; c < 3; ++c)
        rects << QRect(c * kStepX, 0, kTileCols, kTileRows);
    // The bottom row runs right to left. Tile 3 ends at the scene's right edge and tile 4 lies
    // right under it, sharing 160 rows with it.
    for (int c = 2; c >= 0; --c)
        rects << QRect(c * kStepX, kStepY, kTileCols, kTileRows);
    return rects;
}

cv::Mat ZVHostSample::FocusOriginal()
{
    return sceneOnce()(kFocusRect).clone();
}

cv::Mat ZVHostSample::FramesOriginal()
{
    return sceneOnce()(kFramesRect).clone();
}

QStringList ZVHostSample::SeriesNames(const QString& series)
{
    QStringList names;
    if (series == QLatin1String("tile")) {
        // The tile count comes from TileRects, so names and rectangles stay in step.
        for (int i = 1; i <= TileRects().size(); ++i)
            names << numbered(QStringLiteral("stitch_tile"), i);
    } else if (series == QLatin1String("focus")) {
        for (int i = 1; i <= kFocusFrames; ++i)
            names << numbered(QStringLiteral("edf_focus"), i);
    } else if (series == QLatin1String("frame")) {
        for (int i = 1; i <= kNoisyFrames; ++i)
            names << numbered(QStringLiteral("hdr_frame"), i);
    }
    return names;
}

QStringList ZVHostSample::FileNames()
{
    // Listing focus, frame, then tile gives the names in alphabetical order, because the prefixes
    // edf_, hdr_ and stitch_ sort that way.
    return SeriesNames(QStringLiteral("focus")) + SeriesNames(QStringLiteral("frame"))
        + SeriesNames(QStringLiteral("tile"));
}

bool ZVHostSample::IsComplete(const QString& folder)
{
    const QDir dir(folder);
    // Returns false at the first name that is missing or is not a regular file. A file's content
    // is not checked.
    for (const QString& name : FileNames()) {
        if (!QFileInfo(dir.filePath(name)).isFile())
            return false;
    }
    return true;
}

bool ZVHostSample::Write(const QString& folder, QString* error)
{
    QDir dir(folder);
    // mkpath(".") creates the folder and any missing parents, and it succeeds when the folder
    // already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    for (const QString& name : FileNames()) {
        const QString path = dir.filePath(name);
        // An existing file is kept whatever its content, so a later call completes a partly
        // written folder.
        if (QFileInfo::exists(path))
            continue;
        std::vector<uchar> bytes;
        try {
            // A failed encode or an OpenCV exception leaves the bytes empty, and the check below
            // reports that as a write error.
            if (!cv::imencode(".png", imageOf(name), bytes))
                bytes.clear();
        } catch (const cv::Exception&) {
            bytes.clear();
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // failure leaves no half-written PNG under the final name.
        QSaveFile file(path);
        if (bytes.empty() || !file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())
            || !file.commit()) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(path);
            // Writing stops at the first failure, and the files written before it stay in the
            // folder.
            return false;
        }
    }
    return true;
}
