#include "ZVCaptionFrame.h"

#include "ZVCaptionBar.h"

#include <QLayout>
#include <QVBoxLayout>

namespace
{
// Returns the layout that @p layout is nested in at the top, or @p layout itself.
QLayout* topLayout(QLayout* layout)
{
    QLayout* top = layout;
    while (QLayout* up = qobject_cast<QLayout*>(top->parent()))
        top = up;
    return top;
}

// Returns the child of @p owner that is @p widget or holds it, or null when @p widget is not
// below @p owner.
QWidget* childOfOwner(QWidget* owner, QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == owner)
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}
} // namespace

ZVCaptionFrame::ZVCaptionFrame(QWidget* owner)
    : QFrame(owner)
    , m_pOwner(owner)
    , m_pCaption(new ZVCaptionBar(this))
    , m_pBody(new QWidget(this))
    , m_pBodyLayout(new QVBoxLayout(m_pBody))
{
    setObjectName(QStringLiteral("captionFrame"));
    m_pBody->setObjectName(QStringLiteral("captionFrameBody"));
    m_pBodyLayout->setObjectName(QStringLiteral("captionFrameBodyLayout"));
    m_pBodyLayout->setContentsMargins(0, 0, 0, 0);
    m_pBodyLayout->setSpacing(0);
    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(m_pCaption);
    frameLayout->addWidget(m_pBody, 1);
    m_pCaption->hide();
    // Not shown before it has content: until then the owner's form has the owner to itself.
    hide();
}

bool ZVCaptionFrame::SetContent(QLayout* layout, const QString& title)
{
    if (!layout)
        return false;
    QLayout* ownerLayout = m_pOwner->layout();
    if (ownerLayout && ownerLayout != m_pOwnerLayout) {
        // The form laid out the owner itself: all of it moves, wherever the layout sits in it.
        adopt(ownerLayout);
    }
    QLayout* top = topLayout(layout);
    if (top == m_pOwnerLayout) {
        // The frame's own layout: there is nothing to take over.
    } else if (!top->parent()) {
        adopt(top);
    } else if (QWidget* carrier = top->parentWidget(); carrier && carrier != m_pOwner) {
        // A form without a layout of its own keeps the layout on a container child (named
        // "verticalLayoutWidget", "layoutWidget" ...): the container moves as it is.
        QWidget* moved = childOfOwner(m_pOwner, carrier);
        if (!moved)
            moved = carrier;
        if (moved != this && !isAncestorOf(moved)) {
            const bool hidden = moved->isHidden();
            moved->setParent(m_pBody);
            m_pBodyLayout->addWidget(moved);
            moved->setHidden(hidden);
        }
    }
    if (!m_pOwnerLayout) {
        m_pOwnerLayout = new QVBoxLayout(m_pOwner);
        m_pOwnerLayout->setObjectName(QStringLiteral("captionFrameOwnerLayout"));
        m_pOwnerLayout->setContentsMargins(0, 0, 0, 0);
        m_pOwnerLayout->setSpacing(0);
        m_pOwnerLayout->addWidget(this);
    }
    m_pCaption->setTitle(title);
    m_pCaption->setVisible(!title.isEmpty());
    show();
    return true;
}

void ZVCaptionFrame::adopt(QLayout* layout)
{
    // QWidget::setLayout takes a layout over from the widget that has it, with its widgets.
    auto* holder = new QWidget(m_pBody);
    holder->setObjectName(QStringLiteral("captionFrameContent"));
    holder->setLayout(layout);
    m_pBodyLayout->addWidget(holder);
}

#include "moc_ZVCaptionFrame.cpp"
