#ifndef VIEWDESK_SAVE_P_H
#define VIEWDESK_SAVE_P_H

#include <QImage>
#include <QString>

// Helpers shared by the source files of the workspace; not part of its interface.
namespace viewdesk_p
{
// Writes @p left and @p right side by side (left first, each top-aligned on black) as one 8-bit
// BGR image to @p path, in the format of its suffix. Writes nothing when either image is null or
// no encoder knows the suffix; returns whether the file was written. Throws nothing.
bool saveJoined(const QString& path, const QImage& left, const QImage& right);
}

#endif // VIEWDESK_SAVE_P_H
