#ifndef ZVHOSTEDITFLAG_H
#define ZVHOSTEDITFLAG_H

#include "host_export.h"

#include "ZVFileStamp.h"

#include <QList>
#include <QMap>
#include <QObject>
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

    // Returns a digest of the working image while the working pair holds @p core, otherwise 0:
    // two equal digests are taken to be the same pixels.
    static quint64 WorkingDigest(const ZVImgCore* core);

private:
    QPointer<ZVImgCore> m_pCore; // the image the open operation acts on; null when none is open
    bool m_bModified = false;    // its flag when the operation began
    quint64 m_uBackup = 0;       // a digest of its committed pixels then
    QString m_strFilePath;       // its file then
    ZVFileStamp m_tFile;         // that file's stamp then: a save writes it again or renames another into place
};

// The preview records of the host's tone and dye panels: one per image, shared by both, so
// that the changed mark of an image is remembered once before its first preview opens and
// settled when its last preview ends, whichever panel opened or ended them; a save during
// either preview counts for both. One panel's preview shows on an image at a time: opening one
// asks the other panel to end its preview on that image first (sglEndPreview).
class HOST_EXPORT ZVHostPreviews : public QObject
{
    Q_OBJECT

public:
    // The panels with previews.
    enum Panel
    {
        Tone = 0x1,
        Dye = 0x2
    };

    // Creates the records, none open.
    explicit ZVHostPreviews(QObject* parent = nullptr);
    ~ZVHostPreviews() override;

    // Opens @p panel's preview on @p core (the image the working pair holds): the first preview
    // open on @p core begins its record; then every other panel's preview on @p core is asked
    // to end.
    void Open(ZVImgCore* core, Panel panel);
    // Ends @p panel's preview on @p core, its image back as committed; the last preview to end
    // settles the record as ZVHostEditFlag::Restore does.
    void Restore(ZVImgCore* core, Panel panel);
    // Ends @p panel's preview on @p core with its change committed (the flag marks it); the last
    // preview to end closes the record and keeps the flag.
    void Keep(ZVImgCore* core, Panel panel);
    // Returns whether @p panel's preview is open on @p core.
    bool IsOpen(const ZVImgCore* core, Panel panel) const;
    // Remembers the working image as @p panel's preview on @p core shows it.
    void SetShown(ZVImgCore* core, Panel panel);
    // Returns whether @p panel's preview is open on @p core and the working pair holds @p core
    // with the working image as SetShown last found it.
    bool IsShown(const ZVImgCore* core, Panel panel) const;
    // Asks every panel with a preview open on @p core to end it as its Cancel does.
    void EndAll(ZVImgCore* core);

signals:
    // Asks @p panel to end its preview on @p core as its Cancel does (ending through Restore).
    void sglEndPreview(ZVImgCore* core, int panel);

private:
    struct Record
    {
        QPointer<ZVImgCore> core;
        ZVHostEditFlag flag;
        int panels = 0;             // the panels whose previews are open
        QMap<int, quint64> shown;   // each panel's working image as SetShown found it
    };
    Record* recordOf(const ZVImgCore* core);
    const Record* recordOf(const ZVImgCore* core) const;
    void close(ZVImgCore* core, Panel panel, bool keep);

    QList<Record*> m_lstRecords; // owned; one per image with a preview open
};

#endif // ZVHOSTEDITFLAG_H
