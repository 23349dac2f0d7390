#ifndef ZVIMGMGR_H
#define ZVIMGMGR_H

#include "picstore_export.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class CZVGraphicsScene;
class QPainter;
class QRectF;
class ZVImgCore;
class ZVMeaPluginsMgr;

// The per-image manager of one image view: it owns the view's image model and its measurement
// manager, draws the model's working image into the view and serves the host's and the panels'
// requests on that image. The system reads the model through the first data member.
class PICSTORE_EXPORT ZVImgMgr : public QObject
{
    Q_OBJECT

public:
    // Creates a manager of the model @p imgCore (owned from now on; may be null) and registers it
    // with the live managers, in creation order.
    explicit ZVImgMgr(ZVImgCore* imgCore = nullptr, QObject* parent = nullptr);
    // Deletes the measurement manager, then the model; leaves the live managers.
    ~ZVImgMgr() override;

    // Returns the image model.
    ZVImgCore* GetImgCore() const { return m_pImgCore; }
    // Returns the view's measurement manager, or null before CreateMeaPluginsMgr.
    ZVMeaPluginsMgr* GetMeaPluginsMgr() const { return m_pMeaPluginsMgr; }
    // Creates the view's measurement manager on @p scene (owned by this manager; once).
    ZVMeaPluginsMgr* CreateMeaPluginsMgr(CZVGraphicsScene* scene);

    // Returns the model's display scale (1.0 for 100 %).
    float GetShowScaling() const;
    // Steps the model's display scale in (@p direction above 0) or out; the model sends event 21.
    bool SetShowScaling(int direction);
    // Loads the image, turns (0) or mirrors (1, 2) it, and redraws.
    void RotateImage(int mode);
    // Returns the size of the display image, or an empty size without one.
    QSize GetImageSize() const;
    // Returns the display image with the measurement scene (overlays, graphics) drawn over it.
    QImage GetMeasuredImage() const;
    // Draws the measurement scene (overlays, graphics) with @p painter into @p target, the
    // display image's rectangle on the painter's device; nothing without a measurement manager.
    void DrawMeasurement(QPainter* painter, const QRectF& target) const;
    // Sets the checked flag of every live manager to @p checked.
    void SetAllImageChecked(bool checked);
    // Writes the image to @p path (the suffix chooses the format) through a temporary file
    // renamed into place; clears the model's modified flag and takes the path on success.
    // Returns false, keeping the model's path, when nothing was written.
    bool SaveImage(const QString& path);
    // Writes the image as SaveImage above; on failure sets *@p reason to why.
    bool SaveImage(const QString& path, QString* reason);

    // Rebuilds the display image from the working image and asks the view to repaint.
    void DrawImage();
    // Commits the running adjustment into the backup and marks the image modified.
    void SetAdjustApply();

    // Composes the images of the checked managers, in creation order, each moved by its
    // model's offset: a preview (image event 10) for @p apply false, the full-size composite as
    // a new view (image event 2) for true. Returns a ZVIMG_RETURN_VALUE.
    int Fluorescence(bool apply);

    // Returns the live managers in creation order.
    static QList<ZVImgMgr*> LiveManagers();

    ZVImgCore* m_pImgCore;               // the image model of the view; first data member
    ZVMeaPluginsMgr* m_pMeaPluginsMgr;   // the view's measurement manager; owned
    bool m_bChecked;                     // the image takes part in multi-image operations
    int m_iDrawCount;                    // DrawImage calls, for tests
    int m_iApplyCount;                   // SetAdjustApply calls, for tests

    static bool s_bCrop; // crop mode of the views: the next drag selects a rectangle to crop

signals:
    // The display image changed: the view repaints.
    void sglImageDrawn();
};

#endif // ZVIMGMGR_H
