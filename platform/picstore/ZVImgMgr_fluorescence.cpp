/*
 * Fluorescence returns ZVIMG_RETURN_FAILED for both preview and apply, composing nothing.
 */
#include "ZVImgMgr.h"

#include "ZVImgCore.h"

int ZVImgMgr::Fluorescence(bool apply)
{
    Q_UNUSED(apply)
    return ZVIMG_RETURN_FAILED;
}
