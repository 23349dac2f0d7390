#ifndef PICMODEL_NUMERIC_P_H
#define PICMODEL_NUMERIC_P_H

#include <climits>
#include <cmath>

namespace picmodel_p
{
// Returns @p value truncated toward zero; NaN gives 0 and values beyond the int range saturate,
// since converting those would be undefined.
inline int truncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
}

#endif // PICMODEL_NUMERIC_P_H
