#ifndef ZVVIEWDESKTEST_H
#define ZVVIEWDESKTEST_H

#include "ZVImageConvert.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVObserver.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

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
        return ZVImageConvert::ConvertCvToQImage(pixels, nullptr, nullptr);
    }

    int m_iOpened = 0;

public slots:
    void slotAddThumbnail(QImage) { m_pStack->setProperty("pendingImageKey", ++m_iOpened); }

private:
    ZVImgStackedWidget* m_pStack;
};

// The workspace manager's part on the image channel for a stack tested alone: image event 2
// makes a view, events 18, 19 and 21 reach the stack.
class ZVStackObserver : public ZVObserver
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

#endif // ZVVIEWDESKTEST_H
