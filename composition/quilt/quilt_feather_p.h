#ifndef QUILT_FEATHER_P_H
#define QUILT_FEATHER_P_H

namespace quilt_p
{
// Returns the byte (o * w + n * (255 - w)) / 255 that the fusion writes for old byte @p o, new
// byte @p n and old-content weight @p w.
inline unsigned char featherBlend(int o, int n, int w)
{
    return static_cast<unsigned char>((o * w + n * (255 - w)) / 255);
}
}

#endif // QUILT_FEATHER_P_H
