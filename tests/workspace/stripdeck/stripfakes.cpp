/*
 * Fakes stand in for the image stack, the central widget and the host, so a ZVThumbnailList can be
 * wired and driven without the real workspace. FakeStack keeps views as key, path and image in
 * page order, with an index for the current one. A view's key comes from the "pendingImageKey"
 * dynamic property: the answering side sets it during the call, and takePendingKey reads it and
 * resets it to -1. FakeCentral forwards compare images into the stack through addView. Every slot
 * appends one line to the shared log, which tests compare against.
 */
#include "stripfakes.h"

#include "ZVThumbnailList.h"

#include <QFileInfo>
#include <QMenu>
#include <QVariant>

namespace
{
// Property name shared by FakeStack and FakeCentral: the side answering within a call writes the
// key here, and takePendingKey reads it back.
const char* const c_pendingImageKey = "pendingImageKey";

// Only the file name goes into log lines, so "/data/a.tif" logs as "a.tif" whatever its folder.
QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}
} // namespace

FakeStack::FakeStack(QStringList* log)
    : m_pLog(log)
{
    setObjectName(QStringLiteral("FakeStack"));
}

// A property that was never set gives ok false and so -1. After a reset the property holds -1, so
// a second take also returns -1 unless something sets it again in between.
int FakeStack::takePendingKey()
{
    bool ok = false;
    const int key = property(c_pendingImageKey).toInt(&ok);
    setProperty(c_pendingImageKey, -1);
    return ok ? key : -1;
}

// The reset before the emit keeps a stale key from being reused. The receiver must set the
// property before the emit returns; if nothing does, the view is stored with key -1. The new view
// becomes current.
int FakeStack::makeEventTwoView(const QImage& image)
{
    setProperty(c_pendingImageKey, -1);
    emit sglAddThumbnail(image);
    const int key = takePendingKey();
    m_views.append({key, QString(), image});
    m_iCurrent = m_views.size() - 1;
    return key;
}

// Takes ownership of the QImage behind the void pointer: it copies the image into the view and
// then deletes it. A null pointer gives an empty image. The key is whatever is pending, or -1.
int FakeStack::addView(const QString& path, void* image)
{
    QImage* owned = static_cast<QImage*>(image);
    const int key = takePendingKey();
    m_views.append({key, path, owned ? *owned : QImage()});
    delete owned;
    m_iCurrent = m_views.size() - 1;
    return key;
}

QList<int> FakeStack::keys() const
{
    QList<int> list;
    for (const View& v : m_views)
        list.append(v.key);
    return list;
}

int FakeStack::currentKey() const
{
    // Yields -1 when the list is empty or the index is -1.
    return m_iCurrent >= 0 && m_iCurrent < m_views.size() ? m_views.at(m_iCurrent).key : -1;
}

const FakeStack::View* FakeStack::view(int key) const
{
    const int i = indexOf(key);
    return i >= 0 ? &m_views.at(i) : nullptr;
}

// Linear search, so with duplicate keys the first view in page order wins.
int FakeStack::indexOf(int key) const
{
    for (int i = 0; i < m_views.size(); ++i) {
        if (m_views.at(i).key == key)
            return i;
    }
    return -1;
}

void FakeStack::slotSetCurrentView(int key)
{
    m_pLog->append(QStringLiteral("show %1").arg(key));
    const int i = indexOf(key);
    if (i >= 0)
        m_iCurrent = i;
}

// The hook runs before the lookup and before m_bKeepOnClose is read. It can therefore still see
// the view, and can set the flag for this request. An unknown or kept key is only logged and emits
// nothing.
void FakeStack::slotCloseImage(int key)
{
    m_pLog->append(QStringLiteral("close %1").arg(key));
    if (m_fnOnClose)
        m_fnOnClose(key);
    const int i = indexOf(key);
    if (i < 0 || m_bKeepOnClose)
        return;
    m_views.removeAt(i);
    // With views k1, k2, k3 and current 2: closing k1 (i 0) moves current to 1; closing k3 (i 2)
    // leaves size 2, so 2 >= 2 also gives 1. Closing the only view sets current to -1.
    if (i < m_iCurrent || m_iCurrent >= m_views.size())
        --m_iCurrent;
    // The signals come after the list and index are updated, so a receiver calling currentKey sees
    // the new state. Activation is skipped when no view is left.
    emit sglCloseThumbnail();
    if (!m_views.isEmpty())
        emit sglActivateThumbnail(currentKey());
}

// Unlike a single close, this emits no signal to the strip.
void FakeStack::slotCloseAllImage()
{
    m_pLog->append(QStringLiteral("closeall"));
    m_views.clear();
    m_iCurrent = -1;
}

void FakeStack::slotSetThumbnailChecked(int index, bool checked)
{
    m_pLog->append(QStringLiteral("check %1 %2").arg(index).arg(int(checked)));
}

void FakeStack::slotSetAllThumbnailChecked(bool checked)
{
    m_pLog->append(QStringLiteral("checkall %1").arg(int(checked)));
}

void FakeStack::slotNewImageView(const QString& path, void* img)
{
    // A dropped request frees the image but never calls addView, so the pending property keeps
    // whatever value it had.
    if (m_bDropNewViews) {
        m_pLog->append(QStringLiteral("new %1 dropped").arg(nameOf(path)));
        delete static_cast<QImage*>(img);
        return;
    }
    const int key = addView(path, img);
    m_pLog->append(QStringLiteral("new %1 %2").arg(nameOf(path)).arg(key));
}

void FakeStack::slotRename(int index, const QString& path)
{
    m_pLog->append(QStringLiteral("rename %1 %2").arg(index).arg(nameOf(path)));
    // The index argument is looked up as a key, not as a page position.
    const int i = indexOf(index);
    if (i >= 0)
        m_views[i].path = path;
}

FakeCentral::FakeCentral(FakeStack* stack, QStringList* log)
    : m_pStack(stack)
    , m_pLog(log)
{
}

void FakeCentral::slotSaveCompare()
{
    m_pLog->append(QStringLiteral("save"));
}

void FakeCentral::slotExitCompare()
{
    m_pLog->append(QStringLiteral("exit"));
}

void FakeCentral::slotCompare(int key)
{
    m_pLog->append(QStringLiteral("compare %1").arg(key));
}

void FakeCentral::slotCompare(const QString& path, void* img, int key)
{
    if (m_bDropCompares) {
        m_pLog->append(QStringLiteral("compare %1 dropped").arg(nameOf(path)));
        delete static_cast<QImage*>(img);
        return;
    }
    // The compare key is handed to the stack through the property, so addView stores it. For
    // example, key 5 yields the view with key 5 and the log line "compare b.tif 5".
    m_pStack->setProperty(c_pendingImageKey, key);
    const int taken = m_pStack->addView(path, img);
    m_pLog->append(QStringLiteral("compare %1 %2").arg(nameOf(path)).arg(taken));
}

void FakeCentral::slotReplaceCompareImageFrame(int key)
{
    m_pLog->append(QStringLiteral("replace %1").arg(key));
}

void FakeCentral::slotReplaceCompareImageFrame(const QString& path, void* img)
{
    if (m_bDropCompares) {
        m_pLog->append(QStringLiteral("replace %1 dropped").arg(nameOf(path)));
        delete static_cast<QImage*>(img);
        return;
    }
    // No key is set here, so the view takes whatever is pending, which is -1 after any earlier
    // take.
    const int taken = m_pStack->addView(path, img);
    m_pLog->append(QStringLiteral("replace %1 %2").arg(nameOf(path)).arg(taken));
}

namespace StripFakes
{
void wire(ZVThumbnailList& strip, FakeStack& stack, FakeCentral& central, FakeHost& host)
{
    // FakeHost serves both as the camera stack and as the main window.
    strip.ConnectWithImgStackedWidget(&stack);
    strip.ConnectWithCentralWidget(&central);
    strip.ConnectWithCamStackedWidget(&host);
    strip.ConnectWithMainWindow(&host);
}

QStringList entryTexts(QMenu* menu)
{
    QStringList texts;
    // Separator actions are included too, with empty text.
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}
} // namespace StripFakes

#include "moc_stripfakes.cpp"
