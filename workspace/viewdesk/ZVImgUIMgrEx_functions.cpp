/*
 * Gives plain free functions over the ZVImgUIMgrEx singleton, so that callers reach its panels,
 * connections and image stack without holding the manager. Each call fetches the instance anew
 * through GetInstance() and forwards to it, most of them to the stack's zoom, rotation, frame and
 * compare operations; no state is kept here. Frames and compare images are named either by an
 * integer key or by a path with an image pointer, and overloads offer both.
 */
#include "ZVImgUIMgrEx.h"

#include "ZVImgStackedWidget.h"

#include <QVariant>

ZVImgStackedWidget* ZVImgGetImageStack()
{
    return ZVImgUIMgrEx::GetInstance()->GetImageStack();
}

QWidget* ZVImgGetLeftControlUIPanel()
{
    return ZVImgUIMgrEx::GetInstance()->GetLeftControlUIPanel();
}

void ZVImgSetBottomControlUIPanel(QTabWidget* tabs)
{
    ZVImgUIMgrEx::GetInstance()->SetBottomControlUIPanel(tabs);
}

QWidget* ZVImgGetConfigPanel()
{
    return ZVImgUIMgrEx::GetInstance()->createConfigPanel();
}

void ZVImgSetZoomType(int type)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->SetZoomType(type);
}

void ZVImgBindingConnections(QWidget* w)
{
    ZVImgUIMgrEx::GetInstance()->BindConnections(w);
}

void ZVImgActivateMeasureUI()
{
    ZVImgUIMgrEx::GetInstance()->ActivateMeasureUI();
}

void ZVImgRotate(int value)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->RotateImage(value);
}

void ZVImgConnectWithFileThumbnail(QWidget* f)
{
    ZVImgUIMgrEx::GetInstance()->ConnectWithFileThumbnail(f);
}

ZVImgDrawFrame* ZVImgRemoveImageFrame(int key)
{
    return ZVImgUIMgrEx::GetInstance()->GetImageStack()->RemoveImageFrame(key);
}

ZVImgDrawFrame* ZVImgRemoveImageFrame(const QString& path, void* image)
{
    return ZVImgUIMgrEx::GetInstance()->GetImageStack()->RemoveImageFrame(path, image);
}

int ZVImgAddImageFrame(QWidget* frame)
{
    return ZVImgUIMgrEx::GetInstance()->GetImageStack()->AddImageFrame(frame);
}

// Comparison is judged only by whether the stack currently holds a compare frame; no flag of its
// own is read.
bool ZVImgIsComparing()
{
    return ZVImgUIMgrEx::GetInstance()->GetImageStack()->GetCompareFrame() != nullptr;
}

void ZVImgExitCompare()
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->ExitCompare();
}

void ZVImgCompare(int key)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->Compare(key);
}

void ZVImgCompare(const QString& path, void* image, int key)
{
    ZVImgStackedWidget* stack = ZVImgUIMgrEx::GetInstance()->GetImageStack();
    // The new view takes the key the request carries, as one made for the strip does.
    stack->setProperty("pendingImageKey", key);
    // The property is set first, so it is already on the stack when Compare runs with the path and
    // image.
    stack->Compare(path, image);
}

void ZVImgReplaceCompareImageFrame(int key)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->ReplaceCompareImageFrame(key);
}

void ZVImgReplaceCompareImageFrame(const QString& path, void* image)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->ReplaceCompareImageFrame(path, image);
}

void ZVImgSaveCompareImage(const QString& path)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->SaveCompareImage(path);
}

// Unlike the overload above, this one returns the stack's outcome, and passes reason through as
// given.
bool ZVImgSaveCompareImage(const QString& path, QString* reason)
{
    return ZVImgUIMgrEx::GetInstance()->GetImageStack()->SaveCompareImage(path, reason);
}

void ZVImgSaveCompareImage(const QString& path, const QImage& image, QWidget* frame)
{
    ZVImgUIMgrEx::GetInstance()->GetImageStack()->SaveCompareImage(path, image, frame);
}
