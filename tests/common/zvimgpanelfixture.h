#ifndef ZVIMGPANELFIXTURE_H
#define ZVIMGPANELFIXTURE_H

#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImageConvert.h"
#include "ZVObserver.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <memory>

// Per-image managers and an image-channel recorder for the tests of the image panels and of
// the manager's composite. Link picstore, picmodel and matbridge.
namespace ZVImgPanelFixture
{
// Returns a manager whose model holds @p pixels in the working pair, as a loaded active image.
inline std::unique_ptr<ZVImgMgr> loadedManager(const cv::Mat& pixels, const QString& name = QString())
{
    ZVImgCore::s_curImg = pixels.clone();
    ZVImgCore::s_bakImg = pixels.clone();
    auto* core = new ZVImgCore();
    core->m_nTempState = 1;
    core->m_pImage = ZVImageConvert::ConvertCvToQImage(ZVImgCore::s_curImg, nullptr, nullptr);
    auto mgr = std::make_unique<ZVImgMgr>(core);
    mgr->setObjectName(name);
    return mgr;
}

// Returns a manager whose model has the file @p path and has not loaded it yet.
inline std::unique_ptr<ZVImgMgr> fileManager(const QString& path, const QString& name = QString())
{
    auto* core = new ZVImgCore();
    core->SetImage(path, new QImage(8, 8, QImage::Format_RGB888), nullptr);
    auto mgr = std::make_unique<ZVImgMgr>(core);
    mgr->setObjectName(name);
    return mgr;
}

// Returns whether @p a and @p b have the same type, size and samples; unlike ZVTest::compareMats
// it writes nothing, for the tests that try many candidates.
inline bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    return a.type() == b.type() && a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Writes @p pixels to @p path; returns @p path, or an empty string when it failed.
inline QString writeImage(const QString& path, const cv::Mat& pixels)
{
    try {
        return cv::imwrite(path.toStdString(), pixels) ? path : QString();
    } catch (const cv::Exception&) {
        return QString();
    }
}

// One image event as a test sees it.
struct Event
{
    int code = 0;
    int flag = -1;   // the bool of codes 18 and 19 (0 or 1), -1 for any other payload
    QSize picture;   // the size of an event-10 picture
    cv::Mat image;   // a copy of the image of event 2
    bool hasData = false;

    bool operator==(const Event& other) const { return code == other.code && flag == other.flag; }
};

// Records every event of the image channel. It takes the place of the fluorescence panel as
// the owner of event-10 pictures, which it deletes, unless told that another receiver owns them;
// then it must be attached after that receiver, since the channel calls the latest first.
class Recorder final : public ZVObserver
{
public:
    explicit Recorder(bool ownsPictures = true)
        : m_bOwnsPictures(ownsPictures)
    {
    }
    ~Recorder() { detach(); }

    // Appends this recorder to the image channel.
    void attach() { ZVImgCore::s_ObserverList.append(this); }
    // Takes this recorder off the image channel.
    void detach()
    {
        while (ZVImgCore::s_ObserverList.contains(this))
            ZVImgCore::DeleteObserver(this);
    }

    void UpdateObserver(int code, void* data) override
    {
        Event e;
        e.code = code;
        e.hasData = data != nullptr;
        if ((code == ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN || code == ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED) && data)
            e.flag = *static_cast<bool*>(data) ? 1 : 0;
        if (code == ZVIMG_NOTIFY_PREVIEW_IMAGE && data) {
            auto* picture = static_cast<QImage*>(data);
            e.picture = picture->size();
            lastPicture = picture->copy();
            if (m_bOwnsPictures)
                delete picture;
        }
        if (code == ZVIMG_NOTIFY_NEW_VIEW && data)
            e.image = static_cast<cv::Mat*>(data)->clone();
        events.append(e);
        if (onEvent)
            onEvent(code, data);
    }

    // Returns the codes received, oldest first.
    QList<int> codes() const
    {
        QList<int> all;
        for (const Event& e : events)
            all.append(e.code);
        return all;
    }

    QList<Event> events;
    QImage lastPicture;                         // a copy of the last event-10 picture
    std::function<void(int, void*)> onEvent;    // called after each event is recorded

private:
    bool m_bOwnsPictures;
};
} // namespace ZVImgPanelFixture

#endif // ZVIMGPANELFIXTURE_H
