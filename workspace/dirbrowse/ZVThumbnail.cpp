#include "ZVThumbnail.h"
#include "ui_ZVThumbnail.h"

#include "ZVImageControl.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

int ZVThumbnail::thumbnailWidth = 80;

namespace
{
const char* const c_styleHover = "ZVThumbnail{background-color: rgb(229, 243, 251); border: 1px solid rgb(112, 193, 231);}";
const char* const c_styleSelected = "ZVThumbnail{background-color: rgb(209, 233, 255); border: 1px solid rgb(102, 167, 233);}";
const char* const c_styleNormal = "ZVThumbnail{border:0px;}";

// Splits @p text after each character of @p after and before each character of @p before; the
// parts joined give @p text again.
QStringList splitName(const QString& text, const QString& after, const QString& before)
{
    QStringList parts;
    QString part;
    for (const QChar c : text) {
        if (before.contains(c) && !part.isEmpty()) {
            parts << part;
            part.clear();
        }
        part += c;
        if (after.contains(c)) {
            parts << part;
            part.clear();
        }
    }
    if (!part.isEmpty())
        parts << part;
    return parts;
}
} // namespace

ZVThumbnail::ZVThumbnail(const QString& path, QImage* image, int type, QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::ZVThumbnail)
    , m_iType(type)
{
    ui->setupUi(this);
    setToolTip(path);
    // The name is shown as it is spelt, never interpreted as markup.
    m_strName = QFileInfo(path).fileName();
    ui->textEdit->setPlainText(m_strName);
    initUI();

    if (type == FolderThumbnail) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pushButtonFolder"));
        button->setFixedHeight(PictureHeight());
        button->blockSignals(true);
        button->installEventFilter(this);
        ui->verticalLayout->insertWidget(0, button);
        m_pPictureWidget = button;
    } else {
        auto* control = new ZVImageControl(this);
        if (image)
            control->setImage(*image, 1.0);
        control->setFixedHeight(PictureHeight());
        ui->verticalLayout->insertWidget(0, control);
        m_pPictureWidget = control;
        if (type == VideoThumbnail) {
            auto* layout = new QHBoxLayout(control);
            auto* button = new QPushButton(control);
            button->setObjectName(QStringLiteral("pushButtonVideo"));
            button->blockSignals(true);
            button->installEventFilter(this);
            layout->addWidget(button, 0, Qt::AlignCenter);
        }
    }
    setFolderIconSize();
}

ZVThumbnail::~ZVThumbnail()
{
    delete ui;
}

void ZVThumbnail::SetPictureWaiting()
{
    if (auto* control = qobject_cast<ZVImageControl*>(m_pPictureWidget))
        control->SetWaiting(true);
}

bool ZVThumbnail::IsPictureWaiting() const
{
    const auto* control = qobject_cast<const ZVImageControl*>(m_pPictureWidget);
    return control && control->IsWaiting();
}

void ZVThumbnail::SetPicture(const QImage* image, bool paint)
{
    auto* control = qobject_cast<ZVImageControl*>(m_pPictureWidget);
    if (control)
        control->SetPicture(image ? *image : QImage(), paint);
}

void ZVThumbnail::centreText()
{
    QTextCursor cursor(ui->textEdit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignCenter);
    cursor.mergeBlockFormat(format);
}

QString ZVThumbnail::WrapName(const QString& name, const QFontMetricsF& metrics, qreal width)
{
    if (width <= 0 || metrics.horizontalAdvance(name) <= width)
        return name;
    // Parts that read as words; a word still too wide is split before its dots, and a piece
    // still too wide between its letters, never inside a number (a number wider than a line
    // keeps its first and last digits around an ellipsis).
    QStringList pieces;
    for (const QString& word : splitName(name, QStringLiteral(" _-"), QString())) {
        if (metrics.horizontalAdvance(word) <= width) {
            pieces << word;
            continue;
        }
        for (const QString& part : splitName(word, QString(), QStringLiteral("."))) {
            if (metrics.horizontalAdvance(part) <= width) {
                pieces << part;
                continue;
            }
            QString chunk;
            for (const QChar c : part) {
                if (!chunk.isEmpty() && metrics.horizontalAdvance(chunk + c) > width) {
                    int cut = chunk.size();
                    if (c.isDigit()) {
                        while (cut > 0 && chunk.at(cut - 1).isDigit())
                            --cut;
                    }
                    // A number is never split: one wider than the line is elided below.
                    if (cut == 0) {
                        chunk += c;
                        continue;
                    }
                    pieces << chunk.left(cut);
                    chunk.remove(0, cut);
                }
                chunk += c;
            }
            pieces << chunk;
        }
    }
    QStringList lines;
    QString line;
    for (QString piece : qAsConst(pieces)) {
        if (metrics.horizontalAdvance(piece) > width)
            piece = metrics.elidedText(piece, Qt::ElideMiddle, width);
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
            lines << line;
            line.clear();
        }
        line += piece;
    }
    lines << line;
    // Blanks at a break are not shown: they would push the centred line aside.
    for (QString& l : lines) {
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
    }
    return lines.join(QLatin1Char('\n'));
}

void ZVThumbnail::layoutName()
{
    const QTextEdit* text = ui->textEdit;
    const int width = text->viewport()->width();
    if (width == m_iNameWidth)
        return;
    m_iNameWidth = width;
    // The text view lays its lines out within its width less the document's margins.
    const qreal room = width - 2 * text->document()->documentMargin();
    const QString wrapped = WrapName(m_strName, QFontMetricsF(text->font()), room);
    if (wrapped == text->toPlainText())
        return;
    ui->textEdit->setPlainText(wrapped);
    centreText();
}

void ZVThumbnail::initUI()
{
    centreText();
    // The name is broken into lines where it reads well (layoutName), never by the text view.
    ui->textEdit->setWordWrapMode(QTextOption::NoWrap);
    ui->textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A right click on the name opens the browser's menu only, not the text view's own after it.
    ui->textEdit->setContextMenuPolicy(Qt::NoContextMenu);
    ui->textEdit->setFixedHeight(5);
    ui->textEdit->viewport()->installEventFilter(this);
    connect(ui->textEdit->verticalScrollBar(), SIGNAL(rangeChanged(int,int)), this,
            SLOT(slotTextEditVerticalScrollBarRangeChanged(int,int)));
}

int ZVThumbnail::PictureHeight()
{
    return int(thumbnailWidth * 0.75);
}

void ZVThumbnail::SetThumbnailSelect(bool select)
{
    m_bSelected = select;
    setThumbnailStyleSheet(select ? StyleSelected : StyleNormal);
}

void ZVThumbnail::setThumbnailStyleSheet(StyleSheetType type)
{
    const char* sheet = nullptr;
    if (type == StyleSelected)
        sheet = c_styleSelected;
    else if (m_bSelected)
        return;
    else if (type == StyleHover)
        sheet = c_styleHover;
    else if (type == StyleNormal)
        sheet = c_styleNormal;
    else
        return;
    const QString text = QString::fromLatin1(sheet);
    // Setting a style sheet polishes the tile again even when the text is the same; a rubber
    // band over many tiles sets the same text again and again.
    if (styleSheet() != text)
        setStyleSheet(text);
}

int ZVThumbnail::GetTextHeight() const
{
    return ui->textEdit->height();
}

void ZVThumbnail::SetTextHeight(int h)
{
    ui->textEdit->setFixedHeight(h);
}

int ZVThumbnail::GetHeightExceptText() const
{
    const QMargins margins = ui->verticalLayout->contentsMargins();
    return margins.top() + PictureHeight() + ui->verticalLayout->spacing() + margins.bottom();
}

void ZVThumbnail::ResizeImageHeight()
{
    m_pPictureWidget->setFixedHeight(PictureHeight());
    setFolderIconSize();
}

void ZVThumbnail::setFolderIconSize()
{
    const QString folder = QString::number(thumbnailWidth * 0.6, 'f', 0);
    const QString video = QString::number(thumbnailWidth * 0.5, 'f', 0);
    m_pPictureWidget->setStyleSheet(QStringLiteral("QPushButton#pushButtonFolder{ icon-size: ") + folder + QStringLiteral("px ") + folder
                                    + QStringLiteral("px; }\r\n") + QStringLiteral("QPushButton#pushButtonVideo{ icon-size: ") + video
                                    + QStringLiteral("px ") + video + QStringLiteral("px; }"));
}

void ZVThumbnail::slotTextEditVerticalScrollBarRangeChanged(int min, int max)
{
    Q_UNUSED(min);
    ui->textEdit->setFixedHeight(ui->textEdit->height() + max);
    emit sglResizeAll();
}

void ZVThumbnail::press(Qt::MouseButton button, const QPoint& pos)
{
    if (button == Qt::LeftButton) {
        SetThumbnailSelect(true);
        emit sglThumbnailClicked(this, mapToParent(pos));
    } else if (button == Qt::RightButton) {
        emit sglShowMenu(QCursor::pos());
    }
}

void ZVThumbnail::mousePressEvent(QMouseEvent* event)
{
    // Accepted, so that a press on a tile never reaches the grid's rubber band beneath.
    event->accept();
    press(event->button(), event->pos());
}

void ZVThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    setThumbnailStyleSheet(StyleHover);
}

void ZVThumbnail::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit sglDoubleClickThumbnail(this, toolTip());
}

void ZVThumbnail::enterEvent(QEvent*)
{
    setThumbnailStyleSheet(StyleHover);
}

void ZVThumbnail::leaveEvent(QEvent*)
{
    setThumbnailStyleSheet(StyleNormal);
}

bool ZVThumbnail::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == ui->textEdit->viewport())
            layoutName();
        break;
    case QEvent::MouseButtonDblClick:
        // Only the left button: the name, folder and video buttons pass other buttons' double-clicks
        // on to the tile, which would act a second time.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit sglDoubleClickThumbnail(this, toolTip());
        break;
    case QEvent::MouseButtonRelease:
        setThumbnailStyleSheet(StyleHover);
        break;
    case QEvent::MouseButtonPress: {
        // Other buttons are ignored by the watched widgets and reach the tile's own handler.
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton)
            press(Qt::LeftButton, widget ? widget->mapTo(this, mouse->pos()) : mouse->pos());
        break;
    }
    default:
        break;
    }
    return false;
}

#include "moc_ZVThumbnail.cpp"
