/*
 * Defines the constructor of an empty widget that passes its parent to QWidget.
 */
#include "ZVVideoThumbnail.h"

ZVVideoThumbnail::ZVVideoThumbnail(QWidget* parent)
    : QWidget(parent)
{
}

#include "moc_ZVVideoThumbnail.cpp"
