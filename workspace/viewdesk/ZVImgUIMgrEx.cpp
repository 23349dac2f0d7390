/*
 * Builds and wires the one workspace manager. It creates the view stack, registers itself on the
 * image channel, loads and orders the image panel plugins, and connects the stack's activation
 * signal to the activation of all panels. Image events go either to the stack or to the merge-mode
 * state, which drives the merge button and the file system view. Host widgets and the folder
 * browser are connected only through slots and signals they declare, and a repeated wiring adds no
 * second connection.
 */
#include "ZVImgUIMgrEx.h"

#include "ZVControlInterface.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVLoadPlugins.h"
#include "ZVMeaActivateControlUI.h"
#include "ZVRepActivateControlUI.h"

#include <QDebug>
#include <QMetaMethod>

// Set by the first GetInstance; the destructor clears it only when it points at that instance.
ZVImgUIMgrEx* ZVImgUIMgrEx::m_pInstance = nullptr;

namespace
{
// Connects by signature text only when @p receiver has the slot, so that a host widget
// without it gets no connection and no warning.
void connectIfPresent(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    if (!sender || !receiver)
        return;
    // slot + 1 skips the code prefix that the SLOT macro puts in front of the signature, so the
    // bare text can be looked up in the meta object.
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfMethod(normalized.constData()) < 0)
        return;
    // The host may wire a widget twice; a request must still arrive once.
    QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
}
} // namespace

ZVImgUIMgrEx* ZVImgUIMgrEx::GetInstance()
{
    if (!m_pInstance)
        m_pInstance = new ZVImgUIMgrEx();
    return m_pInstance;
}

ZVImgUIMgrEx::ZVImgUIMgrEx()
    : ZVCtrlUIMgr(nullptr)
    , m_pImgStackedWidget(nullptr)
    , m_iMergeMode(MergeNone)
    , m_pMergeWorker(nullptr)
    , m_pMergeThread(nullptr)
{
    m_strConfigFileName = QStringLiteral("/ImgPanelCfg.ini");
    // From here on, the image channel's events reach UpdateObserver.
    ZVImgCore::s_ObserverList.append(static_cast<ZVObserver*>(this));
    m_pImgStackedWidget = new ZVImgStackedWidget(nullptr);
    // A flag of its own: the load always runs, and what it says afterwards is not needed.
    bool loaded = false;
    ZVLoadPlugins<ZVControlInterface>::LoadPluginsEx(QStringLiteral("plugins/image/ui"), m_lstControlPlugins, loaded);
    loadConfig();
    // Sorting comes before createControlUI, so the panels are built in major-number order.
    ZVControlInterface::SortLessThanByMajorNumber(m_lstControlPlugins);
    createControlUI();
    connect(m_pImgStackedWidget, SIGNAL(sglActivateControlUI(ZVImgMgr*)), this,
            SLOT(slotActivateControlUI(ZVImgMgr*)));
}

ZVImgUIMgrEx::~ZVImgUIMgrEx()
{
    // The manager leaves the channel before the stack is deleted, so no later event can reach the
    // deleted stack through UpdateObserver.
    ZVImgCore::DeleteObserver(static_cast<ZVObserver*>(this));
    delete m_pImgStackedWidget;
    m_pImgStackedWidget = nullptr;
    qDebug("ZVImgUIMgr::~ZVImgUIMgr() ");
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

ZVImgStackedWidget* ZVImgUIMgrEx::GetImageStack() const
{
    return m_pImgStackedWidget;
}

int ZVImgUIMgrEx::GetMergeMode() const
{
    return m_iMergeMode;
}

bool ZVImgUIMgrEx::IsMerging() const
{
    // A worker pointer exists only while a job runs, so the pointer itself serves as the running
    // flag.
    return m_pMergeWorker != nullptr;
}

QObject* ZVImgUIMgrEx::GetMergeWorker() const
{
    return m_pMergeWorker;
}

QThread* ZVImgUIMgrEx::GetMergeThread() const
{
    return m_pMergeThread;
}

void ZVImgUIMgrEx::bindConnections()
{
    // This is the same connection the constructor makes, without Qt::UniqueConnection, so each
    // call adds one more delivery of the signal.
    connect(m_pImgStackedWidget, SIGNAL(sglActivateControlUI(ZVImgMgr*)), this,
            SLOT(slotActivateControlUI(ZVImgMgr*)));
}

void ZVImgUIMgrEx::BindConnections(QWidget* w)
{
    connectIfPresent(m_pImgStackedWidget, SIGNAL(sglRaiseImageView()), w, SLOT(slotRaiseImageView()));
    connectIfPresent(this, SIGNAL(sglRaiseImageView()), w, SLOT(slotRaiseImageView()));
    connectIfPresent(this, SIGNAL(sglShowFileSystem()), w, SLOT(slotShowFileSystem()));
}

void ZVImgUIMgrEx::ConnectWithFileThumbnail(QWidget* f)
{
    connectIfPresent(this, SIGNAL(sglMergeFinished()), f, SLOT(slotMergeFinished()));
    connectIfPresent(this, SIGNAL(sglSetMergeButtonVisible(bool)), f, SLOT(slotSetMergeButtonVisible(bool)));
    // The signal is looked up by its normalized text first; a browser without it gets no
    // connection.
    if (f && f->metaObject()->indexOfSignal("sglMergeImages(QList<QString>)") >= 0)
        connect(f, SIGNAL(sglMergeImages(QList<QString>)), this, SLOT(slotMergeImages(QList<QString>)),
                Qt::UniqueConnection);
}

void ZVImgUIMgrEx::UpdateObserver(int code, void* data)
{
    switch (code) {
    case ZVIMG_NOTIFY_NEW_VIEW:
        m_pImgStackedWidget->CreateImageView(data);
        break;
    case ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN:
    case ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED:
    case ZVIMG_NOTIFY_ZOOM_CHANGED:
        m_pImgStackedWidget->UpdateObserver(code, data);
        break;
    case ZVIMG_NOTIFY_MERGE_MODE:
        // Event 22 carries an int* merge mode; a null payload leaves the mode and the button as
        // they are.
        if (!data)
            break;
        m_iMergeMode = *static_cast<int*>(data);
        // MergeNone (17) hides the merge button; any other value, e.g. 16 for stitching, shows the
        // file system and then the button.
        if (m_iMergeMode == MergeNone) {
            emit sglSetMergeButtonVisible(false);
        } else {
            emit sglShowFileSystem();
            emit sglSetMergeButtonVisible(true);
        }
        break;
    default:
        break;
    }
}

void ZVImgUIMgrEx::slotActivateControlUI(ZVImgMgr* imgMgr)
{
    for (int i = m_lstControlPlugins.size() - 1; i >= 0; --i)
        m_lstControlPlugins.at(i)->ActivateControlUI(imgMgr);
    // The measurement panels get the view's measurement plugin manager, or null when there is no
    // view.
    ZVMeaActivateControlUI(imgMgr ? imgMgr->GetMeaPluginsMgr() : nullptr);
    ZVRepActivateControlUI(imgMgr);
}

void ZVImgUIMgrEx::ActivateMeasureUI()
{
    ZVImgMgr* mgr = m_pImgStackedWidget->GetCurImgMgr();
    const QWidget* current = m_pImgStackedWidget->currentWidget();
    // The compare page is recognized by the object name newCompareFrame gives it; with no page, no
    // manager or a compare shown, every panel is deactivated.
    if (m_pImgStackedWidget->count() == 0 || !mgr
        || (current && current->objectName() == QLatin1String("CompareFrame"))) {
        slotActivateControlUI(nullptr);
        return;
    }
    // Otherwise only the measurement panels are activated again; the image and report panels keep
    // their state.
    ZVMeaActivateControlUI(mgr->GetMeaPluginsMgr());
}

#include "moc_ZVImgUIMgrEx.cpp"
