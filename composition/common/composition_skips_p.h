#ifndef COMPOSITION_SKIPS_P_H
#define COMPOSITION_SKIPS_P_H

#include "ZVImageConvert.h"
#include "ZVMergeSkip.h"

namespace composition_p
{
// Returns the images of @p paths that fail a job's size check: those whose header cannot be
// read, then those whose size differs from the first readable one's. Reads headers only.
inline ZVMergeSkipList sizeCheckSkips(const QList<QString>& paths)
{
    ZVMergeSkipList skips;
    QString reference;
    for (const QString& path : paths) {
        if (!ZVImageConvert::IsImageSizeMatched(QList<QString>{path}))
            skips.append(ZVMergeSkip{path, ZVMergeSkip::Unreadable});
        else if (reference.isEmpty())
            reference = path;
        else if (!ZVImageConvert::IsImageSizeMatched(QList<QString>{reference, path}))
            skips.append(ZVMergeSkip{path, ZVMergeSkip::WrongSize});
    }
    return skips;
}
} // namespace composition_p

#endif // COMPOSITION_SKIPS_P_H
