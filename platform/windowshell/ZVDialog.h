#ifndef ZVDIALOG_H
#define ZVDIALOG_H

#include "windowshell_export.h"

#include <QDialog>

class QLayout;
class ZVCaptionFrame;

// A dialog drawn with a caption of its own: its title, a close button that rejects the dialog,
// and dragging on the caption that moves it.
class WINDOWSHELL_EXPORT ZVDialog : public QDialog
{
    Q_OBJECT

public:
    // Creates an empty dialog; its frame appears with the first SetFrameLayout.
    explicit ZVDialog(QWidget* parent = nullptr);
    ~ZVDialog() override;

    // Places what @p layout shows (a form's layout on the dialog or on a container child of it,
    // or a layout without parent) under a caption titled @p title, and makes @p title the
    // window title; nothing is lost and object names stay. A null layout changes nothing.
    virtual void SetFrameLayout(QLayout* layout, const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZVCaptionFrame* m_pFrame = nullptr;
};

#endif // ZVDIALOG_H
