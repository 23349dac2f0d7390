/*
 * Free functions that forward each call to the one shared list from
 * ZVThumbnailList::GetInstance(), so every caller works on the same strip without holding a
 * pointer to it.
 */
#include "ZVThumbnailList.h"

#include "ZVThumbnailFrame.h"

ZVThumbnailList* ZVGetThumbnailList()
{
    return ZVThumbnailList::GetInstance();
}

void ZVConnectWithImgStackedWidget(QWidget* stack)
{
    ZVThumbnailList::GetInstance()->ConnectWithImgStackedWidget(stack);
}

void ZVConnectWithCentralWidget(QWidget* w)
{
    ZVThumbnailList::GetInstance()->ConnectWithCentralWidget(w);
}

void ZVConnectWithCamStackedWidget(QWidget* w)
{
    ZVThumbnailList::GetInstance()->ConnectWithCamStackedWidget(w);
}

void ZVConnectWithMainWindow(QWidget* w)
{
    ZVThumbnailList::GetInstance()->ConnectWithMainWindow(w);
}

void ZVAddThumbnail(const QString& path, int count)
{
    ZVThumbnailList::GetInstance()->AddThumbnail(path, count);
}

void ZVAddThumbnail(QImage image)
{
    // A tile from a picture alone: it gets an empty path and a count of 0, so it has no file
    // behind it.
    ZVThumbnailList::GetInstance()->AddThumbnail(image, QString(), 0, ZVThumbnailFrame::ImageThumbnail);
}

void ZVCloseOpenedImages()
{
    ZVThumbnailList::GetInstance()->CloseOpenedImages();
}
