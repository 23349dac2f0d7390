#ifndef STRIPFAKES_H
#define STRIPFAKES_H

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class ZVThumbnailList;

// Stands in for the image view stack: its signals and the slots the strip reaches, by their
// exact signatures, answering within the call as the stack does. Views are kept as keys in page
// order; every request and answer is written to the shared log.
class FakeStack : public QWidget
{
    Q_OBJECT

public:
    struct View
    {
        int key;
        QString path;
        QImage image;
    };

    explicit FakeStack(QStringList* log);

    // Returns the pending key and resets the property to -1, as a frame made for the strip does.
    int takePendingKey();
    // Makes a view as image event 2 does: the strip's tile answers with its key.
    int makeEventTwoView(const QImage& image);
    // Appends a view for @p image (taken over) with the pending key; returns its key.
    int addView(const QString& path, void* image);
    // Returns the keys of the views in page order.
    QList<int> keys() const;
    // Returns the key of the current view, -1 when none.
    int currentKey() const;
    // Returns the view with key @p key, or null.
    const View* view(int key) const;

    QList<View> m_views;
    int m_iCurrent = -1;
    // Drops every new view request (the image is freed, the key left pending).
    bool m_bDropNewViews = false;
    // Keeps every view asked to close, as a modified view whose save failed.
    bool m_bKeepOnClose = false;
    // Called at the start of each close request with its key.
    std::function<void(int)> m_fnOnClose;

signals:
    void sglAddThumbnail(QImage image);
    void sglActivateThumbnail(int);
    void sglCloseThumbnail();
    void sglSetSelectButtonHiddenFlag(bool hide);
    void sglSetAllThumbnailChecked(bool checked);
    void sglSetCompareMenuState(bool enabled, bool checked);

public slots:
    void slotSetCurrentView(int key);
    void slotCloseImage(int key);
    void slotCloseAllImage();
    void slotSetThumbnailChecked(int index, bool checked);
    void slotSetAllThumbnailChecked(bool checked);
    void slotNewImageView(const QString& path, void* img);
    void slotRename(int index, const QString& path);

private:
    int indexOf(int key) const;

    QStringList* m_pLog;
};

// Stands in for the host's central widget: the compare slots, forwarding to the fake stack as
// the workspace's exported compare functions do.
class FakeCentral : public QWidget
{
    Q_OBJECT

public:
    FakeCentral(FakeStack* stack, QStringList* log);

    // Drops every compare request that brings an image (the image is freed, the key left pending).
    bool m_bDropCompares = false;

signals:
    void sglSetCompareMenuState(bool enabled, bool checked);

public slots:
    void slotSaveCompare();
    void slotExitCompare();
    void slotCompare(int key);
    void slotCompare(const QString& path, void* img, int key);
    void slotReplaceCompareImageFrame(int key);
    void slotReplaceCompareImageFrame(const QString& path, void* img);

private:
    FakeStack* m_pStack;
    QStringList* m_pLog;
};

// Stands in for the host's main window and camera view.
class FakeHost : public QWidget
{
    Q_OBJECT

public:
    QStringList m_folders;

signals:
    void sglSetCompareMenuState(bool enabled, bool checked);

public slots:
    void slotShowFileThumbnail(const QString& path) { m_folders.append(path); }
};

namespace StripFakes
{
// Wires @p strip with the fakes as the host does.
void wire(ZVThumbnailList& strip, FakeStack& stack, FakeCentral& central, FakeHost& host);

// Returns the texts of @p menu's entries in order.
QStringList entryTexts(QMenu* menu);
}

#endif // STRIPFAKES_H
