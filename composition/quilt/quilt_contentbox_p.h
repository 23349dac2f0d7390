#ifndef QUILT_CONTENTBOX_P_H
#define QUILT_CONTENTBOX_P_H

namespace quilt_p
{
// Applies the content-box rule to one axis: the box's extent [lo, hi) takes in an image's extent
// [a, e) when the image starts before it and ends inside (lo becomes a) or starts inside and ends
// after it (hi becomes e); otherwise the box stays as it is.
inline void extendAxis(int a, int e, int& lo, int& hi)
{
    if (a < lo && e < hi)
        lo = a;
    else if (a > lo && e > hi)
        hi = e;
}
}

#endif // QUILT_CONTENTBOX_P_H
