#ifndef TINTKIT_FLUOTABLE_P_H
#define TINTKIT_FLUOTABLE_P_H

#include "ZVImageDye.h"

namespace tintkit_p
{
constexpr int kFluoCount = 329;
constexpr int kHueCount = 148;

// One fluorophore of the built-in table: its name (ASCII) and its record.
struct FluoEntry
{
    const char* name;
    tagZV_FLUO_TYPE record;
};

// The fluorophores in stored order.
extern const FluoEntry s_fluorophores[kFluoCount];
// Fluorophore names in the order of their display hues.
extern const char* const s_hueList[kHueCount];
}

#endif // TINTKIT_FLUOTABLE_P_H
