#ifndef ZVIMGCOMPAREFRAME_H
#define ZVIMGCOMPAREFRAME_H

#include "viewdesk_export.h"

#include <QFrame>
#include <QList>
#include <QPointF>
#include <QString>

class ZVImgCompareChildFrame;
class ZVImgDrawFrame;

// Two image views side by side: the first view added goes left, the second right, any later one
// replaces the active side's view. Zoom steps on one side are repeated on the other, pans on the
// side that did not pan, unless the Ctrl key is held. Deleting the frame deletes the views
// still inside it.
class VIEWDESK_EXPORT ZVImgCompareFrame : public QFrame
{
    Q_OBJECT

public:
    // Creates the frame with its two empty sides, the left one active.
    explicit ZVImgCompareFrame(QWidget* parent = nullptr);
    // Deletes both sides and the views in them.
    ~ZVImgCompareFrame() override;

    // Puts @p frame on the active side (the second view added makes the right side active).
    void AddFrame(ZVImgDrawFrame* frame, int);
    // Adds every frame of @p frames in order.
    void AddFrameList(const QList<ZVImgDrawFrame*>& frames);
    // Takes the active side's view out and returns it; null while the right side is empty.
    ZVImgDrawFrame* RemoveActiveFrame();
    // Returns the view of the active side, or null.
    ZVImgDrawFrame* GetActiveFrame();
    // Returns the view of the other side, or null.
    ZVImgDrawFrame* GetNonActiveFrame();
    // Returns the views on the sides, left first.
    QList<ZVImgDrawFrame*> GetImgFrameList();
    // Returns the index of the active side: 0 left, 1 right.
    int GetActiveIndex() const;
    // Fits each side's view to the side.
    void setImageAdaptiveWindow();
    // Repeats the zoom step @p delta at @p point of @p view on the other side.
    void CompareScale(QObject* view, int delta, const QPointF& point);
    // Repeats the pan @p point on the side that is not active.
    void CompareMove(const QPointF& point);
    // Writes both sides' measured images joined side by side to @p path; nothing with a side
    // empty, an unknown suffix or a failed write, and nothing is reported.
    void SaveCompare(const QString& path);
    // Writes the two sides as SaveCompare above; returns false and sets *@p reason when nothing
    // was written.
    bool SaveCompare(const QString& path, QString* reason);

signals:
    void sglActivateControlUI(ZVImgDrawFrame* frame);

public slots:
    // Makes the pressed side @p side the active one.
    void slotFramePressed(QObject* side);
    // Repeats the sending view's zoom step on the other side.
    void slotCompareScale(int delta, const QPointF& point);
    // Repeats the sending view's pan on the other side.
    void slotCompareMove(const QPointF& point);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int sideOfView(const QObject* view) const;

    ZVImgCompareChildFrame* m_pLeftChildFrame;
    ZVImgCompareChildFrame* m_pRightChildFrame;
    QList<ZVImgCompareChildFrame*> m_lstChildFrames;
    int m_iActiveIndex;
    int m_iFrameCount;
};

#endif // ZVIMGCOMPAREFRAME_H
