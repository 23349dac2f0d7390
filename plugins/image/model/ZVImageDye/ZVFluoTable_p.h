#ifndef ZVFLUOTABLE_P_H
#define ZVFLUOTABLE_P_H

#include "ZVImageDye.h"

namespace ZVFluoTable
{
constexpr int kNameBytes = 50;
constexpr int kCount = 329;
constexpr int kHueCount = 148;

// Fluorophore names (ASCII, zero-padded), in stored order.
extern const char s_szNames[kCount][kNameBytes];
// Records belonging to s_szNames, entry by entry.
extern const tagZV_FLUO_TYPE s_tRecords[kCount];
// Fluorophore names in the order of their display hues.
extern const char s_szHueList[kHueCount][kNameBytes];
}

#endif // ZVFLUOTABLE_P_H
