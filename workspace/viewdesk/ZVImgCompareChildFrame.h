#ifndef ZVIMGCOMPARECHILDFRAME_H
#define ZVIMGCOMPARECHILDFRAME_H

#include "viewdesk_export.h"

#include <QPointF>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;
class ZVImgDrawFrame;

// One side of a compare: it holds one image view frame under a caption (file name and size),
// red and checked while the side is the active one.
class VIEWDESK_EXPORT ZVImgCompareChildFrame : public QWidget
{
    Q_OBJECT

public:
    // Creates an empty side with its disabled caption.
    explicit ZVImgCompareChildFrame(QWidget* parent = nullptr);
    ~ZVImgCompareChildFrame() override;

    // Shows @p frame on this side, fitted to it, with the caption of its image, checked.
    void SetImgDrawFrame(ZVImgDrawFrame* frame);
    // Returns the view frame and forgets it (the widget stays where it is).
    ZVImgDrawFrame* RemoveImgDrawFrame();
    // Returns the view frame on this side, or null.
    ZVImgDrawFrame* GetImgDrawFrame() const;
    // Checks the caption and colours it red (@p checked) or unchecks it and colours it black.
    void SetChecked(bool checked);
    // Fits the view frame to the side's size.
    void SetImageAdaptiveWindow();
    // Takes the zoom step @p delta and shows the image point @p point, as the other side did.
    void CompareScale(int delta, const QPointF& point);

signals:
    void sglFramePressed(QObject* frame);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QVBoxLayout* m_pChildLayout;
    ZVImgDrawFrame* m_pImgDrawFrame;
    QCheckBox* m_pCaptionCheckBox;
};

#endif // ZVIMGCOMPARECHILDFRAME_H
