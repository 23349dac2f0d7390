#ifndef ZVVIEWDESKTEST_H
#define ZVVIEWDESKTEST_H

#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVMessageBox.h"
#include "ZVObserver.h"

#include "zvpicmodelfixture.h"
#include "zvtest.h"

#include <QHash>
#include <QTemporaryDir>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

// The stack's signals and the image events, in the order they happened, as short texts:
// "activate B", "raise", "thumbnail 2", "close", "compare menu 1 0", "add", "event 12".
// Managers are named through names(); an unnamed one reads "?", null reads "null". The
// recorder is the test's observer of the image channel: it owns the result of event 23.
class ZVStackRecorder : public QObject, public ZVObserver
{
    Q_OBJECT

public:
    explicit ZVStackRecorder(ZVImgStackedWidget* stack)
    {
        connect(stack, SIGNAL(sglActivateControlUI(ZVImgMgr*)), this, SLOT(onActivate(ZVImgMgr*)));
        connect(stack, SIGNAL(sglRaiseImageView()), this, SLOT(onRaise()));
        connect(stack, SIGNAL(sglActivateThumbnail(int)), this, SLOT(onThumbnail(int)));
        connect(stack, SIGNAL(sglCloseThumbnail()), this, SLOT(onClose()));
        connect(stack, SIGNAL(sglSetCompareMenuState(bool,bool)), this, SLOT(onCompareMenu(bool,bool)));
        connect(stack, SIGNAL(sglAddThumbnail(QImage)), this, SLOT(onAdd(QImage)));
        connect(stack, SIGNAL(sglSetSelectButtonHiddenFlag(bool)), this, SLOT(onSelectHidden(bool)));
        connect(stack, SIGNAL(sglSetAllThumbnailChecked(bool)), this, SLOT(onAllChecked(bool)));
        ZVImgCore::s_ObserverList.append(static_cast<ZVObserver*>(this));
    }
    ~ZVStackRecorder() override
    {
        while (ZVImgCore::s_ObserverList.contains(static_cast<ZVObserver*>(this)))
            ZVImgCore::DeleteObserver(this);
    }

    void UpdateObserver(int code, void* data) override
    {
        // Codes 6 (a model destroyed) and 21 (zoom) come with every view's life and zoom.
        if (code == ZVIMG_NOTIFY_IMAGE_DESTROYED || code == ZVIMG_NOTIFY_ZOOM_CHANGED)
            return;
        log << QStringLiteral("event %1").arg(code);
        if (code == ZVIMG_NOTIFY_MERGE_RESULT)
            results.emplace_back(static_cast<cv::Mat*>(data));
    }

    QString name(const ZVImgMgr* mgr) const
    {
        return mgr ? names.value(mgr, QStringLiteral("?")) : QStringLiteral("null");
    }

    QStringList log;
    QHash<const ZVImgMgr*, QString> names;
    QImage lastThumbnail;
    std::vector<std::unique_ptr<cv::Mat>> results;

public slots:
    void onActivate(ZVImgMgr* mgr) { log << QStringLiteral("activate ") + name(mgr); }
    void onRaise() { log << QStringLiteral("raise"); }
    void onThumbnail(int key) { log << QStringLiteral("thumbnail %1").arg(key); }
    void onClose() { log << QStringLiteral("close"); }
    void onCompareMenu(bool enabled, bool checked) { log << QStringLiteral("compare menu %1 %2").arg(int(enabled)).arg(int(checked)); }
    void onAdd(QImage image)
    {
        lastThumbnail = image;
        log << QStringLiteral("add");
    }
    void onSelectHidden(bool hide) { log << QStringLiteral("select hidden %1").arg(int(hide)); }
    void onAllChecked(bool checked) { log << QStringLiteral("all checked %1").arg(int(checked)); }
};

// The strip's side of the key protocol: keys from a counter starting at 1, written into the
// stack's "pendingImageKey" before each request that makes a view, and answered on
// sglAddThumbnail for views of image event 2.
class ZVFakeStrip : public QObject
{
    Q_OBJECT

public:
    explicit ZVFakeStrip(ZVImgStackedWidget* stack)
        : m_pStack(stack)
    {
        connect(stack, SIGNAL(sglAddThumbnail(QImage)), this, SLOT(slotAddThumbnail(QImage)));
    }

    // Opens the image file @p path as a new view, as a first click on its tile does; returns its key.
    int open(const QString& path)
    {
        const int key = ++m_iOpened;
        m_pStack->setProperty("pendingImageKey", key);
        m_pStack->slotNewImageView(path, loadDisplayImage(path));
        return key;
    }

    // Returns a new display image of the file @p path, as the strip loads it.
    static QImage* loadDisplayImage(const QString& path)
    {
        cv::Mat pixels = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
        return ZVImgCore::DisplayImage(pixels, nullptr);
    }

    int m_iOpened = 0;

public slots:
    void slotAddThumbnail(QImage) { m_pStack->setProperty("pendingImageKey", ++m_iOpened); }

private:
    ZVImgStackedWidget* m_pStack;
};

// The workspace manager's part on the image channel for a stack tested alone: image event 2
// makes a view, events 18, 19 and 21 reach the stack.
class ZVStackObserver final : public ZVObserver
{
public:
    explicit ZVStackObserver(ZVImgStackedWidget* stack)
        : m_pStack(stack)
    {
        ZVImgCore::s_ObserverList.append(this);
    }
    ~ZVStackObserver() { ZVImgCore::DeleteObserver(this); }
    ZVStackObserver(const ZVStackObserver&) = delete;
    ZVStackObserver& operator=(const ZVStackObserver&) = delete;

    void UpdateObserver(int code, void* data) override
    {
        if (code == ZVIMG_NOTIFY_NEW_VIEW)
            m_pStack->CreateImageView(data);
        else if (code == ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN || code == ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED
                 || code == ZVIMG_NOTIFY_ZOOM_CHANGED)
            m_pStack->UpdateObserver(code, data);
    }

private:
    ZVImgStackedWidget* m_pStack;
};

namespace ZVViewdeskTest
{
// Returns the message boxes recorded in test mode as "<kind> <title> / <text>".
inline QStringList messages()
{
    QStringList lines;
    const QList<_tagZVMESSAGE_CALL> calls = ZVMessageBox::GetTestLog();
    for (const _tagZVMESSAGE_CALL& call : calls)
        lines << QStringLiteral("%1 %2 / %3").arg(call.kind).arg(call.title, call.text);
    return lines;
}

// Returns a picture like a fluorescence micrograph (8-bit BGR): a dark background with soft
// coloured cells and brighter nuclei, placed from @p seed.
inline cv::Mat specimen(int rows, int cols, unsigned seed)
{
    cv::Mat image(rows, cols, CV_8UC3, cv::Scalar(18, 12, 10));
    cv::RNG rng(seed);
    const int cells = std::max(6, rows * cols / 9000);
    const cv::Scalar tints[] = {cv::Scalar(60, 200, 70), cv::Scalar(210, 120, 40), cv::Scalar(70, 80, 220)};
    for (int i = 0; i < cells; ++i) {
        const cv::Point centre(rng.uniform(0, cols), rng.uniform(0, rows));
        const int radius = rng.uniform(std::max(4, cols / 40), std::max(6, cols / 16));
        const cv::Scalar tint = tints[rng.uniform(0, 3)];
        cv::ellipse(image, centre, cv::Size(radius, int(radius * rng.uniform(0.6, 1.0))), rng.uniform(0.0, 180.0), 0,
                    360, tint * 0.55, cv::FILLED, cv::LINE_AA);
        cv::circle(image, centre, std::max(2, radius / 3), tint, cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(image, image, cv::Size(0, 0), std::max(1.0, cols / 400.0));
    return image;
}

// Returns the view frame of the stack's page @p index, or null.
inline ZVImgDrawFrame* frameAt(ZVImgStackedWidget* stack, int index)
{
    return qobject_cast<ZVImgDrawFrame*>(stack->widget(index));
}

// Returns the model of @p frame.
inline ZVImgCore* coreOf(ZVImgDrawFrame* frame)
{
    return frame && frame->GetImageManager() ? frame->GetImageManager()->GetImgCore() : nullptr;
}
} // namespace ZVViewdeskTest

// A stack tested alone, with its recorder, a fake strip and the manager's observer part, over a
// fresh image model and a temporary folder for the image files.
class ZVStackFixture
{
public:
    // Starts a new stack of 800 x 600; returns false when no temporary folder can be made.
    bool start()
    {
        if (!m_picmodel.reset())
            return false;
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        stack = std::make_unique<ZVImgStackedWidget>();
        stack->resize(800, 600);
        rec = std::make_unique<ZVStackRecorder>(stack.get());
        strip = std::make_unique<ZVFakeStrip>(stack.get());
        observer = std::make_unique<ZVStackObserver>(stack.get());
        return true;
    }

    // Deletes the stack and its helpers and resets the image model.
    bool stop()
    {
        observer.reset();
        stack.reset();
        rec.reset();
        strip.reset();
        pixels.clear();
        dir.reset();
        return m_picmodel.reset();
    }

    // Writes a textured 8-bit BGR image of @p rows x @p cols as @p name; returns its path.
    QString writeImage(const QString& name, unsigned seed, int rows = 48, int cols = 64)
    {
        return writeImage(name, ZVTest::texture(rows, cols, CV_8UC3, seed));
    }

    // Writes @p image as @p name; returns its path.
    QString writeImage(const QString& name, const cv::Mat& image)
    {
        const QString path = dir->filePath(name);
        cv::imwrite(path.toStdString(), image);
        pixels.insert(name, image);
        return path;
    }

    // Opens "<label>.tif" through the fake strip, names its manager @p label for the recorder,
    // and returns its key.
    int open(const QString& label, unsigned seed, int rows = 48, int cols = 64)
    {
        return open(label, ZVTest::texture(rows, cols, CV_8UC3, seed));
    }

    // Opens @p image as "<label>.tif" likewise.
    int open(const QString& label, const cv::Mat& image)
    {
        const int key = strip->open(writeImage(label + QStringLiteral(".tif"), image));
        if (ZVImgDrawFrame* frame = stack->FindImageFrame(key))
            rec->names.insert(frame->GetImageManager(), label);
        return key;
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ZVImgStackedWidget> stack;
    std::unique_ptr<ZVStackRecorder> rec;
    std::unique_ptr<ZVFakeStrip> strip;
    std::unique_ptr<ZVStackObserver> observer;
    QHash<QString, cv::Mat> pixels;

private:
    ZVPicModelFixture m_picmodel;
};

#endif // ZVVIEWDESKTEST_H
