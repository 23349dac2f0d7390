#ifndef ZVHOSTEDITFLAG_H
#define ZVHOSTEDITFLAG_H

#include "host_export.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

class ZVImgCore;

// Remembers whether a view's image was changed before a cancellable operation (a preview of the
// dye panel or of the tone panel) began, so that Cancel, or an apply that leaves the image as
// its backup, leaves the view exactly as changed or unchanged as it was. The one rule of both
// previews: the earlier flag comes back only when the image's committed pixels (its backup) are
// as they were when the operation began and the image was not saved meanwhile.
class HOST_EXPORT ZVHostEditFlag
{
public:
    // Remembers @p core's modified flag, its committed pixels and its file, unless an operation
    // on @p core is already open; @p core is the image the working pair holds.
    void Begin(ZVImgCore* core);
    // Ends the operation on @p core: marks @p core changed when it was saved since Begin, puts
    // the remembered flag back when its committed pixels are as at Begin, and keeps the flag
    // otherwise (also when the working pair does not hold @p core); without an open operation
    // on @p core it does nothing.
    void Restore(ZVImgCore* core);
    // Ends the operation on @p core and keeps the flag the operation left (a committed change).
    void Keep(ZVImgCore* core);
    // Returns whether an operation on @p core is open.
    bool IsOpen(const ZVImgCore* core) const;

private:
    QPointer<ZVImgCore> m_pCore; // the image the open operation acts on; null when none is open
    bool m_bModified = false;    // its flag when the operation began
    quint64 m_uBackup = 0;       // a digest of its committed pixels then
    QString m_strFilePath;       // its file then
    QDateTime m_dtFileWritten;   // when that file was last written then; invalid without a file
};

#endif // ZVHOSTEDITFLAG_H
