#ifndef FAKEHOST_H
#define FAKEHOST_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// The host's main window as the workspace wires it: it records the slots reached.
class ZVFakeHostWindow : public QWidget
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void slotRaiseImageView() { calls << QStringLiteral("raise"); }
    void slotShowFileSystem() { calls << QStringLiteral("show file system"); }
};

// The folder browser as the workspace wires it: a merge request out, the merge's end and the
// button's visibility in.
class ZVFakeFileThumbnail : public QWidget
{
    Q_OBJECT

public:
    QStringList calls;

    void requestMerge(const QList<QString>& paths) { emit sglMergeImages(paths); }

signals:
    void sglMergeImages(QList<QString>);

public slots:
    void slotMergeFinished() { calls << QStringLiteral("finished"); }
    void slotSetMergeButtonVisible(bool visible) { calls << QStringLiteral("visible %1").arg(int(visible)); }
};

#endif // FAKEHOST_H
