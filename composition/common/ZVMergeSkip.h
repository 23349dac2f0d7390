#ifndef ZVMERGESKIP_H
#define ZVMERGESKIP_H

#include <QList>
#include <QString>

// An image that a merge job left out of its result, and why.
struct ZVMergeSkip
{
    enum Reason
    {
        Refused,    // registration found no acceptable overlap with the images placed before it
        Unreadable, // the file could not be read as an image
        WrongSize   // its size differs from the first image's
    };

    QString path;
    Reason reason = Unreadable;
};

using ZVMergeSkipList = QList<ZVMergeSkip>;

#endif // ZVMERGESKIP_H
