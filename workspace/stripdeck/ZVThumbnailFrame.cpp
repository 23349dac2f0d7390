/*
 * Builds and drives one tile of the strip of opened images: a fixed-size frame painted with its
 * picture, carrying an overlay button chosen by the tile's type. One tile per process is
 * highlighted through the static s_pActiveThumbnail. A tile shows its highlight and hover state by
 * setting a style sheet on its parent background frame. Presses, double-clicks and check-button
 * clicks become signals for the strip, and presses on the overlay buttons reach the tile through
 * its event filter. RenameImage renames the tile's file in its folder and keeps the path and
 * tooltip in step.
 */
#include "ZVThumbnailFrame.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

// The destructor clears this pointer, so another tile never styles a deleted one.
ZVThumbnailFrame* ZVThumbnailFrame::s_pActiveThumbnail = nullptr;
int ZVThumbnailFrame::s_openedImgNum = 0;
// This flag is read only when an image tile builds its check button; changing it later leaves
// existing tiles as they are.
bool ZVThumbnailFrame::s_selectButtonHide = true;

namespace
{
// These sheets go on the parent background frame and select it by its object name: highlighted,
// hovered and plain.
const char* const c_styleActive = "#ZVThumbnailBackgroundFrame{background: rgb(170, 170, 170);}";
const char* const c_styleHover =
    "#ZVThumbnailBackgroundFrame{background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 rgba(203, 207, 213, 255), stop:1 rgba(220, 220, 220, 255));}";
const char* const c_stylePlain = "#ZVThumbnailBackgroundFrame{background: none;}";

// The check button swaps between these names, so that the host's style sheet can style the checked
// state.
const char* const c_nameSelect = "pushButtonSelectThumbnail";
const char* const c_nameSelectChecked = "pushButtonSelectThumbnailChecked";

// Returns true when @p name may become a file's base name in its folder.
bool isAcceptedBaseName(const QString& name)
{
    // Refuses names that would leave the folder or name no file. For example, "a/b" and ".." are
    // refused; any other character is left for the file system to judge.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
} // namespace

ZVThumbnailFrame::ZVThumbnailFrame(const QString& path, const QPixmap& pixmap, int type, int count, QWidget* parent)
    : QFrame(parent)
    , m_pSrcPixmap(new QPixmap(pixmap))
    , m_iThumbnailType(type)
    , m_iCaptureCount(count)
    , m_strImagePath(path)
{
    // The tile filters its own events as well as those of its overlay buttons; see eventFilter.
    initUI();
    installEventFilter(this);
    // The new tile takes the highlight from the previous one.
    activateThumbnail();
    setToolTip(path);
}

ZVThumbnailFrame::~ZVThumbnailFrame()
{
    if (s_pActiveThumbnail == this)
        s_pActiveThumbnail = nullptr;
    delete m_pSrcPixmap;
}

// The width is kept so that redraw can rebuild the background at the same width.
void ZVThumbnailFrame::setBackgroundImage(const QPixmap& pixmap)
{
    m_iPixmapWidth = pixmap.width();
    setFixedSize(pixmap.size());
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(pixmap));
    setPalette(pal);
    // Without automatic fill, the palette brush would not be painted behind the frame.
    setAutoFillBackground(true);
}

void ZVThumbnailFrame::initUI()
{
    // The background is always restored; the buttons are built only when the tile has no layout
    // yet.
    setBackgroundImage(*m_pSrcPixmap);
    // The buttons are built once; a second call only restores the picture.
    if (layout())
        return;
    switch (m_iThumbnailType) {
    case VideoThumbnail:
        initVideoUI();
        break;
    case CaptureThumbnail:
        initContinueCaptureImageUI();
        break;
    case ImageThumbnail:
        // Only image tiles start unopened; other types keep the default of true.
        m_bOpened = false;
        initImageUI();
        break;
    default:
        break;
    }
}

void ZVThumbnailFrame::initImageUI()
{
    if (layout())
        return;
    m_pSelectButton = new QPushButton(this);
    m_pSelectButton->setObjectName(QLatin1String(c_nameSelect));
    m_pSelectButton->setCheckable(true);
    m_pSelectButton->setFixedSize(20, 20);
    m_pSelectButton->setHidden(s_selectButtonHide);
    connect(m_pSelectButton, SIGNAL(clicked(bool)), this, SLOT(slotSetThumbnailChecked(bool)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 10, 10);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* column = new QVBoxLayout;
    // The vertical spacer starts at the tile's height but may shrink, so the 20×20 button rests in
    // the bottom-right corner, 10 pixels from the right and bottom edges.
    column->addItem(new QSpacerItem(0, height(), QSizePolicy::Minimum, QSizePolicy::Maximum));
    column->addWidget(m_pSelectButton);
    row->addLayout(column);
}

QPushButton* ZVThumbnailFrame::makeOverlayButton(const QString& name, const QString& text)
{
    // The layout becomes the tile's own, so later init calls see it and build nothing. The
    // button's signals are blocked, and its presses reach the tile only through the event filter.
    auto* row = new QHBoxLayout(this);
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("icon-size: 30px 30px;"));
    button->blockSignals(true);
    button->installEventFilter(this);
    row->addWidget(button);
    return button;
}

void ZVThumbnailFrame::initContinueCaptureImageUI()
{
    // The count is shown in decimal; for example, 12 appears as "12".
    if (!layout())
        makeOverlayButton(QStringLiteral("pushButtonContinueCapture"), QString::number(m_iCaptureCount, 10));
}

void ZVThumbnailFrame::initVideoUI()
{
    if (!layout())
        makeOverlayButton(QStringLiteral("pushButtonVideo"), QString());
}

void ZVThumbnailFrame::styleBackgroundFrame(const char* styleSheet)
{
    // A tile outside a background frame has nothing to style.
    QWidget* frame = parentWidget();
    if (!frame)
        return;
    const QString sheet = QLatin1String(styleSheet);
    // Setting a style sheet repolishes the whole frame; an unchanged one is left alone.
    if (frame->styleSheet() != sheet)
        frame->setStyleSheet(sheet);
}

void ZVThumbnailFrame::activateThumbnail()
{
    // The previous tile is turned plain first; the tile itself is skipped so that it is styled
    // only once.
    if (s_pActiveThumbnail && s_pActiveThumbnail != this)
        s_pActiveThumbnail->styleBackgroundFrame(c_stylePlain);
    s_pActiveThumbnail = this;
    styleBackgroundFrame(c_styleActive);
}

void ZVThumbnailFrame::deactivateThumbnail()
{
    if (s_pActiveThumbnail == this)
        s_pActiveThumbnail = nullptr;
    styleBackgroundFrame(c_stylePlain);
}

void ZVThumbnailFrame::SetImageOpenedState(bool opened)
{
    m_bOpened = opened;
    // Each opening takes the next number: the third opening in the process gets key 3, and
    // reopening a tile gives it a new key.
    if (opened)
        m_iImageKey = ++s_openedImgNum;
}

bool ZVThumbnailFrame::RenameImage(QString name)
{
    if (m_strImagePath.isEmpty() || !isAcceptedBaseName(name))
        return false;
    const QFileInfo info(m_strImagePath);
    const QString suffix = info.suffix();
    // The folder and the last suffix are kept: "/pics/a.tar.gz" renamed to "b" becomes
    // "/pics/b.gz". A file with no suffix gets no dot.
    QString target = info.absolutePath() + QLatin1Char('/') + name;
    if (!suffix.isEmpty())
        target += QLatin1Char('.') + suffix;
    // QFile::rename fails when the target already exists; path and tooltip change only on success.
    if (!QFile::rename(m_strImagePath, target))
        return false;
    m_strImagePath = target;
    setToolTip(target);
    return true;
}

void ZVThumbnailFrame::SetSelectButtonChecked(bool checked)
{
    // setChecked does not emit clicked, so the slot is called directly to act as a click.
    if (m_pSelectButton)
        m_pSelectButton->setChecked(checked);
    slotSetThumbnailChecked(checked);
}

void ZVThumbnailFrame::slotSetThumbnailChecked(bool checked)
{
    // A receiver of sglSetCurrentView may delete this tile, so it is checked before being touched
    // again.
    QPointer<ZVThumbnailFrame> self(this);
    redraw();
    activateThumbnail();
    // Checking counts as a click: the image is opened before its mark is reported.
    emit sglSetCurrentView(this);
    if (!self)
        return;
    if (m_pSelectButton) {
        m_pSelectButton->setObjectName(QLatin1String(checked ? c_nameSelectChecked : c_nameSelect));
        // The host's style sheet selects by object name: it is applied again for the new one.
        m_pSelectButton->setStyleSheet(QString());
        m_pSelectButton->style()->unpolish(m_pSelectButton);
        m_pSelectButton->style()->polish(m_pSelectButton);
        m_pSelectButton->update();
    }
    emit sglSelectButtonChecked(this, checked);
}

void ZVThumbnailFrame::redraw()
{
    if (m_pSrcPixmap->isNull())
        return;
    // The source is used as is at its own width; otherwise it is scaled to the width last set by
    // setBackgroundImage.
    if (m_pSrcPixmap->width() == m_iPixmapWidth)
        setBackgroundImage(*m_pSrcPixmap);
    else
        setBackgroundImage(m_pSrcPixmap->scaledToWidth(m_iPixmapWidth, Qt::FastTransformation));
}

bool ZVThumbnailFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the tile or its buttons highlight it here. The tile's own presses then also reach
    // mousePressEvent.
    if (event->type() == QEvent::MouseButtonPress) {
        activateThumbnail();
        redraw();
    } else if (event->type() == QEvent::MouseButtonDblClick
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Only the left button: a double-click that a button passes on to the tile acts once.
        if (m_iThumbnailType == CaptureThumbnail)
            emit sglShowFileThumbnail(QFileInfo(m_strImagePath).absolutePath());
        else if (m_iThumbnailType == VideoThumbnail)
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_strImagePath));
    }
    // The base filter does not consume the event, so it still reaches its target.
    return QFrame::eventFilter(watched, event);
}

void ZVThumbnailFrame::mousePressEvent(QMouseEvent* event)
{
    redraw();
    activateThumbnail();
    // Only a left press on an image tile asks to show it; any other button asks for the menu at
    // the cursor's global position.
    if (event->button() == Qt::LeftButton) {
        if (m_iThumbnailType == ImageThumbnail)
            emit sglSetCurrentView(this);
    } else {
        emit sglShowMenu(QCursor::pos(), this);
    }
}

void ZVThumbnailFrame::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    styleBackgroundFrame(c_styleHover);
    redraw();
}

void ZVThumbnailFrame::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    // Leaving restores the highlight when this tile holds it, and turns the frame plain otherwise.
    styleBackgroundFrame(s_pActiveThumbnail == this ? c_styleActive : c_stylePlain);
    redraw();
}

#include "moc_ZVThumbnailFrame.cpp"
