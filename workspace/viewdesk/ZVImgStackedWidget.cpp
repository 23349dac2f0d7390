#include "ZVImgStackedWidget.h"

#include "ZVAtomicFile.h"
#include "ZVBusyGuard.h"
#include "ZVGlobalClass.h"
#include "ZVImageConvert.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"
#include "ZVMessageBox.h"
#include "ZVSaveDialog.h"

#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <exception>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// The zoom label: light text with a dark outline, which reads over bright and dark images and
// over the light background around a fitted image alike.
class ZoomLabel : public QLabel
{
public:
    explicit ZoomLabel(QWidget* parent)
        : QLabel(QString(), parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (text().isEmpty())
            return;
        const QRect box = contentsRect();
        const QFontMetrics metrics(font());
        const QPointF origin(box.left(), box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2.0);
        QPainterPath path;
        path.addText(origin, font(), text());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(path, QPen(QColor(0x1f, 0x29, 0x33), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, QColor(0xf4, 0xf5, 0xf7));
    }
};

const char* const c_propPendingKey = "pendingImageKey";
const char* const c_nameCompareFrame = "CompareFrame";

// The crop glyph: two interlocking corners. The host's style sheet may replace every button icon.
QIcon cropIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(0x33, 0x36, 0x3b), 2.5, Qt::SolidLine, Qt::SquareCap));
    const QPointF first[] = {QPointF(9, 3), QPointF(9, 23), QPointF(29, 23)};
    const QPointF second[] = {QPointF(3, 9), QPointF(23, 9), QPointF(23, 29)};
    painter.drawPolyline(first, 3);
    painter.drawPolyline(second, 3);
    painter.end();
    return QIcon(pixmap);
}

ZVImgMgr* managerOf(const ZVImgDrawFrame* frame)
{
    return frame ? frame->GetImageManager() : nullptr;
}

ZVImgCore* coreOf(const ZVImgMgr* mgr)
{
    return mgr ? mgr->GetImgCore() : nullptr;
}

// Whether closing the view of @p core would lose work: a changed image, or one that exists
// nowhere on disk (a merge result, a crop, a conversion, split channels, a composite).
bool hasUnsavedWork(const ZVImgCore* core)
{
    return core && (core->m_bModified || core->m_strFilePath.isEmpty());
}

// Gives the memory of closed views back. The working pair is emptied once no open image holds
// it (none is loaded, state 1): it would keep the closed image's pixels, two image sizes, until
// the next load; every other image reloads from its file or its temporary pair before it works
// on the pair. Unmapping a large pair takes a good part of a second on a busy machine: it is
// freed aside, with @p text shown. Blocks of the whole image are mapped on their own and go back
// when freed, but glibc raises its mapping threshold to the largest block freed (up to 32 MB),
// so the encode buffers and planes of a large image come from the heap's arenas afterwards,
// which keep what is freed: they are trimmed.
void giveBackClosedPixels(const QString& text)
{
    const QList<ZVImgMgr*> managers = ZVImgMgr::LiveManagers();
    const bool held = std::any_of(managers.cbegin(), managers.cend(), [](const ZVImgMgr* mgr) {
        const ZVImgCore* core = coreOf(mgr);
        return core && core->m_nTempState == 1;
    });
    if (!held) {
        // Taken off the pair first: nothing that runs meanwhile sees the closed image's pixels.
        cv::Mat cur = ZVImgCore::s_curImg;
        cv::Mat bak = ZVImgCore::s_bakImg;
        ZVImgCore::s_curImg.release();
        ZVImgCore::s_bakImg.release();
        ZVBusyGuard::RunLong(text, qint64(cur.total()) + qint64(bak.total()), [&cur, &bak] {
            cur.release();
            bak.release();
        }, 2 * ZVBusyGuard::TurnAsidePixels);
    }
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace

ZVImgStackedWidget::SaveFileDialog ZVImgStackedWidget::s_fnGetSaveFileName = ZVSaveDialog::GetSaveFileName;

ZVImgStackedWidget::ZVImgStackedWidget(QWidget* parent)
    : QStackedWidget(parent)
    , m_pCompareFrame(nullptr)
    , m_pZoomLabel(nullptr)
    , m_pSaveButton(nullptr)
    , m_pCropButton(nullptr)
    , m_pCloseCompareButton(nullptr)
{
    setObjectName(QStringLiteral("ZVImgStackedWidget"));

    m_pCloseCompareButton = new QPushButton(this);
    m_pCloseCompareButton->setObjectName(QStringLiteral("pushButtonCloseCompare"));
    m_pCloseCompareButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_pCloseCompareButton->hide();
    connect(m_pCloseCompareButton, SIGNAL(clicked()), this, SLOT(slotCloseCompareFrame()));

    m_pZoomLabel = new ZoomLabel(this);
    m_pZoomLabel->setObjectName(QStringLiteral("zoomNumDisplayLabel"));
    // Level with the save button. In pixels, as the label's box and the buttons are: the text
    // stays clear of the buttons at any DPI.
    m_pZoomLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pZoomLabel->setContentsMargins(0, 10, 0, 0);
    QFont font = m_pZoomLabel->font();
    font.setPixelSize(15);
    m_pZoomLabel->setFont(font);

    m_pSaveButton = new QPushButton(QString(), this);
    m_pSaveButton->setFixedSize(30, 30);
    m_pSaveButton->setToolTip(tr("Save Image As..."));
    m_pSaveButton->setObjectName(QStringLiteral("pushButtonSaveImage"));
    m_pSaveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_pSaveButton->hide();
    connect(m_pSaveButton, SIGNAL(clicked()), this, SLOT(slotSaveImageAs()));

    m_pCropButton = new QPushButton(QString(), this);
    m_pCropButton->setFixedSize(30, 30);
    m_pCropButton->setToolTip(tr("Image Crop"));
    m_pCropButton->setObjectName(QStringLiteral("pushButtonImageCrop"));
    m_pCropButton->setIcon(cropIcon());
    m_pCropButton->hide();
    connect(m_pCropButton, SIGNAL(clicked()), this, SLOT(slotImageCrop()));

    connect(this, SIGNAL(currentChanged(int)), this, SLOT(slotCurrentImageChanged(int)));
}

ZVImgStackedWidget::~ZVImgStackedWidget() = default;

ZVImgMgr* ZVImgStackedWidget::GetCurImgMgr() const
{
    return m_pCurImgMgr.data();
}

ZVImgCompareFrame* ZVImgStackedWidget::GetCompareFrame() const
{
    return m_pCompareFrame;
}

ZVImgDrawFrame* ZVImgStackedWidget::frameAt(int index) const
{
    return qobject_cast<ZVImgDrawFrame*>(widget(index));
}

int ZVImgStackedWidget::GetClickedFrameIndex(int key)
{
    // -1 names no image: frames that no strip tile has keyed carry it.
    if (key == -1)
        return -1;
    for (int i = 0; i < count(); ++i) {
        const ZVImgDrawFrame* frame = frameAt(i);
        if (frame && frame->GetImageKey() == key)
            return i;
    }
    return -1;
}

ZVImgDrawFrame* ZVImgStackedWidget::FindImageFrame(int key) const
{
    if (key == -1)
        return nullptr;
    for (int i = 0; i < count(); ++i) {
        ZVImgDrawFrame* frame = frameAt(i);
        if (frame && frame->GetImageKey() == key)
            return frame;
    }
    if (m_pCompareFrame) {
        const QList<ZVImgDrawFrame*> sides = m_pCompareFrame->GetImgFrameList();
        for (ZVImgDrawFrame* frame : sides) {
            if (frame->GetImageKey() == key)
                return frame;
        }
    }
    return nullptr;
}

int ZVImgStackedWidget::takePendingKey()
{
    bool ok = false;
    const int key = property(c_propPendingKey).toInt(&ok);
    setProperty(c_propPendingKey, -1);
    return ok ? key : -1;
}

int ZVImgStackedWidget::currentKey() const
{
    if (const ZVImgDrawFrame* frame = qobject_cast<ZVImgDrawFrame*>(currentWidget()))
        return frame->GetImageKey();
    if (m_pCompareFrame && currentWidget() == m_pCompareFrame) {
        if (const ZVImgDrawFrame* active = m_pCompareFrame->GetActiveFrame())
            return active->GetImageKey();
    }
    return -1;
}

ZVImgDrawFrame* ZVImgStackedWidget::makeFrame(const QString& path, void* image, void* third)
{
    // The frame reads its third argument as the source cv::Mat* when the path is empty: the
    // stack is handed only with a path.
    return new ZVImgDrawFrame(path, image, path.isEmpty() ? nullptr : third, nullptr);
}

void ZVImgStackedWidget::refreshZoomLabel()
{
    if (!m_pCurImgMgr)
        return;
    const double percent = double(m_pCurImgMgr->GetShowScaling()) * 100.0;
    m_pZoomLabel->setText(QString::number(percent, 'f', 2) + QStringLiteral(" %"));
}

void ZVImgStackedWidget::showToolButtons()
{
    m_pZoomLabel->raise();
    m_pSaveButton->show();
    m_pSaveButton->raise();
    m_pCropButton->show();
    m_pCropButton->raise();
}

void ZVImgStackedWidget::parkActive()
{
    if (ZVImgCore* core = coreOf(m_pCurImgMgr))
        core->ActivateTempImage(1);
}

void ZVImgStackedWidget::leaveNoView()
{
    parkActive();
    m_pCurImgMgr = nullptr;
    SetToolBarEnabled(false);
    m_pCloseCompareButton->hide();
    emit sglActivateControlUI(nullptr);
}

void ZVImgStackedWidget::ActivateControlUI(ZVImgDrawFrame* frame)
{
    ZVImgMgr* mgr = managerOf(frame);
    if (frame && mgr == m_pCurImgMgr)
        return;
    parkActive();
    if (frame) {
        m_pCurImgMgr = mgr;
        if (ZVImgCore* core = coreOf(mgr))
            core->ActivateTempImage(0);
        refreshZoomLabel();
        if (!m_pCompareFrame)
            showToolButtons();
    } else {
        m_pCurImgMgr = nullptr;
        SetToolBarEnabled(false);
        m_pCloseCompareButton->hide();
    }
    emit sglActivateControlUI(m_pCurImgMgr.data());
}

void ZVImgStackedWidget::slotActivateControlUI(ZVImgDrawFrame* frame)
{
    ActivateControlUI(frame);
}

void ZVImgStackedWidget::ActivateImageView(ZVImgDrawFrame* frame)
{
    if (!frame)
        return;
    ActivateControlUI(frame);
    setCurrentIndex(addWidget(frame));
    frame->setImageAdaptiveWindow(size());
}

void ZVImgStackedWidget::SetToolBarEnabled(bool enabled)
{
    if (enabled) {
        showToolButtons();
        return;
    }
    m_pSaveButton->hide();
    m_pCropButton->hide();
    m_pZoomLabel->setText(QString());
}

void ZVImgStackedWidget::UpdateObserver(int code, void* data)
{
    switch (code) {
    case ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN:
        if (data)
            emit sglSetSelectButtonHiddenFlag(*static_cast<bool*>(data));
        break;
    case ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED:
        if (data)
            emit sglSetAllThumbnailChecked(*static_cast<bool*>(data));
        break;
    case ZVIMG_NOTIFY_ZOOM_CHANGED:
        refreshZoomLabel();
        break;
    default:
        break;
    }
}

void ZVImgStackedWidget::CreateImageView(void* mat)
{
    cv::Mat* pixels = static_cast<cv::Mat*>(mat);
    if (!pixels || pixels->empty())
        return;
    // The image shown before is parked for the new view, aside when it is large.
    const qint64 count = qint64(pixels->total());
    const ZVBusyGuard busy(tr("Making the new view..."), count >= ZVBusyGuard::CopyAsidePixels);
    // The working image itself becomes the new view when the model's NewView offers it: the image
    // it came from falls back to its backup, so a copy of the backup replaces it below and its
    // own buffer is left to the new view's display, which needs no copy of it.
    const bool working = pixels == &ZVImgCore::s_curImg && !ZVImgCore::s_bakImg.empty();
    // Otherwise the event's image lives only during the event: an 8-bit display keeps a copy of
    // its own samples and shows them (one byte a sample, not a 24-bit copy of a grey image). A
    // large display is made aside, from a header copy of the event's image. The copies that
    // outlive the work are taken here: a block taken by the thread aside would come from that
    // thread's arena, whose free top is never given back.
    QImage* image = nullptr;
    try {
        const cv::Mat source = *pixels;
        const cv::Mat samples =
            source.depth() == CV_8U && !working ? cv::Mat(source.size(), source.type()) : source;
        auto display = [&] {
            if (samples.data != source.data)
                source.copyTo(samples);
            image = ZVImgCore::DisplayImage(samples, nullptr);
        };
        ZVBusyGuard::RunLong(tr("Making the new view..."), count, display);
    } catch (const std::exception&) {
        delete image;
        image = nullptr;
    }
    if (!image)
        return;
    if (image->isNull()) {
        delete image;
        return;
    }
    auto* frame = new ZVImgDrawFrame(QString(), image, mat, this);
    // The park below writes the backup copy into the pair of the image the new view came from;
    // the working image's own buffer now belongs to the display and is never written again.
    if (working) {
        const cv::Mat bak = ZVImgCore::s_bakImg.empty() ? ZVImgCore::s_curImg : ZVImgCore::s_bakImg;
        cv::Mat cur(bak.size(), bak.type());
        ZVBusyGuard::RunLong(tr("Making the new view..."), count, [&] { bak.copyTo(cur); });
        ZVImgCore::s_curImg = cur;
    }
    ActivateControlUI(frame);
    setCurrentIndex(addWidget(frame));
    frame->setImageAdaptiveWindow(size());
    // The strip answers the thumbnail with the tile's new key, written into the property.
    setProperty(c_propPendingKey, -1);
    const ZVImgCore* core = coreOf(m_pCurImgMgr);
    emit sglAddThumbnail(core && core->m_pImage ? *core->m_pImage : QImage());
    frame->SetImageKey(takePendingKey());
    showToolButtons();
}

void ZVImgStackedWidget::slotNewImageView(const QString& path, void* img)
{
    // A view without pixels has no scene to measure on: the image is freed and the strip's key,
    // left in place, tells the strip that no view was made.
    QImage* image = static_cast<QImage*>(img);
    if (!image || image->isNull()) {
        delete image;
        return;
    }
    ZVImgDrawFrame* frame = makeFrame(path, img, this);
    frame->SetImageKey(takePendingKey());
    if (m_pCompareFrame) {
        addWidget(frame);
        return;
    }
    ActivateControlUI(frame);
    setCurrentIndex(addWidget(frame));
    frame->setImageAdaptiveWindow(size());
    showToolButtons();
}

void ZVImgStackedWidget::slotSetCurrentView(int key)
{
    if (m_pCompareFrame) {
        emit sglRaiseImageView();
        return;
    }
    const int page = GetClickedFrameIndex(key);
    if (page >= 0)
        setCurrentIndex(page);
    ActivateControlUI(qobject_cast<ZVImgDrawFrame*>(currentWidget()));
    emit sglRaiseImageView();
}

void ZVImgStackedWidget::SetZoomType(int type)
{
    if (!m_pCurImgMgr || m_pCompareFrame)
        return;
    ZVImgDrawFrame* frame = qobject_cast<ZVImgDrawFrame*>(currentWidget());
    ZVImgMgr* mgr = managerOf(frame);
    if (!mgr)
        return;
    switch (type) {
    case 0:
    case 1:
        frame->GetImgDrawView()->StepZoom(type == 0 ? 1 : -1);
        break;
    case 2:
        frame->SetShowScaling(1.0f);
        break;
    case 3:
        frame->setImageAdaptiveWindow(size());
        break;
    default:
        break;
    }
}

void ZVImgStackedWidget::RotateImage(int value)
{
    // A turn asked for by a posted call or a timer while work runs aside comes after it.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, value] { RotateImage(value); }))
        return;
    if (count() == 0 || !m_pCurImgMgr || m_pCompareFrame)
        return;
    const QSize imageSize = m_pCurImgMgr->GetImageSize();
    const ZVBusyGuard busy(value == 0 ? tr("Turning...") : tr("Mirroring..."),
                           qint64(imageSize.width()) * imageSize.height() >= ZVBusyGuard::TurnAsidePixels);
    m_pCurImgMgr->RotateImage(value);
    if (ZVImgDrawFrame* frame = qobject_cast<ZVImgDrawFrame*>(currentWidget()))
        frame->setImageAdaptiveWindow(size());
}

ZVImgDrawFrame* ZVImgStackedWidget::RemoveImageFrame(int key)
{
    const int page = GetClickedFrameIndex(key);
    if (page < 0)
        return nullptr;
    ZVImgDrawFrame* frame = frameAt(page);
    removeWidget(frame);
    // The caller owns it from now on: the stack must not delete it with itself.
    frame->setParent(nullptr);
    return frame;
}

ZVImgDrawFrame* ZVImgStackedWidget::RemoveImageFrame(const QString& path, void* image)
{
    ZVImgDrawFrame* frame = makeFrame(path, image, nullptr);
    ActivateControlUI(frame);
    setCurrentIndex(addWidget(frame));
    frame->setImageAdaptiveWindow(size());
    removeWidget(frame);
    frame->setParent(nullptr);
    return frame;
}

int ZVImgStackedWidget::AddImageFrame(QWidget* frame)
{
    return frame ? addWidget(frame) : -1;
}

void ZVImgStackedWidget::slotCloseImage(int key)
{
    // The view may be the one under work: its close waits for the end of the work.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, key] { slotCloseImage(key); }))
        return;
    const int page = GetClickedFrameIndex(key);
    if (page < 0)
        return;
    QPointer<ZVImgDrawFrame> frame = frameAt(page);
    // Every modal step runs an event loop that may close the view: it is looked up again after
    // each one, before anything of it is touched.
    auto stillHere = [this, &frame]() { return frame && indexOf(frame) >= 0; };
    if (hasUnsavedWork(coreOf(managerOf(frame)))) {
        const int answer = ZVMessageBox::question(this, tr("Warning"), tr("Do you want to save the changes?"));
        // Cancel keeps the view; after yes, a cancelled or failed save keeps it too; no closes it.
        if (!stillHere() || answer < 0)
            return;
        if (answer == 1) {
            const SaveResult saved = saveImageResult(managerOf(frame));
            if (!stillHere() || saved != Saved)
                return;
        }
    }

    ZVImgMgr* mgr = managerOf(frame);
    const bool wasActive = mgr && mgr == m_pCurImgMgr;
    // The model goes with its view below, and its temporary pair with it: parking it first
    // would write two files of the whole image only to remove them.
    if (wasActive)
        m_pCurImgMgr = nullptr;
    removeWidget(frame);
    emit sglCloseThumbnail();
    if (count() > 0) {
        if (m_pCompareFrame) {
            // The compare keeps its views; a closed view that was the active one must not stay
            // active once deleted.
            if (wasActive)
                leaveNoView();
            if (currentWidget() == m_pCompareFrame) {
                m_pCloseCompareButton->show();
                m_pCloseCompareButton->raise();
            }
            emit sglRaiseImageView();
        } else {
            ActivateControlUI(qobject_cast<ZVImgDrawFrame*>(currentWidget()));
            emit sglRaiseImageView();
        }
        emit sglActivateThumbnail(currentKey());
        ZVImgCore::sNotify(ZVIMG_NOTIFY_VIEW_CLOSED, nullptr);
    } else {
        leaveNoView();
        ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, nullptr);
    }
    delete frame.data();
    giveBackClosedPixels(tr("Closing..."));
}

void ZVImgStackedWidget::slotCloseAllImage()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotCloseAllImage(); }))
        return;
    const bool comparing = m_pCompareFrame != nullptr;
    // Every model goes below with its temporary pair: none is parked first.
    m_pCurImgMgr = nullptr;
    leaveNoView();
    for (int i = count() - 1; i >= 0; --i) {
        QWidget* page = widget(i);
        removeWidget(page);
        delete page;
    }
    m_pCompareFrame = nullptr;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_VIEWS_CLOSED, nullptr);
    SetToolBarEnabled(false);
    m_pCloseCompareButton->hide();
    // Otherwise the strip would stay in compare mode with nothing to compare.
    if (comparing)
        emit sglSetCompareMenuState(true, false);
    giveBackClosedPixels(tr("Closing..."));
}

ZVImgStackedWidget::SaveResult ZVImgStackedWidget::saveImageResult(ZVImgMgr* mgr)
{
    QPointer<ZVImgMgr> target = mgr;
    ZVImgCore* core = coreOf(mgr);
    if (!core)
        return Cancelled;
    const QString filters = QStringLiteral(
        "BMP Files(*.bmp);; JPEG Files(*.jpg *.jpeg);; TIFF Files(*.tif *.tiff);; PNG Files(*.png)");
    QString selected = QStringLiteral("TIFF Files(*.tif *.tiff)");
    const QString start = ZVGlobalClass::GetGlobalDirectory() + QStringLiteral("//") + core->GetImageFileName();
    // The dialog settles the suffix before it asks about replacing a file: its name is written
    // as returned, so the question was about this very file.
    const QString path = s_fnGetSaveFileName(nullptr, tr("Save image"), start, filters, &selected);
    // The dialog's event loop may have closed the view.
    if (path.isEmpty() || !target)
        return Cancelled;
    QString reason;
    const QSize size = target->GetImageSize();
    const ZVBusyGuard busy(tr("Saving %1...").arg(QFileInfo(path).fileName()),
                           qint64(size.width()) * size.height() >= ZVBusyGuard::CopyAsidePixels);
    if (!target->SaveImage(path, &reason)) {
        ZVMessageBox::about(this, tr("Warning"), ZVAtomicFile::FailureText(tr("Save image failed."), path, reason));
        return Failed;
    }
    return Saved;
}

bool ZVImgStackedWidget::saveImage(ZVImgMgr* mgr)
{
    return saveImageResult(mgr) == Saved;
}

QList<ZVImgDrawFrame*> ZVImgStackedWidget::unsavedViews() const
{
    QList<ZVImgDrawFrame*> frames;
    for (int i = 0; i < count(); ++i) {
        ZVImgDrawFrame* frame = frameAt(i);
        if (frame && hasUnsavedWork(coreOf(managerOf(frame))))
            frames.append(frame);
    }
    if (m_pCompareFrame) {
        for (ZVImgDrawFrame* frame : m_pCompareFrame->GetImgFrameList()) {
            if (hasUnsavedWork(coreOf(managerOf(frame))))
                frames.append(frame);
        }
    }
    return frames;
}

bool ZVImgStackedWidget::ConfirmCloseAll(QWidget* parent)
{
    QPointer<QWidget> asker = parent;
    // Guarded: a closed view's address may be taken by a new view, which is then still to ask.
    QList<QPointer<ZVImgDrawFrame>> asked;
    auto wasAsked = [&asked](const ZVImgDrawFrame* frame) {
        return std::any_of(asked.cbegin(), asked.cend(),
                           [frame](const QPointer<ZVImgDrawFrame>& seen) { return seen == frame; });
    };
    // Every question and save dialog runs an event loop in which views may come (a merge result)
    // and go: the views are collected again after each, until none is left unasked.
    for (;;) {
        const QList<ZVImgDrawFrame*> unsaved = unsavedViews();
        const auto next =
            std::find_if(unsaved.cbegin(), unsaved.cend(), [&](ZVImgDrawFrame* view) { return !wasAsked(view); });
        if (next == unsaved.cend())
            return true;
        QPointer<ZVImgDrawFrame> frame = *next;
        asked.append(frame);
        const QString file = coreOf(managerOf(frame))->GetImageFileName();
        const QString name = file.isEmpty() ? tr("an untitled image") : file;
        const int answer = ZVMessageBox::question(asker ? asker.data() : this, tr("Warning"),
                                                  tr("Do you want to save the changes to %1?").arg(name));
        if (answer < 0)
            return false;
        if (answer != 1 || !frame)
            continue;
        if (saveImageResult(managerOf(frame)) != Saved && frame)
            return false;
    }
}

void ZVImgStackedWidget::slotSaveImageAs()
{
    if (!m_pCurImgMgr)
        return;
    // A save of the image under work would write it half made: it comes after the work.
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotSaveImageAs(); }))
        return;
    if (saveImage(m_pCurImgMgr))
        ZVMessageBox::about(this, tr("Save"), tr("Save image success."));
}

void ZVImgStackedWidget::slotImageCrop()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotImageCrop(); }))
        return;
    ZVImgMgr::s_bCrop = true;
}

void ZVImgStackedWidget::slotCurrentImageChanged(int)
{
}

void ZVImgStackedWidget::slotSetThumbnailChecked(int index, bool checked)
{
    ZVImgMgr* mgr = managerOf(FindImageFrame(index));
    if (!mgr)
        return;
    mgr->m_bChecked = checked;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_THUMBNAIL_CHECKED, nullptr);
}

void ZVImgStackedWidget::slotSetAllThumbnailChecked(bool checked)
{
    if (m_pCurImgMgr)
        m_pCurImgMgr->SetAllImageChecked(checked);
}

void ZVImgStackedWidget::slotRename(int index, const QString& path)
{
    ZVImgCore* core = coreOf(managerOf(FindImageFrame(index)));
    if (!core)
        return;
    core->m_strFilePath = path;
    ZVImgCore::sNotify(ZVIMG_NOTIFY_IMAGE_RENAMED, nullptr);
}

void ZVImgStackedWidget::resizeEvent(QResizeEvent* event)
{
    QStackedWidget::resizeEvent(event);
    const int width = event->size().width();
    QWidget* current = currentWidget();
    if (m_pCurImgMgr && count() > 0 && current && current->objectName() != QLatin1String(c_nameCompareFrame)) {
        if (ZVImgDrawFrame* frame = qobject_cast<ZVImgDrawFrame*>(current))
            frame->setImageAdaptiveWindow(size());
    }
    m_pZoomLabel->setGeometry(width - 150, 0, 150, 40);
    const QRect save(width - m_pSaveButton->width() - 20, 10, m_pSaveButton->width(), m_pSaveButton->height());
    m_pSaveButton->setGeometry(save);
    m_pCloseCompareButton->setGeometry(save);
    m_pCropButton->setGeometry(save.x(), 40, m_pCropButton->width(), m_pCropButton->height());
}

#include "moc_ZVImgStackedWidget.cpp"
