#ifndef ZVCAPTIONFRAME_H
#define ZVCAPTIONFRAME_H

#include "captionkit_export.h"

#include <QFrame>

class QLayout;
class QVBoxLayout;
class ZVCaptionBar;

// A frame with a caption on top and a body below, filling the widget it belongs to (its
// owner). It takes over what a layout of the owner shows, however a form put it there.
class CAPTIONKIT_EXPORT ZVCaptionFrame : public QFrame
{
    Q_OBJECT

public:
    // Creates the frame as the only item of @p owner's layout; @p owner must have no layout
    // except one that SetContent takes over.
    explicit ZVCaptionFrame(QWidget* owner);

    // Shows what @p layout shows in the body under the caption @p title (no caption for an empty
    // title). Takes over the owner's own layout (wherever @p layout sits in it), a layout without
    // parent, or the owner's child widget that carries @p layout; widgets, layouts and their
    // object names stay as they are. Returns false for a null layout, changing nothing.
    bool SetContent(QLayout* layout, const QString& title);
    // Returns the caption bar.
    ZVCaptionBar* captionBar() const { return m_pCaption; }
    // Returns the widget below the caption that holds the content.
    QWidget* body() const { return m_pBody; }

private:
    void adopt(QLayout* layout);

    QWidget* m_pOwner;
    ZVCaptionBar* m_pCaption;
    QWidget* m_pBody;
    QVBoxLayout* m_pBodyLayout;
    QVBoxLayout* m_pOwnerLayout = nullptr;
};

#endif // ZVCAPTIONFRAME_H
