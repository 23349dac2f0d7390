#include "ZVThumbnailList.h"

#include "ZVBusyGuard.h"
#include "ZVFileStamp.h"
#include "ZVGlobalClass.h"
#include "ZVImageConvert.h"
#include "ZVImageFileReader.h"
#include "ZVImgCore.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailFrame.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <opencv2/imgcodecs.hpp>

#include <memory>
#include <new>

ZVThumbnailList* ZVThumbnailList::m_pInstance = nullptr;
ZVThumbnailList::ReadImageFileFunction ZVThumbnailList::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;

namespace
{
const char* const c_pendingImageKey = "pendingImageKey";

// Hands every allocation to OpenCV's default allocator and notes whether one failed, so that
// a read that the reading gate turned into an empty result can still be told apart as a lack
// of memory. Blocks it allocates are freed by the default allocator, never through this one.
class RecordingAllocator : public cv::MatAllocator
{
public:
    void reset() { m_bFailed = false; }
    bool failed() const { return m_bFailed; }

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usageFlags) const override
    {
        try {
            return cv::Mat::getDefaultAllocator()->allocate(dims, sizes, type, data, step, flags, usageFlags);
        } catch (...) {
            m_bFailed = true;
            throw;
        }
    }
    bool allocate(cv::UMatData* data, cv::AccessFlag accessFlags, cv::UMatUsageFlags usageFlags) const override
    {
        return cv::Mat::getDefaultAllocator()->allocate(data, accessFlags, usageFlags);
    }
    void deallocate(cv::UMatData* data) const override { cv::Mat::getDefaultAllocator()->deallocate(data); }

private:
    mutable bool m_bFailed = false;
};

// One a thread: a large file is decoded on a thread of its own.
RecordingAllocator& readAllocator()
{
    static thread_local RecordingAllocator allocator;
    return allocator;
}

enum class ReadResult
{
    Read,
    Failed,
    NoMemory
};

// Reads into @p mat what @p read gives, handed the strip's recording allocator, and tells a lack
// of memory from other failures.
template <typename Read>
ReadResult readWithAllocator(cv::Mat& mat, Read read)
{
    mat.release();
    RecordingAllocator& allocator = readAllocator();
    allocator.reset();
    try {
        mat = read(&allocator);
    } catch (const std::bad_alloc&) {
        mat.release();
        return ReadResult::NoMemory;
    } catch (const cv::Exception& e) {
        mat.release();
        return e.code == cv::Error::StsNoMem ? ReadResult::NoMemory : ReadResult::Failed;
    } catch (const std::exception&) {
        mat.release();
        return ReadResult::Failed;
    }
    // The matrix keeps no pointer to the allocator once it is handed on.
    mat.allocator = nullptr;
    if (!mat.empty() && mat.total() > 0)
        return ReadResult::Read;
    mat.release();
    return allocator.failed() ? ReadResult::NoMemory : ReadResult::Failed;
}

// Reads the image file @p path as stored through the strip's reader into @p mat.
ReadResult readImageFile(const QString& path, cv::Mat& mat)
{
    return readWithAllocator(mat, [&path](cv::MatAllocator* allocator) {
        return ZVThumbnailList::s_pfnReadImageFile(path, cv::IMREAD_UNCHANGED, allocator);
    });
}

// Files whose header declares this many pixels and more take long enough to decode to show the
// busy state and to be decoded aside; their decode is kept for the open of their tile. A file
// whose header declares no size (DICOM, videos, kinds the gate does not know) goes by its bytes.
constexpr qint64 c_largePixels = qint64(1) << 22;
constexpr qint64 c_largeFileBytes = qint64(4) << 20;

// Reads @p path as stored through @p reader, which has opened and checked it already, when the
// strip's reader is the reading gate itself: the file is opened once for its header and its
// decode. A replaced reader is called as it is.
ReadResult readOpenedFile(const QString& path, ZVImageFileReader& reader, cv::Mat& mat)
{
    const ZVThumbnailList::ReadImageFileFunction gate = &ZVImageConvert::ReadImageFile;
    if (ZVThumbnailList::s_pfnReadImageFile != gate)
        return readImageFile(path, mat);
    const ReadResult result =
        readWithAllocator(mat, [&reader](cv::MatAllocator* allocator) { return reader.Read(cv::IMREAD_UNCHANGED, allocator); });
    return result == ReadResult::Failed && reader.GetFailure() == ZVImageConvert::ReadOutOfMemory ? ReadResult::NoMemory
                                                                                                   : result;
}
} // namespace

struct ZVThumbnailList::KeptDecode
{
    QString path;
    ZVFileStamp stamp;
    QImage image;
};

ZVThumbnailList* ZVThumbnailList::GetInstance()
{
    if (!m_pInstance)
        m_pInstance = new ZVThumbnailList(nullptr);
    return m_pInstance;
}

ZVThumbnailList::ZVThumbnailList(QWidget* parent)
    : QScrollArea(parent)
{
    verticalScrollBar()->setObjectName(QStringLiteral("ZVThumbnailListSrollBar"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);

    m_pContentWidget = new QWidget;
    m_pContentWidget->setObjectName(QStringLiteral("ThumbnailScrollAreaWidgetContents"));
    m_pContentWidget->setGeometry(0, 0, 108, height());
    setWidget(m_pContentWidget);
    m_pThumbnailLayout = new QVBoxLayout(m_pContentWidget);
    m_pThumbnailLayout->setContentsMargins(0, 0, 0, 0);
    m_pThumbnailLayout->setSpacing(0);
    m_pThumbnailLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_iLastHeight = height();

    m_pMenu = new QMenu(this);
    m_pActSelectAll = addMenuAction(tr("Select All"), QStringLiteral("SelectAll"), SLOT(slotSelectAll()));
    m_pActDeselectAll = addMenuAction(tr("Deselect All"), QStringLiteral("DeselectAll"), SLOT(slotDeselectAll()));
    m_pActRename = addMenuAction(tr("Rename"), QStringLiteral("Rename"), SLOT(slotRename()));
    m_pActClose = addMenuAction(tr("Close "), QStringLiteral("close"), SLOT(slotCloseThumbnail()));
    m_pActCloseAll = addMenuAction(tr("Close All"), QStringLiteral("closeall"), SLOT(slotCloseAllThumbnail()));
    m_pActDelete = addMenuAction(tr("Delete"), QStringLiteral("delete"), SLOT(slotDeleteThumbnail()));
    m_pActCompare = addMenuAction(tr("Compare"), QStringLiteral("compare"), SLOT(slotCompare()));
    m_pActCompare->setCheckable(true);
    m_pActSaveCompare = addMenuAction(tr("Save Compare"), QStringLiteral("save"), SLOT(slotSaveCompare()));
    m_pActSaveCompare->setEnabled(false);
}

ZVThumbnailList::~ZVThumbnailList()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

QAction* ZVThumbnailList::addMenuAction(const QString& text, const QString& icon, const char* slot)
{
    auto* action = new QAction(QIcon(QStringLiteral(":/iconEx/otherMenu/") + icon + QStringLiteral(".png")), text, this);
    connect(action, SIGNAL(triggered()), this, slot);
    m_pMenu->addAction(action);
    return action;
}

void ZVThumbnailList::AddThumbnail(const QString& path, int count)
{
    const std::unique_ptr<QImage> image(loadQImage(path));
    if (!image)
        return;
    int type = ZVThumbnailFrame::ImageThumbnail;
    if (QFileInfo(path).suffix() == QLatin1String("avi"))
        type = ZVThumbnailFrame::VideoThumbnail;
    else if (count > 0)
        type = ZVThumbnailFrame::CaptureThumbnail;
    if (addTile(*image, path, count, type) && type == ZVThumbnailFrame::ImageThumbnail
        && qint64(image->width()) * image->height() >= c_largePixels)
        keepDecode(path, *image);
}

void ZVThumbnailList::AddThumbnail(QImage image, const QString& path, int count, int type)
{
    addTile(image, path, count, type);
}

ZVThumbnailFrame* ZVThumbnailList::addTile(const QImage& image, const QString& path, int count, int type)
{
    if (image.isNull())
        return nullptr;
    m_iThumbnailWidth = m_pContentWidget->width() - 20;
    const QImage picture = image.scaledToWidth(qMax(1, m_iThumbnailWidth), Qt::FastTransformation);
    if (picture.isNull())
        return nullptr;

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("ZVThumbnailBackgroundFrame"));
    auto* tile = new ZVThumbnailFrame(path, QPixmap::fromImage(picture), type, count, frame);
    if (type == ZVThumbnailFrame::ImageThumbnail)
        m_lstImageThumbnails.append(tile);
    else
        m_lstOtherThumbnails.append(tile);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(tile);
    m_pThumbnailLayout->insertWidget(m_pThumbnailLayout->count() - 1, frame);

    connect(tile, SIGNAL(sglSetCurrentView(QObject*)), this, SLOT(slotSetCurrentView(QObject*)));
    connect(tile, SIGNAL(sglShowMenu(QPoint,QObject*)), this, SLOT(slotShowMenu(QPoint,QObject*)));
    connect(tile, SIGNAL(sglSelectButtonChecked(QObject*,bool)), this, SLOT(slotSelectButtonChecked(QObject*,bool)));
    connect(tile, SIGNAL(sglShowFileThumbnail(QString)), this, SLOT(slotShowFileThumbnail(QString)));
    m_iSameHeightCount = 0;
    return tile;
}

QImage* ZVThumbnailList::loadQImage(const QString& path)
{
    std::optional<ZVBusyGuard> busy;
    return loadFile(path, busy);
}

QImage* ZVThumbnailList::loadFile(const QString& path, std::optional<ZVBusyGuard>& busy)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("mov"))
        return nullptr;

    const QString text = tr("Opening %1...").arg(info.fileName());
    std::unique_ptr<QImage> image;
    ReadResult result = ReadResult::Failed;
    if (QImage kept = takeKeptDecode(path); !kept.isNull()) {
        busy.emplace(text, qint64(kept.width()) * kept.height() >= c_largePixels);
        image.reset(new QImage(kept));
        result = ReadResult::Read;
    } else if (suffix == QLatin1String("avi") || suffix == QLatin1String("dcm")) {
        busy.emplace(text, info.size() >= c_largeFileBytes);
        image.reset(suffix == QLatin1String("avi") ? ZVImageConvert::GetVideoFrame(path)
                                                   : ZVImageConvert::GetDicomImage(path));
        if (image && !image->isNull())
            result = ReadResult::Read;
    } else {
        // The decode kept for another tile gives its memory to this one.
        dropKeptDecode();
        // The header's pixel count decides, not the file's bytes: a flat 12000 x 12000 PNG of a
        // few megabytes decodes as long as a photograph of that size.
        ZVImageFileReader reader(path);
        const QSize declared = reader.GetDeclaredSize();
        const bool large = declared.isValid() ? qint64(declared.width()) * declared.height() >= c_largePixels
                                              : info.size() >= c_largeFileBytes;
        busy.emplace(text, large);
        cv::Mat mat;
        // A large file is decoded aside, the window repainting meanwhile; the decode touches
        // nothing of the strip.
        if (large)
            ZVBusyGuard::RunAside([&] { result = readOpenedFile(path, reader, mat); });
        else
            result = readOpenedFile(path, reader, mat);
        if (result == ReadResult::Read) {
            // 8-bit images are shown through the decoded samples themselves; a 16-bit image's
            // display keeps its samples beside: the view's first load takes them, undecoded.
            image.reset(ZVImgCore::FileDisplayImage(mat));
            if (!image || image->isNull())
                result = ReadResult::Failed;
        }
    }
    if (result == ReadResult::Read)
        return image.release();
    image.reset();
    busy.reset();
    readFailed(path, result == ReadResult::NoMemory);
    return nullptr;
}

void ZVThumbnailList::keepDecode(const QString& path, const QImage& image)
{
    m_pKeptDecode.reset(new KeptDecode{path, ZVFileStamp::Of(path), image});
}

QImage ZVThumbnailList::takeKeptDecode(const QString& path)
{
    if (!m_pKeptDecode || m_pKeptDecode->path != path)
        return QImage();
    QImage image;
    // A file written since it was decoded is decoded again.
    if (ZVFileStamp::Of(path) == m_pKeptDecode->stamp)
        image = m_pKeptDecode->image;
    m_pKeptDecode.reset();
    return image;
}

void ZVThumbnailList::dropKeptDecode(const QString& path)
{
    if (m_pKeptDecode && (path.isEmpty() || path == m_pKeptDecode->path))
        m_pKeptDecode.reset();
}

bool ZVThumbnailList::loadImage(const QString& path, cv::Mat& mat)
{
    ReadResult result = ReadResult::Failed;
    if (QFileInfo(path).suffix() == QLatin1String("dcm"))
        result = ZVImageConvert::GetDicomImage(path, mat) && mat.total() > 0 ? ReadResult::Read : ReadResult::Failed;
    else
        result = readImageFile(path, mat);
    if (result == ReadResult::Read)
        return true;
    mat.release();
    readFailed(path, result == ReadResult::NoMemory);
    return false;
}

void ZVThumbnailList::outOfMemory()
{
    ZVMessageBox::about(this, tr("Warning"), tr("Out of memory. Image open failed."));
}

void ZVThumbnailList::readFailed(const QString& path, bool noMemory)
{
    ZVImageConvert::ReadFailure failure = ZVImageConvert::ReadOutOfMemory;
    if (!noMemory) {
        failure = ZVImageConvert::CheckImageFile(path);
        // The gate knows image formats only: to it every video is of an unknown format.
        if (failure == ZVImageConvert::ReadUnknownFormat && QFileInfo(path).suffix() == QLatin1String("avi"))
            failure = ZVImageConvert::ReadFailed;
    }
    const QString text = failure == ZVImageConvert::ReadOutOfMemory ? tr("Out of memory. Image open failed.") : tr("Image open failed.");
    ZVMessageBox::about(this, tr("Warning"), text + QLatin1Char('\n') + ZVImageConvert::DescribeReadFailure(path, failure));
}

ZVThumbnailFrame* ZVThumbnailList::stripTile(QObject* object) const
{
    auto* tile = qobject_cast<ZVThumbnailFrame*>(object);
    if (tile && (m_lstImageThumbnails.contains(tile) || m_lstOtherThumbnails.contains(tile)))
        return tile;
    return nullptr;
}

ZVThumbnailFrame* ZVThumbnailList::openedTile(int key) const
{
    if (key == -1)
        return nullptr;
    for (ZVThumbnailFrame* tile : m_lstOpenedThumbnails) {
        if (tile->GetImageKey() == key)
            return tile;
    }
    return nullptr;
}

bool ZVThumbnailList::isCompareChecked() const
{
    return m_pActCompare->isChecked();
}

bool ZVThumbnailList::requestView(ViewRequest request, const QString& path, QImage* image, int key)
{
    const char* signal = request == NewView       ? SIGNAL(sglNewImageView(QString,void*))
                         : request == CompareView ? SIGNAL(sglCompare(QString,void*,int))
                                                  : SIGNAL(sglReplaceCompareImageFrame(QString,void*));
    // The image belongs to the receiver; with none it is freed here and the request dropped.
    if (receivers(signal) <= 0) {
        delete image;
        return false;
    }
    const QPointer<QWidget> stack = m_pStack;
    const bool keyed = !stack.isNull();
    if (keyed)
        stack->setProperty(c_pendingImageKey, key);
    switch (request) {
    case NewView:
        emit sglNewImageView(path, image);
        break;
    case CompareView:
        emit sglCompare(path, image, key);
        break;
    case ReplaceView:
        emit sglReplaceCompareImageFrame(path, image);
        break;
    }
    // Without a stack nothing tells whether a view was made; a stack that went took its views.
    if (!keyed)
        return true;
    if (!stack)
        return false;
    bool ok = false;
    const int left = stack->property(c_pendingImageKey).toInt(&ok);
    stack->setProperty(c_pendingImageKey, -1);
    return !(ok && left == key);
}

void ZVThumbnailList::openForView(ZVThumbnailFrame* tile)
{
    const QPointer<ZVThumbnailFrame> kept = tile;
    // The busy state covers the whole open: the decode, and the view, for which the image shown
    // before is parked (written aside when it is large).
    std::optional<ZVBusyGuard> busy;
    QImage* image = loadFile(tile->GetImagePath(), busy);
    if (!image)
        return;
    // The load's message may have run an event loop: the tile must still be an unopened one.
    if (!kept || !m_lstImageThumbnails.contains(tile) || tile->IsImageOpened()) {
        delete image;
        return;
    }
    const int key = ZVThumbnailFrame::s_openedImgNum + 1;
    if (!requestView(isCompareChecked() ? ReplaceView : NewView, tile->GetImagePath(), image, key))
        return;
    tile->SetImageOpenedState(true);
    m_lstOpenedThumbnails.append(tile);
}

void ZVThumbnailList::slotSetCurrentView(QObject* object)
{
    // A switch parks the working pair that work aside may be reading: it waits for the work.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, later = QPointer<QObject>(object)] {
            if (later)
                slotSetCurrentView(later);
        }))
        return;
    ZVThumbnailFrame* tile = stripTile(object);
    if (!tile)
        return;
    m_pCurThumbnail = tile;
    if (!m_lstImageThumbnails.contains(tile))
        return;
    if (!tile->IsImageOpened()) {
        // A tile made from a picture alone has no file to open.
        if (tile->GetImagePath().isEmpty())
            return;
        const QPointer<ZVThumbnailFrame> kept = tile;
        openForView(tile);
        if (!kept)
            return;
    }
    if (!m_lstOpenedThumbnails.contains(tile))
        return;
    if (isCompareChecked())
        emit sglReplaceCompareImageFrame(tile->GetImageKey());
    else
        emit sglSetCurrentView(tile->GetImageKey());
}

void ZVThumbnailList::slotShowFileThumbnail(const QString& path)
{
    emit sglShowFileThumbnail(path);
}

void ZVThumbnailList::slotAddToThumbnailList(const QString& path)
{
    AddThumbnail(path, 0);
}

void ZVThumbnailList::slotAddThumbnail(QImage image)
{
    ZVThumbnailFrame* tile = addTile(image, QString(), 0, ZVThumbnailFrame::ImageThumbnail);
    if (!tile)
        return;
    tile->SetImageOpenedState(true);
    m_lstOpenedThumbnails.append(tile);
    // The stack gives the view it has just made the same key.
    if (m_pStack)
        m_pStack->setProperty(c_pendingImageKey, tile->GetImageKey());
}

void ZVThumbnailList::slotActivateThumbnail(int key)
{
    ZVThumbnailFrame* tile = openedTile(key);
    if (!tile)
        return;
    tile->activateThumbnail();
    m_pCurThumbnail = tile;
}

void ZVThumbnailList::slotSelectButtonChecked(QObject* object, bool checked)
{
    auto* tile = qobject_cast<ZVThumbnailFrame*>(object);
    if (tile && m_lstOpenedThumbnails.contains(tile))
        emit sglSetThumbnailChecked(tile->GetImageKey(), checked);
}

void ZVThumbnailList::slotSetSelectButtonHiddenFlag(bool hide)
{
    ZVThumbnailFrame::s_selectButtonHide = hide;
    for (ZVThumbnailFrame* tile : qAsConst(m_lstImageThumbnails)) {
        if (QPushButton* button = tile->GetSelectButton())
            button->setHidden(hide);
    }
}

void ZVThumbnailList::slotSetAllThumbnailChecked(bool checked)
{
    setAllThumbnailChecked(checked);
}

void ZVThumbnailList::setAllThumbnailChecked(bool checked)
{
    // Each check opens or shows a view; the list is walked as it was when the call began.
    const QList<ZVThumbnailFrame*> tiles = m_lstImageThumbnails;
    for (ZVThumbnailFrame* tile : tiles) {
        if (m_lstImageThumbnails.contains(tile))
            tile->SetSelectButtonChecked(checked);
    }
}

void ZVThumbnailList::resizeThumbnail(int width)
{
    const int w = qMax(1, width);
    for (ZVThumbnailFrame* tile : qAsConst(m_lstImageThumbnails))
        tile->setBackgroundImage(tile->GetSrcPixmap().scaledToWidth(w, Qt::FastTransformation));
    for (ZVThumbnailFrame* tile : qAsConst(m_lstOtherThumbnails))
        tile->setBackgroundImage(tile->GetSrcPixmap().scaledToWidth(w, Qt::FastTransformation));
}

void ZVThumbnailList::resizeEvent(QResizeEvent* event)
{
    // The scroll area passes on its viewport's resize events: the width is the viewport's, and
    // a scroll bar that comes and goes resizes it again at the same strip height.
    QScrollArea::resizeEvent(event);
    const int h = height();
    if (h == m_iLastHeight) {
        if (m_iSameHeightCount++ >= 4) {
            m_iThumbnailWidth = ZVGlobalClass::GetDpiTransfer(86);
            resizeThumbnail(m_iThumbnailWidth);
            return;
        }
    } else {
        m_iLastHeight = h;
        m_iSameHeightCount = 1;
    }
    const int w = event->size().width() - 20;
    if (m_iThumbnailWidth != w)
        resizeThumbnail(w);
    m_iThumbnailWidth = w;
    if (!m_lstImageThumbnails.isEmpty()) {
        // Fixing the width twice makes the layout take it at once.
        ZVThumbnailFrame* first = m_lstImageThumbnails.first();
        first->setFixedWidth(0);
        first->setFixedWidth(m_iThumbnailWidth);
    }
}

void ZVThumbnailList::ConnectWithImgStackedWidget(QWidget* s)
{
    if (!s)
        return;
    if (m_pStack && m_pStack != s) {
        disconnect(m_pStack, nullptr, this, nullptr);
        disconnect(this, nullptr, m_pStack, nullptr);
    }
    m_pStack = s;
    // Wired once however often the host connects the same stack.
    const auto type = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(s, SIGNAL(sglAddThumbnail(QImage)), this, SLOT(slotAddThumbnail(QImage)), type);
    connect(s, SIGNAL(sglActivateThumbnail(int)), this, SLOT(slotActivateThumbnail(int)), type);
    connect(s, SIGNAL(sglSetSelectButtonHiddenFlag(bool)), this, SLOT(slotSetSelectButtonHiddenFlag(bool)), type);
    connect(s, SIGNAL(sglSetAllThumbnailChecked(bool)), this, SLOT(slotSetAllThumbnailChecked(bool)), type);
    connect(s, SIGNAL(sglCloseThumbnail()), this, SLOT(slotCloseImageThumbnail()), type);
    connect(s, SIGNAL(sglSetCompareMenuState(bool,bool)), this, SLOT(slotSetCompareMenuState(bool,bool)), type);
    connect(this, SIGNAL(sglSetCurrentView(int)), s, SLOT(slotSetCurrentView(int)), type);
    connect(this, SIGNAL(sglCloseThumbnail(int)), s, SLOT(slotCloseImage(int)), type);
    connect(this, SIGNAL(sglCloseAllThumbnail()), s, SLOT(slotCloseAllImage()), type);
    connect(this, SIGNAL(sglSetThumbnailChecked(int,bool)), s, SLOT(slotSetThumbnailChecked(int,bool)), type);
    connect(this, SIGNAL(sglSetAllThumbnailChecked(bool)), s, SLOT(slotSetAllThumbnailChecked(bool)), type);
    connect(this, SIGNAL(sglNewImageView(QString,void*)), s, SLOT(slotNewImageView(QString,void*)), type);
    connect(this, SIGNAL(sglRename(int,QString)), s, SLOT(slotRename(int,QString)), type);
}

void ZVThumbnailList::ConnectWithCentralWidget(QWidget* w)
{
    if (!w)
        return;
    const auto type = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(this, SIGNAL(sglSaveCompare()), w, SLOT(slotSaveCompare()), type);
    connect(this, SIGNAL(sglExitCompare()), w, SLOT(slotExitCompare()), type);
    connect(this, SIGNAL(sglCompare(int)), w, SLOT(slotCompare(int)), type);
    connect(this, SIGNAL(sglCompare(QString,void*,int)), w, SLOT(slotCompare(QString,void*,int)), type);
    connect(this, SIGNAL(sglReplaceCompareImageFrame(int)), w, SLOT(slotReplaceCompareImageFrame(int)), type);
    connect(this, SIGNAL(sglReplaceCompareImageFrame(QString,void*)), w, SLOT(slotReplaceCompareImageFrame(QString,void*)),
            type);
    connect(w, SIGNAL(sglSetCompareMenuState(bool,bool)), this, SLOT(slotSetCompareMenuState(bool,bool)), type);
}

void ZVThumbnailList::ConnectWithCamStackedWidget(QWidget* w)
{
    if (!w)
        return;
    connect(w, SIGNAL(sglSetCompareMenuState(bool,bool)), this, SLOT(slotSetCompareMenuState(bool,bool)),
            static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
}

void ZVThumbnailList::ConnectWithMainWindow(QWidget* w)
{
    if (!w)
        return;
    connect(this, SIGNAL(sglShowFileThumbnail(QString)), w, SLOT(slotShowFileThumbnail(QString)),
            static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
}

#include "moc_ZVThumbnailList.cpp"
