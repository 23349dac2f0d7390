#ifndef VIEWDESK_SAVE_P_H
#define VIEWDESK_SAVE_P_H

#include <QImage>
#include <QString>

class ZVImgMgr;

// Helpers shared by the source files of the workspace; not part of its interface.
namespace viewdesk_p
{
// One side of a joined image: a picture, with the measurement scene of @p measured (when given)
// drawn over it.
struct JoinSide
{
    QImage image;
    const ZVImgMgr* measured = nullptr;
};

// Returns the side showing @p mgr's measured image (null picture without a display image).
JoinSide measuredSide(const ZVImgMgr* mgr);

// Writes @p left and @p right side by side (left first, each top-aligned on black) as one 8-bit
// BGR image to @p path, in the format of its suffix, through a temporary file renamed into place.
// Writes nothing when either picture is null or no encoder knows the suffix; returns whether the
// file was written, else sets *@p reason (when given) to why. Throws nothing.
bool saveJoined(const QString& path, const JoinSide& left, const JoinSide& right, QString* reason = nullptr);
}

#endif // VIEWDESK_SAVE_P_H
