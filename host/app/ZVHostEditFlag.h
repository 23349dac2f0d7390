#ifndef ZVHOSTEDITFLAG_H
#define ZVHOSTEDITFLAG_H

#include "host_export.h"

#include <QPointer>

class ZVImgCore;

// Remembers whether a view's image was changed before a cancellable operation (a preview of the
// dye panel or of the adjustment panel) began, so that Cancel, or an apply that leaves the image
// as its backup, leaves the view exactly as changed or unchanged as it was.
class HOST_EXPORT ZVHostEditFlag
{
public:
    // Remembers @p core's modified flag, unless an operation on @p core is already open.
    void Begin(ZVImgCore* core);
    // Puts the remembered flag back on @p core and ends the operation; without an open operation
    // on @p core it does nothing.
    void Restore(ZVImgCore* core);
    // Ends the operation on @p core and keeps the flag the operation left (a committed change).
    void Keep(ZVImgCore* core);
    // Returns whether an operation on @p core is open.
    bool IsOpen(const ZVImgCore* core) const;

private:
    QPointer<ZVImgCore> m_pCore; // the image the open operation acts on; null when none is open
    bool m_bModified = false;    // its flag when the operation began
};

#endif // ZVHOSTEDITFLAG_H
