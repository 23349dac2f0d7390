#ifndef TINTKIT_LEVELS_P_H
#define TINTKIT_LEVELS_P_H

#include <QtGlobal>
#include <cstdint>

namespace tintkit_p
{
// Widens the levels @p low..@p high to at least two apart, as the automatic levels do.
void widen(ushort* low, ushort* high);

// Sets @p low and @p high to the first and last non-empty bins of @p hist, widened when closer than 2.
void rangeOfHistogram(const uint64_t hist[256], ushort* low, ushort* high);

// Fills @p table with the stretch of the levels @p low..@p high to 0..255.
void stretchTable(ushort low, ushort high, uchar table[256]);
}

#endif // TINTKIT_LEVELS_P_H
