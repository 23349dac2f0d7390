#ifndef ZVOBSERVER_H
#define ZVOBSERVER_H

// Codes of the image event channel. Each code fixes the type, lifetime and owner of its
// payload; unless noted, the payload lives only during the broadcast and belongs to the sender.
enum ZVIMG_NOTIFY_CODE
{
    ZVIMG_NOTIFY_NEW_VIEW = 2,                // cv::Mat*: image for a new view; the receiver copies it
    ZVIMG_NOTIFY_CURRENT_IMAGE = 3,           // QString*: image name
    ZVIMG_NOTIFY_IMAGE_CHANGED = 4,           // null
    ZVIMG_NOTIFY_IMAGE_DESTROYED = 6,         // QString*: file path of the destroyed model
    ZVIMG_NOTIFY_PREVIEW_REFRESH = 7,         // not read
    ZVIMG_NOTIFY_PREVIEW_IMAGE = 10,          // heap QImage*: deleted by the receiver that shows it
    ZVIMG_NOTIFY_OFFSET_CHANGED = 11,         // null
    ZVIMG_NOTIFY_VIEW_CLOSED = 12,            // null
    ZVIMG_NOTIFY_ALL_VIEWS_CLOSED = 13,       // null
    ZVIMG_NOTIFY_IMAGE_RESET = 17,            // null
    ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN = 18,   // bool*: true hides the strip's select buttons
    ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED = 19, // bool*: check or uncheck every tile
    ZVIMG_NOTIFY_THUMBNAIL_CHECKED = 20,      // null
    ZVIMG_NOTIFY_ZOOM_CHANGED = 21,           // null
    ZVIMG_NOTIFY_MERGE_MODE = 22,             // int*: 14 HDR, 15 EDF, 16 stitching, 17 none
    ZVIMG_NOTIFY_MERGE_RESULT = 23,           // heap cv::Mat*: owned by its one receiver
    ZVIMG_NOTIFY_COMPOSITE_STOP = 25,         // not read
    ZVIMG_NOTIFY_COMPOSITE_TOGGLED = 26,      // null
    ZVIMG_NOTIFY_IMAGE_RENAMED = 27           // null
};

// Results of the per-image manager's operations that the image panels read.
enum ZVIMG_RETURN_VALUE
{
    ZVIMG_RETURN_OK = 0,             // done
    ZVIMG_RETURN_FAILED = -1,        // refused: too few images, an unreadable image, no common region
    ZVIMG_RETURN_SIZE_MISMATCH = -9  // the images differ in size
};

// Receiver of a broadcast channel. A channel holds plain pointers and never owns an observer.
class ZVObserver
{
public:
    // Receives @p code with its @p data; the default ignores every code.
    virtual void UpdateObserver(int code, void* data) {}
};

// Sender of a broadcast channel.
class ZVSubject
{
public:
    // Registers @p observer with this subject.
    virtual void Attach(ZVObserver* observer) = 0;
    // Removes @p observer from this subject.
    virtual void Detach(ZVObserver* observer) = 0;
    // Sends @p code with @p data to the receivers.
    virtual void Notify(int code, void* data) = 0;
};

#endif // ZVOBSERVER_H
