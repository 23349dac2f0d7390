#ifndef ZVLOADFOLDER_H
#define ZVLOADFOLDER_H

#include "dirbrowse_export.h"

#include "ZVFileStamp.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <mutex>


// Scans one folder on a thread of its own and hands each entry over with a small picture:
// sub-folders, then images, then videos, then DICOM files, each group in name order. Every file
// is announced before any picture is made, so that its tile shows at once; the pictures follow,
// those of ordinary files first in that order, those of large files last, smallest first.
class DIRBROWSE_EXPORT ZVLoadFolder : public QObject
{
    Q_OBJECT

public:
    // Constructs the loader of the folder @p path (kept as given), running, without parent.
    explicit ZVLoadFolder(const QString& path);

    // Returns the folder path as the constructor received it.
    QString GetFolderPath() const { return m_strFolderPath; }
    // Sets the running flag; the loader stops at its next entry once it is cleared. Thread-safe.
    void SetRunning(bool running);
    // Returns the running flag. Thread-safe.
    bool IsRunning() const;
    // Returns true once the four passes have ended, after the last entry was sent. Thread-safe.
    bool IsFinished() const;
    // Returns the number of entries sent so far. Thread-safe.
    int GetSentCount() const;
    // Returns the number of files announced so far. Thread-safe.
    int GetAnnouncedCount() const;

    // Returns true when the picture of the file @p path (of tile type @p type) is made after
    // those of the ordinary files: an image whose header declares more than LargePixels
    // pixels, or a DICOM file of more than LargePixels bytes. Thread-safe.
    static bool IsLargeFile(const QString& path, int type);
    // The size above which a file counts as large (a picture of 5000 x 5000 pixels).
    static constexpr qint64 LargePixels = 25000000;

    // Gives the loader the files of an earlier load of its folder whose pictures the grid shows,
    // by path, with the stamp of the file each picture was made from: a file listed with the same
    // stamp (the same file, its size and its times to the nanosecond) is listed as unchanged and
    // its picture is not made again. Call before the loader starts.
    void SetKnownFiles(const QHash<QString, ZVFileStamp>& files) { m_hashKnown = files; }

    // One result of the loader as the grid takes it (TakeEntries).
    struct Entry
    {
        enum Kind
        {
            Listed,  // an entry of the folder, in grid order
            ListEnd, // every entry is listed; the pictures follow
            Picture, // the picture of a file listed before
            Done     // the last result of the loader
        };
        Kind kind = Listed;
        QString path;
        int type = 0;
        ZVFileStamp stamp;       // Listed: the file as listed; Picture: as it was read
        bool unchanged = false;  // Listed: the same file as the known one, whose picture is not made
        QImage picture;          // Picture: null when the file cannot be read
        bool incomplete = false; // Picture: the file changed while it was read, or could not be read
                                 // and was written within the last second: it may be still written
    };
    // Returns the entries made since the last call, in the order they were made, and lets the
    // next entry signal sglEntriesReady again. Thread-safe.
    QVector<Entry> TakeEntries();

    // Returns the picture of the image file @p path as the loader sends it: the size that
    // scaledToWidth(100, Qt::FastTransformation) gives the whole image, with its alpha channel
    // where the file has one, null when the reading gate refuses the file or it cannot be read.
    // Thread-safe.
    static QImage MakeImagePicture(const QString& path);

    // The maker of the pictures of image files; MakeImagePicture unless replaced.
    static QImage (*s_pfnMakeImagePicture)(const QString& path);

signals:
    // One entry: @p image is a new heap image for types 1 and 2 (null picture when unreadable)
    // and null for type 0; it belongs to the receiver.
    void sglAddThumbnail(const QString& path, QImage* image, int type);
    // The file @p path of tile type @p type (1 or 2), announced in grid order before its picture,
    // with the size and modification time (ms since the epoch) it had when it was listed; its
    // sglAddThumbnail follows unless the loader is stopped first.
    void sglAddPlaceholder(const QString& path, int type, qint64 size, qint64 modified);
    // The same file with its whole stamp when it was listed, sent right after sglAddPlaceholder.
    void sglAddPlaceholderStamp(const QString& path, int type, const ZVFileStamp& stamp);
    // Entries are ready for TakeEntries; sent once until they are taken, so that a folder of
    // many files crosses the threads in as many events as the receiver has time for.
    void sglEntriesReady();

public slots:
    // Runs the four passes: folders, images, videos, DICOM files; the files are announced, then
    // their pictures are made and sent.
    void slotLoadThumbnails();

private:
    // A file announced whose picture is still to be made.
    struct File
    {
        QString path;
        int type;
        QImage (*makePicture)(const QString&);
        ZVFileStamp stamp; // as listed
    };

    void loadFolderThumbnail();
    void loadImageThumbnail();
    void loadVideoThumbnail();
    void loadDicomThumbnail();
    void announceFiles(const QStringList& patterns, int type, QImage (*makePicture)(const QString&));
    void sendPictures();
    bool sendPicture(const File& file);
    void queue(ZVLoadFolder::Entry entry);

    QString m_strFolderPath;
    QList<File> m_lstFiles; // the files announced, in grid order; the loader's thread only
    QHash<QString, ZVFileStamp> m_hashKnown;
    std::mutex m_outboxMutex;
    QVector<Entry> m_vecOutbox; // entries not taken yet
    bool m_bSignalled = false;  // sglEntriesReady is on its way
    std::atomic_bool m_bRunning{true};
    std::atomic_bool m_bFinished{false};
    std::atomic_int m_iSentCount{0};
    std::atomic_int m_iAnnouncedCount{0};
};

#endif // ZVLOADFOLDER_H
