#include "ZVPane.h"

#include "ZVCaptionBar.h"
#include "ZVCaptionFrame.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLayout>

ZVPane::ZVPane(QWidget* parent)
    : QFrame(parent)
{
}

ZVPane::~ZVPane() = default;

void ZVPane::ActivateControlUI(void* manager)
{
    if (!manager)
        return;
    m_bUIInitialized = true;
    UpdateControlUI();
}

void ZVPane::SetFrameLayout(QLayout* layout, const QString& title)
{
    if (!layout)
        return;
    auto* frame = qobject_cast<ZVCaptionFrame*>(m_pFrameWidget);
    if (!frame) {
        frame = new ZVCaptionFrame(this);
        m_pFrameWidget = frame;
    }
    frame->SetContent(layout, title);
}

QString ZVPane::GetControlUITypeString()
{
    return QString::fromLatin1(metaObject()->className());
}

QString ZVPane::GetFrameTitle() const
{
    const auto* frame = qobject_cast<const ZVCaptionFrame*>(m_pFrameWidget);
    if (!frame)
        return QString();
    const QString title = frame->captionBar()->title();
    return title.isNull() ? QString(QLatin1String("")) : title;
}

bool ZVPane::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* box = qobject_cast<QComboBox*>(watched);
    if (!box)
        box = qobject_cast<QAbstractSpinBox*>(watched);
    if (box) {
        // A wheel gives focus before any filter sees it: such boxes take focus by click or Tab
        // only, so that "without focus" still holds when the wheel arrives.
        if (box->focusPolicy() == Qt::WheelFocus)
            box->setFocusPolicy(Qt::StrongFocus);
        if (event->type() == QEvent::Wheel && !box->hasFocus()) {
            // Ignored and taken: Qt hands a real wheel on to the parents, which may scroll.
            event->ignore();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

#include "moc_ZVPane.cpp"
