#include "ZVControlInterface.h"

#include <algorithm>

void ZVControlInterface::SortLessThanByMajorNumber(QList<ZVControlInterface*>& plugins)
{
    // Stable: plug-ins with equal major numbers keep their load order (file names).
    std::stable_sort(plugins.begin(), plugins.end(), CompareMajorNumberLessThan);
}

bool ZVControlInterface::CompareMajorNumberLessThan(ZVControlInterface* a, ZVControlInterface* b)
{
    if (!a || !b)
        return a && !b;
    return a->GetMajorNumber() < b->GetMajorNumber();
}
