// How the GUI thread answers during each step a user takes on a large image, through the real
// window: the longest stretch in which a 20 ms timer on the interface thread did not tick (no
// event handled), the step's own time (from the click until its result is shown), and the
// resident memory the process holds once the step's views are closed, against its level before
// they were opened (also after malloc_trim: the difference is what the heap's arenas keep
// freed), and the longest stretch of the step without the busy cursor. Each step runs on 4000 x
// 4000 and 12000 x 12000 grey and colour PNGs, and on compressible colour pictures of a few
// megabytes (a dark fluorescence field as PNG and as JPEG, a flat field as PNG), made once into
// the build tree (or the folder ZVHOST_BENCH_STEPS names); ZVHOST_BENCH_SIDES ("4000,12000") and
// ZVHOST_BENCH_KINDS ("grey,colour,dark,darkjpeg,flat") choose among them.

#include "bench_responsiveness_steps.h"

#include "ZVHostAdjustUI.h"
#include "ZVHostCentralWidget.h"
#include "ZVHostDyeUI.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVFileThumbnail.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnailScrollArea.h"
#include "zvbench_gui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// One picture the steps work on: its side and kind, its folder (which holds it and a copy for
// the compare's second side) and its size in memory.
struct Picture
{
    int side = 0;
    bool colour = false;
    // The content: the sample scene enlarged (""), a dark fluorescence field ("dark", "darkjpeg"
    // as JPEG) or a flat field ("flat"); the last three compress to a few megabytes.
    std::string kind;
    QString folder;
    QString path;
    QString second;
    double bytes = 0.0;

    std::string name() const
    {
        return (kind.empty() ? std::string(colour ? "colour" : "grey") : kind) + "_" + std::to_string(side);
    }
};

// What a step does: made ready (not measured), started, done when `done` answers true.
struct Step
{
    std::string name;
    std::function<bool(const Picture&)> prepare; // false: the step does not apply to the picture
    std::function<void(const Picture&)> start;
    std::function<bool(const Picture&)> done;
};

struct Figures
{
    StepTiming timing;
    double heldMB = 0.0;
    double heldTrimmedMB = 0.0;
};

ZVHostWindow* g_pWindow = nullptr;
QString g_strScratch;
// Every measured step's figures, by picture and step, for the table at the end.
std::map<std::string, std::map<std::string, Figures>> g_figures;
std::vector<std::string> g_order;

ZVHostWindow* window()
{
    return g_pWindow;
}

void newWindow()
{
    delete g_pWindow;
    g_pWindow = new ZVHostWindow;
    g_pWindow->resize(1600, 1000);
    g_pWindow->show();
    QCoreApplication::processEvents();
}

// Runs the event loop for @p ms milliseconds.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until @p ready answers true or @p limitMs pass; returns @p ready's answer.
bool waitFor(const std::function<bool()>& ready, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > limitMs)
            return false;
        settle(10);
    }
    return true;
}

ZVImgDrawFrame* frameOf(const QString& path)
{
    for (ZVImgDrawFrame* frame : window()->GetImageFrames()) {
        ZVImgMgr* mgr = frame->GetImageManager();
        if (mgr && mgr->m_pImgCore && mgr->m_pImgCore->m_strFilePath == path)
            return frame;
    }
    return nullptr;
}

ZVThumbnailScrollArea* grid()
{
    return window()->GetFileThumbnail()->GetThumbnailScrollArea();
}

ZVThumbnail* browserTile(const QString& path)
{
    for (ZVThumbnail* tile : grid()->GetThumbnailList()) {
        if (QFileInfo(tile->GetPath()) == QFileInfo(path))
            return tile;
    }
    return nullptr;
}

ZVThumbnailFrame* stripTile(const QString& path)
{
    for (ZVThumbnailFrame* tile : ZVGetThumbnailList()->GetImageThumbnails()) {
        if (tile->GetImagePath() == path)
            return tile;
    }
    return nullptr;
}

void click(QWidget* widget)
{
    if (!widget)
        return;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void trigger(const char* name)
{
    if (QAction* action = window()->GetAction(QString::fromLatin1(name)))
        action->trigger();
}

// The step ends once its result is shown and the busy state is over.
bool idle()
{
    return !QApplication::overrideCursor();
}

bool browserShows(const Picture& picture)
{
    window()->OpenFolder(picture.folder);
    return waitFor([&] { return grid()->IsLoadFinished() && browserTile(picture.path); }, 120000);
}

bool opened(const Picture& picture, const QStringList& paths)
{
    window()->OpenImages(paths);
    return waitFor([&] { return frameOf(picture.path) != nullptr && idle(); }, 120000);
}

bool openedChanged(const Picture& picture)
{
    if (!opened(picture, {picture.path}))
        return false;
    trigger("actionRotate");
    return waitFor([] { return idle(); }, 120000);
}

// Makes the stack's save dialog answer the scratch file @p name, which is not there yet.
bool savesTo(const QString& name)
{
    const QString target = QDir(g_strScratch).filePath(name);
    ZVImgStackedWidget::s_fnGetSaveFileName = [target](QWidget*, const QString&, const QString&, const QString&,
                                                       QString*) { return target; };
    return !QFile::exists(target) || QFile::remove(target);
}

// Returns whether the scratch file @p name was written and the busy state is over.
bool written(const QString& name)
{
    return idle() && QFile::exists(QDir(g_strScratch).filePath(name));
}

bool noViews()
{
    return window()->GetImageFrames().isEmpty() && idle();
}

QWidget* tonePanelButton(const char* name)
{
    return window()->GetAdjustUI()->findChild<QPushButton*>(QString::fromLatin1(name));
}

QWidget* dyePanelButton(const char* name)
{
    ZVHostDyeUI* dye = window()->GetDyeUI();
    return dye ? dye->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

// The merge result of the step that hands one to the host, made while the step is prepared.
cv::Mat& mergeResult()
{
    static cv::Mat result;
    return result;
}

// Moves the tone panel's slider @p name to @p value, as a drag ends there.
bool moveToneSlider(const char* name, int value)
{
    auto* slider = window()->GetAdjustUI()->findChild<QSlider*>(QString::fromLatin1(name));
    if (!slider)
        return false;
    slider->setValue(value);
    return true;
}

bool tonePreviewShown(const Picture& p)
{
    return opened(p, {p.path}) && moveToneSlider("sliderBrightness", 20) && waitFor([] { return idle(); }, 120000);
}

// The dye panel forgets its colour (its Cancel does that): a colour button pressed next dyes
// the image even when the panel showed that colour for an image of an earlier step.
bool dyeColourCleared()
{
    if (!dyePanelButton("pushButtonGreen") || !dyePanelButton("pushButtonCancel"))
        return false;
    click(dyePanelButton("pushButtonCancel"));
    return waitFor([] { return idle(); }, 120000);
}

bool dyePreviewShown()
{
    if (!dyeColourCleared())
        return false;
    click(dyePanelButton("pushButtonGreen"));
    return waitFor([] { return idle(); }, 120000);
}

// Ticks the tone panel's group @p name (the threshold or the colour channels), which starts its
// preview.
bool tickTonePanelGroup(const char* name)
{
    auto* group = window()->GetAdjustUI()->findChild<QGroupBox*>(QString::fromLatin1(name));
    if (!group)
        return false;
    group->setChecked(true);
    return true;
}

bool tonePanelGroupsCleared()
{
    for (const char* name : {"groupBoxThreshold", "groupBoxChannels"}) {
        auto* group = window()->GetAdjustUI()->findChild<QGroupBox*>(QString::fromLatin1(name));
        if (!group)
            return false;
        group->setChecked(false);
    }
    return waitFor([] { return idle(); }, 120000);
}

std::vector<Step> makeSteps()
{
    const auto always = [](const Picture&) { return true; };
    const auto viewShown = [](const Picture& p) { return frameOf(p.path) != nullptr && idle(); };
    const auto moreViews = [](const Picture&) { return window()->GetImageFrames().size() > 1 && idle(); };
    const auto plainOpen = [](const Picture& p) { return opened(p, {p.path}); };
    return {
        {"open: folder browser", browserShows,
         [](const Picture& p) { QTest::mouseDClick(browserTile(p.path), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); },
         [](const Picture& p) { return stripTile(p.path) != nullptr && idle(); }},
        {"open: strip",
         [](const Picture& p) {
             if (!browserShows(p))
                 return false;
             QTest::mouseDClick(browserTile(p.path), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
             return waitFor([&] { return stripTile(p.path) && idle(); }, 120000);
         },
         [](const Picture& p) {
             ZVGetThumbnailList()->ensureWidgetVisible(stripTile(p.path));
             click(stripTile(p.path));
         },
         viewShown},
        {"open: Open Images",
         [](const Picture& p) {
             ZVHostWindow::s_fnGetOpenFileNames = [p](QWidget*, const QString&, const QString&, const QString&) {
                 return QStringList{p.path};
             };
             return true;
         },
         [](const Picture&) { trigger("actionOpenImages"); }, viewShown},
        {"open: command line", always,
         [](const Picture& p) {
             window()->OpenFolder(p.folder);
             window()->OpenImages({p.path});
         },
         viewShown},
        {"turn", plainOpen, [](const Picture&) { trigger("actionRotate"); }, [](const Picture&) { return idle(); }},
        {"mirror", plainOpen, [](const Picture&) { trigger("actionMirrorHorizontal"); },
         [](const Picture&) { return idle(); }},
        {"save", [](const Picture& p) { return opened(p, {p.path}) && savesTo(QStringLiteral("saved.tif")); },
         [](const Picture&) { click(ZVImgGetImageStack()->findChild<QPushButton*>(QStringLiteral("pushButtonSaveImage"))); },
         [](const Picture&) { return written(QStringLiteral("saved.tif")); }},
        {"Save As", [](const Picture& p) { return opened(p, {p.path}) && savesTo(QStringLiteral("saved.png")); },
         [](const Picture&) { trigger("actionSaveImageAs"); },
         [](const Picture&) { return written(QStringLiteral("saved.png")); }},
        {"close", openedChanged,
         [](const Picture&) {
             ZVMessageBox::QueueTestAnswer(0);
             trigger("actionCloseView");
         },
         [](const Picture&) { return noViews(); }},
        {"quit", openedChanged,
         [](const Picture&) {
             ZVMessageBox::QueueTestAnswer(0);
             trigger("actionQuit");
         },
         [](const Picture&) { return !window()->isVisible() && idle(); }},
        {"tone preview", plainOpen, [](const Picture&) { moveToneSlider("sliderBrightness", 20); },
         [](const Picture&) { return idle(); }},
        {"tone preview: sharpening", plainOpen, [](const Picture&) { moveToneSlider("sliderSharpen", 12); },
         [](const Picture&) { return idle(); }},
        {"tone apply", tonePreviewShown,
         [](const Picture&) { click(tonePanelButton("pushButtonApply")); }, [](const Picture&) { return idle(); }},
        {"tone cancel", tonePreviewShown,
         [](const Picture&) { click(tonePanelButton("pushButtonCancel")); }, [](const Picture&) { return idle(); }},
        {"dye apply", [plainOpen](const Picture& p) { return plainOpen(p) && dyeColourCleared(); },
         [](const Picture&) { click(dyePanelButton("pushButtonGreen")); }, [](const Picture&) { return idle(); }},
        {"dye cancel", [plainOpen](const Picture& p) { return plainOpen(p) && dyePreviewShown(); },
         [](const Picture&) { click(dyePanelButton("pushButtonCancel")); }, [](const Picture&) { return idle(); }},
        {"Apply As A New Image",
         [plainOpen](const Picture& p) {
             if (!plainOpen(p) || !dyeColourCleared())
                 return false;
             click(dyePanelButton("pushButtonGreen"));
             return waitFor([] { return idle(); }, 120000);
         },
         [](const Picture&) { click(dyePanelButton("pushButtonApply")); }, moreViews},
        {"crop",
         [plainOpen](const Picture& p) {
             if (!plainOpen(p))
                 return false;
             click(ZVImgGetImageStack()->findChild<QPushButton*>(QStringLiteral("pushButtonImageCrop")));
             return ZVImgMgr::s_bCrop;
         },
         [](const Picture& p) {
             ZVImgDrawView* view = frameOf(p.path)->GetImgDrawView();
             const QPoint from = view->mapFromScene(QPointF(p.side * 0.1, p.side * 0.1));
             const QPoint to = view->mapFromScene(QPointF(p.side * 0.9, p.side * 0.9));
             QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(view->viewport(), to);
             QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
         },
         moreViews},
        {"view switch (parking)", [](const Picture& p) { return opened(p, {p.second, p.path}); },
         [](const Picture& p) {
             ZVGetThumbnailList()->ensureWidgetVisible(stripTile(p.second));
             click(stripTile(p.second));
         },
         [](const Picture& p) {
             ZVImgMgr* mgr = ZVImgGetImageStack()->GetCurImgMgr();
             return mgr && mgr->m_pImgCore && mgr->m_pImgCore->m_strFilePath == p.second && idle();
         }},
        {"colour-mode submenu", [](const Picture& p) { return opened(p, {p.second, p.path}); },
         [](const Picture& p) {
             // The submenu marks the active image's mode as it opens: the view switched to first
             // has its pixels parked.
             click(stripTile(p.second));
             auto* menu = window()->findChild<QMenu*>(QStringLiteral("menuColorMode"));
             if (menu)
                 emit menu->aboutToShow();
         },
         [](const Picture&) { return idle(); }},
        {"threshold preview", [plainOpen](const Picture& p) { return plainOpen(p) && tonePanelGroupsCleared(); },
         [](const Picture&) { tickTonePanelGroup("groupBoxThreshold"); }, [](const Picture&) { return idle(); }},
        {"colour-channel preview",
         [plainOpen](const Picture& p) { return p.colour && plainOpen(p) && tonePanelGroupsCleared(); },
         [](const Picture&) { tickTonePanelGroup("groupBoxChannels"); }, [](const Picture&) { return idle(); }},
        {"split channels", [plainOpen](const Picture& p) { return p.colour && plainOpen(p); },
         [](const Picture&) { trigger("actionSplitChannels"); }, moreViews},
        {"new view (colour mode)", plainOpen,
         [](const Picture& p) { trigger(p.colour ? "actionColorMono8" : "actionColorColor8"); }, moreViews},
        {"compare", [](const Picture& p) { return opened(p, {p.second, p.path}); },
         [](const Picture& p) {
             trigger("actionCompare");
             click(stripTile(p.second));
         },
         [](const Picture&) {
             ZVImgCompareFrame* compare = ZVImgGetImageStack()->GetCompareFrame();
             return compare && compare->GetImgFrameList().size() == 2 && idle();
         }},
        {"Save Compare Image",
         [](const Picture& p) {
             const QString target = QDir(g_strScratch).filePath(QStringLiteral("compare.png"));
             QFile::remove(target);
             ZVHostCentralWidget::s_fnGetSaveFileName = [target](QWidget*, const QString&, const QString&,
                                                                 const QString&) { return target; };
             if (!opened(p, {p.second, p.path}))
                 return false;
             trigger("actionCompare");
             click(stripTile(p.second));
             return waitFor([] { return ZVImgGetImageStack()->GetCompareFrame() && idle(); }, 120000);
         },
         [](const Picture&) { trigger("actionSaveCompare"); },
         [](const Picture&) { return written(QStringLiteral("compare.png")); }},
        {"merge result arrival",
         [](const Picture& p) {
             // The merge job makes its result on its own thread: only its arrival is measured.
             mergeResult() = cv::imread(p.path.toStdString(), cv::IMREAD_UNCHANGED);
             return !mergeResult().empty();
         },
         [](const Picture&) {
             // The workspace hands the host a copy of its own, as a merge job's result.
             auto* result = new cv::Mat(mergeResult());
             mergeResult().release();
             ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_RESULT, result);
         },
         [](const Picture&) { return !window()->GetImageFrames().isEmpty() && idle(); }},
    };
}

const std::vector<Step>& steps()
{
    static const std::vector<Step> all = makeSteps();
    return all;
}

// Closes every view without a question and lets the deferred deletions run.
void closeEverything()
{
    if (!window()->isVisible())
        newWindow();
    ZVGetThumbnailList()->closeAllImage();
    ZVImgMgr::s_bCrop = false;
    settle(200);
}

void runStep(benchmark::State& state, const Step& step, const Picture& picture)
{
    for (auto _ : state) {
        closeEverything();
        ZVMessageBox::ClearTestAnswers();
        const double before = BenchGui::residentBytes();
        if (!step.prepare(picture)) {
            closeEverything();
            state.SkipWithError("the step does not apply to this picture");
            return;
        }
        Figures figures;
        figures.timing = MeasureStep([&] { step.start(picture); }, [&] { return step.done(picture); }, 300000);
        tonePanelGroupsCleared();
        state.SetIterationTime(figures.timing.stepMs / 1000.0);
        if (step.name == "quit")
            newWindow();
        closeEverything();
        figures.heldMB = (BenchGui::residentBytes() - before) / 1e6;
        malloc_trim(0);
        figures.heldTrimmedMB = (BenchGui::residentBytes() - before) / 1e6;
        if (!figures.timing.finished)
            state.SkipWithError("the step did not end within five minutes");
        state.counters["max_gap_ms"] = figures.timing.gapMs;
        state.counters["step_ms"] = figures.timing.stepMs;
        state.counters["unshown_ms"] = figures.timing.unshownMs;
        state.counters["held_MB"] = figures.heldMB;
        state.counters["held_trimmed_MB"] = figures.heldTrimmedMB;
        state.counters["image_MB"] = picture.bytes / 1e6;
        state.counters["goal_ms"] = 500;
        g_figures[picture.name()][step.name] = figures;
    }
}

// Writes the picture of @p side and kind once: the sample scene enlarged, in PNG as cameras'
// software keeps it, and a copy beside it for the compare's second side.
bool makePicture(Picture& picture, const QString& root)
{
    picture.folder = QDir(root).filePath(QString::fromStdString(picture.name()));
    const QString suffix = picture.kind == "darkjpeg" ? QStringLiteral(".jpg") : QStringLiteral(".png");
    picture.path = QDir(picture.folder).filePath(QStringLiteral("picture") + suffix);
    picture.second = QDir(picture.folder).filePath(QStringLiteral("second") + suffix);
    picture.bytes = double(picture.side) * picture.side * (picture.colour ? 3 : 1);
    if (!QDir().mkpath(picture.folder))
        return false;
    if (!QFile::exists(picture.path)) {
        cv::Mat image;
        const cv::Size size(picture.side, picture.side);
        if (picture.kind == "flat") {
            image = cv::Mat(size, CV_8UC3, cv::Scalar(180, 180, 180));
        } else if (picture.kind.rfind("dark", 0) == 0) {
            // A dark field with a few hundred dim cells, as a fluorescence camera takes it.
            image = cv::Mat(size, CV_8UC3, cv::Scalar(3, 4, 2));
            cv::RNG rng(51);
            for (int i = 0; i < 400; ++i) {
                const cv::Point centre(rng.uniform(0, picture.side), rng.uniform(0, picture.side));
                const int radius = rng.uniform(picture.side / 400 + 2, picture.side / 100 + 3);
                cv::circle(image, centre, radius, cv::Scalar(10, 90, 20), cv::FILLED);
            }
        } else {
            cv::resize(ZVHostSample::Scene(), image, size, 0, 0, cv::INTER_LINEAR);
            if (!picture.colour)
                cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
        }
        const bool written = picture.kind == "darkjpeg"
                                 ? cv::imwrite(picture.path.toStdString(), image, {cv::IMWRITE_JPEG_QUALITY, 90})
                                 : cv::imwrite(picture.path.toStdString(), image, {cv::IMWRITE_PNG_COMPRESSION, 6});
        if (!written)
            return false;
    }
    return QFile::exists(picture.second) || QFile::copy(picture.path, picture.second);
}

std::vector<Picture> g_pictures;
} // namespace

bool RegisterStepBenchmarks(const QString& root, const QString& scratch)
{
    g_strScratch = scratch;
    const QStringList sides =
        qEnvironmentVariable("ZVHOST_BENCH_SIDES", QStringLiteral("4000,12000")).split(QLatin1Char(','));
    const QString allKinds = QStringLiteral("grey,colour,dark,darkjpeg,flat");
    const QStringList kinds = qEnvironmentVariable("ZVHOST_BENCH_KINDS", allKinds).split(QLatin1Char(','));
    for (const QString& side : sides) {
        for (const QString& kind : kinds) {
            Picture picture;
            picture.side = side.toInt();
            picture.colour = kind != QLatin1String("grey");
            if (kind != QLatin1String("grey") && kind != QLatin1String("colour"))
                picture.kind = kind.toStdString();
            if (picture.side <= 0)
                continue;
            if (!makePicture(picture, root)) {
                std::fprintf(stderr, "cannot write the picture %s into %s\n", picture.name().c_str(), qPrintable(root));
                return false;
            }
            g_pictures.push_back(picture);
        }
    }
    for (const Picture& picture : g_pictures) {
        for (const Step& step : steps()) {
            const std::string name = "BM_Step/" + picture.name() + "/" + step.name;
            benchmark::RegisterBenchmark(name.c_str(), [&step, picture](benchmark::State& state) {
                runStep(state, step, picture);
            })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        }
        g_order.push_back(picture.name());
    }
    return true;
}

StepTiming MeasureStep(const std::function<void()>& start, const std::function<bool()>& done, qint64 limitMs,
                       int tickMs, int tailMs)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(tickMs);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 began = -1;
    qint64 ended = -1;
    bool returned = false;
    // The stretch of the step without the busy cursor: from the last tick that saw it (or the
    // start) to a tick that does not see it.
    qint64 lastShown = -1;
    qint64 unshown = 0;
    const auto look = [&](qint64 now) {
        if (began < 0 || ended >= 0)
            return;
        if (QApplication::overrideCursor())
            lastShown = now;
        else
            unshown = std::max(unshown, now - std::max(lastShown, began));
    };
    const auto check = [&]() {
        const qint64 now = clock.nsecsElapsed();
        if (returned && ended < 0 && done()) {
            ended = now;
            QTimer::singleShot(tailMs, &loop, &QEventLoop::quit);
        }
        if (now / 1000000 > limitMs)
            loop.quit();
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        look(now);
        check();
    });
    QTimer::singleShot(3 * tickMs, &loop, [&]() {
        began = clock.nsecsElapsed();
        start();
        returned = true;
        look(clock.nsecsElapsed());
        check();
    });
    clock.start();
    tick.start();
    loop.exec();
    StepTiming timing;
    timing.gapMs = double(longest) / 1e6;
    timing.finished = ended >= 0;
    timing.stepMs = double((timing.finished ? ended : clock.nsecsElapsed()) - began) / 1e6;
    timing.unshownMs = double(unshown) / 1e6;
    return timing;
}

void SetStepWindow(ZVHostWindow* window)
{
    g_pWindow = window;
}

ZVHostWindow* StepWindow()
{
    return g_pWindow;
}

void PrintStepTable()
{
    if (g_figures.empty())
        return;
    std::printf("\n%-26s %-15s %10s %10s %11s %9s %9s %s\n", "step", "picture", "gap ms", "step ms",
                "unshown ms", "held MB", "trim MB", "");
    for (const Step& step : steps()) {
        for (const std::string& picture : g_order) {
            const auto row = g_figures.find(picture);
            if (row == g_figures.end())
                continue;
            const auto cell = row->second.find(step.name);
            if (cell == row->second.end())
                continue;
            const Figures& f = cell->second;
            std::printf("%-26s %-15s %10.0f %10.0f %11.0f %9.1f %9.1f %s\n", step.name.c_str(), picture.c_str(),
                        f.timing.gapMs, f.timing.stepMs, f.timing.unshownMs, f.heldMB, f.heldTrimmedMB,
                        !f.timing.finished                                         ? "did not end"
                        : f.timing.gapMs > 500.0 || f.timing.unshownMs > 500.0 ? "above 0.5 s"
                                                                                : "");
        }
    }
}
