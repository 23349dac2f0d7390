/*
 * Benchmarks the fluorescence panel's preview as its X offset is stepped, against compositing and
 * scaling the same three images directly. One colour frame is split into three tinted images, one
 * per channel. The first becomes the active, loaded manager. The other two are parked cores that
 * hold their own pixels, and all three are checked. The panel is activated on the first manager,
 * added as an observer and started through its checkbox. Both measurements are then handed as a
 * pair to BenchRatio::run.
 */
#include "ZVImgFluorescenceUI.h"

#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVMessageBox.h"
#include "zvbench_gui.h"
#include "zvbench_imgpanels.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

namespace
{
// Three stained channels of one field, as 8-bit colour frames.
std::vector<cv::Mat> channels(const cv::Mat& frame)
{
    std::vector<cv::Mat> planes;
    cv::split(frame, planes);
    const cv::Mat zero = cv::Mat::zeros(frame.size(), CV_8UC1);
    std::vector<cv::Mat> images;
    for (int c = 0; c < 3; ++c) {
        std::vector<cv::Mat> stained{zero, zero, zero};
        // Each image keeps only plane c and zeros the other two, so c = 1 gives a frame whose only
        // nonzero plane is the second.
        stained[static_cast<size_t>(c)] = planes[static_cast<size_t>(c)];
        cv::Mat image;
        cv::merge(stained, image);
        images.push_back(image);
    }
    return images;
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    ZVMessageBox::SetTestMode(true);
    const std::vector<cv::Mat> images = channels(BenchRatio::frame8());
    const std::string label = BenchRatio::label(images.front()) + " x3";

    // The first image is the active one; the other two are parked, their pixels held by their models.
    std::vector<std::unique_ptr<ZVImgMgr>> managers;
    for (size_t i = 0; i < images.size(); ++i) {
        if (i == 0) {
            managers.push_back(BenchImgPanels::loadedManager(images[0]));
        } else {
            auto* core = new ZVImgCore();
            core->m_nTempState = 3;
            // Clones give each parked core its own current and backup buffers, separate from the
            // shared images vector.
            core->m_matHeldCur = images[i].clone();
            core->m_matHeldBak = images[i].clone();
            managers.push_back(std::make_unique<ZVImgMgr>(core));
        }
        managers.back()->m_bChecked = true;
    }
    QWidget parent;
    auto* panel = new ZVImgFluorescenceUI(&parent);
    panel->ActivateControlUI(managers.front().get());
    ZVImgCore::s_ObserverList.append(panel);
    panel->findChild<QCheckBox*>(QStringLiteral("checkBoxStart"))->click();
    auto* plus = panel->findChild<QPushButton*>(QStringLiteral("pushButtonXPlus"));
    auto* minus = panel->findChild<QPushButton*>(QStringLiteral("pushButtonXMinus"));
    auto* preview = panel->findChild<QLabel*>(QStringLiteral("labelImage"));

    BenchRatio::add("panel_offset_step_preview", label, [&] {
        // The static flag persists across iterations, alternating plus and minus so the offset
        // swings between two values instead of drifting.
        static bool right = true;
        (right ? plus : minus)->click();
        right = !right;
        // Reading the pixmap's cache key keeps the preview result in use for the benchmark.
        benchmark::DoNotOptimize(preview->pixmap(Qt::ReturnByValue).cacheKey());
    });
    BenchRatio::add("tintkit_composite_and_scale", label, [&] {
        QList<cv::Mat> full{images[0], images[1], images[2]};
        QList<cv::Mat*> list{&full[0], &full[1], &full[2]};
        // Only the first image is shifted, one pixel along x.
        QList<QPoint> offsets{QPoint(1, 0), QPoint(0, 0), QPoint(0, 0)};
        // The unique_ptr deletes the returned composite when the lambda ends.
        std::unique_ptr<cv::Mat> composite(ZVImageDye::Composite(&list, &offsets));
        // QImage wraps the composite's buffer without copying, using its row step, so it must not
        // outlive composite.
        const QImage shown(composite->data, composite->cols, composite->rows, static_cast<int>(composite->step),
                           QImage::Format_RGB888);
        benchmark::DoNotOptimize(shown.scaledToWidth(350, Qt::FastTransformation).constBits());
    });
    // The first preview reads the parked images once; the steps after it are what is measured.
    plus->click();
    const int result = BenchRatio::run(argc, argv, {{"panel_offset_step_preview", "tintkit_composite_and_scale", 0.25}});
    // The panel is removed from the observer list before it and the managers are destroyed.
    ZVImgCore::DeleteObserver(panel);
    return result;
}
