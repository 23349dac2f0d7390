/*
 * Builds the per-image manager around a model pointer; destruction is defaulted.
 */
#include "ZVImgMgr.h"

ZVImgMgr::ZVImgMgr(ZVImgCore* imgCore, QObject* parent)
    : QObject(parent)
    , m_pImgCore(imgCore)
{
}

ZVImgMgr::~ZVImgMgr() = default;
