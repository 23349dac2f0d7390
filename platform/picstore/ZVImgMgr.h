#ifndef ZVIMGMGR_H
#define ZVIMGMGR_H

#include "picstore_export.h"

#include <QObject>

class ZVImgCore;

// The per-image manager of one image view: it holds the view's image model. The system reads
// the model through the first data member.
class PICSTORE_EXPORT ZVImgMgr : public QObject
{
    Q_OBJECT

public:
    // Creates a manager of the model @p imgCore (not owned; may be null).
    explicit ZVImgMgr(ZVImgCore* imgCore = nullptr, QObject* parent = nullptr);
    ~ZVImgMgr() override;

    // Returns the image model.
    ZVImgCore* GetImgCore() const { return m_pImgCore; }

    ZVImgCore* m_pImgCore; // the image model of the view; first data member
};

#endif // ZVIMGMGR_H
