#include "ZVVideoThumbnail.h"

ZVVideoThumbnail::ZVVideoThumbnail(QWidget* parent)
    : QWidget(parent)
{
}
