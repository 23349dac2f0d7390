#ifndef ZVHOSTCENTRALWIDGET_H
#define ZVHOSTCENTRALWIDGET_H

#include "host_export.h"

#include <QStackedWidget>
#include <QString>

#include <functional>

// The host's camera views: no camera is connected to the stand-in, so it shows one empty page.
// The strip listens to its compare state.
class HOST_EXPORT ZVHostCamStack : public QStackedWidget
{
    Q_OBJECT

public:
    // Creates the stack with its one empty page.
    explicit ZVHostCamStack(QWidget* parent = nullptr);

signals:
    void sglSetCompareMenuState(bool enabled, bool checked);
};

// The host's central widget: the image view stack of the workspace and the camera stack, one
// shown at a time, and a page that tells a newcomer what to do while no image is open. It
// serves the strip's compare requests through the workspace's compare functions.
class HOST_EXPORT ZVHostCentralWidget : public QStackedWidget
{
    Q_OBJECT

public:
    // Asks for a file name to save to: (parent, caption, start path, filter); an empty result
    // means cancelled.
    using SaveFileDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    // The save dialog of the compare; ZVSaveDialog::GetSaveFileName unless replaced.
    static SaveFileDialog s_fnGetSaveFileName;

    // Places @p imageStack (the workspace's view stack) and a new camera stack.
    explicit ZVHostCentralWidget(QWidget* imageStack, QWidget* parent = nullptr);
    // Hands the view stack back to the workspace (it outlives this widget).
    ~ZVHostCentralWidget() override;

    // Returns the workspace's view stack.
    QWidget* GetImageStack() const { return m_pImageStack; }
    // Returns the camera stack.
    ZVHostCamStack* GetCamStack() const { return m_pCamStack; }
    // Returns the page shown while no image is open.
    QWidget* GetWelcomePage() const { return m_pWelcome; }
    // Shows the image views (true; the welcome page while there are none) or the camera views.
    void ShowImageViews(bool show);
    // Sets the compare state of the strip's menu to @p enabled and @p checked.
    void SetCompareMenuState(bool enabled, bool checked);

signals:
    void sglSetCompareMenuState(bool enabled, bool checked);
    // A compare started (true) or ended.
    void sglCompareChanged(bool comparing);

public slots:
    // Asks for a file and writes the two compared images joined side by side to it; says
    // "Save image failed." when nothing was written.
    void slotSaveCompare();
    // Ends the compare.
    void slotExitCompare();
    // Compares the current view with the view of image key @p key (-1: the current view alone).
    void slotCompare(int key);
    // Compares the current view with a new view of @p path and @p image (a QImage*, taken over).
    void slotCompare(const QString& path, void* image, int key);
    // Puts the view of image key @p key into the compare's active side.
    void slotReplaceCompareImageFrame(int key);
    // Puts a new view of @p path and @p image (a QImage*, taken over) into the compare's active side.
    void slotReplaceCompareImageFrame(const QString& path, void* image);

private slots:
    void slotImagePagesChanged();

private:
    QWidget* m_pImageStack;
    ZVHostCamStack* m_pCamStack;
    QWidget* m_pWelcome;
    bool m_bImageSide = true;
};

#endif // ZVHOSTCENTRALWIDGET_H
