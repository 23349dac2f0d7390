/*
 * Builds the frameless start window, in which a label filling the whole frame plays the
 * :/start.gif animation stretched to its size, then centres the window on the desktop through
 * centredPosition.
 */
#include "ZVStartWidget.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

ZVStartWidget::ZVStartWidget(QWidget* parent)
    : QFrame(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    auto* label = new QLabel(QString(), this);
    label->setObjectName(QStringLiteral("labelStart"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);

    auto* movie = new QMovie(QStringLiteral(":/start.gif"), QByteArray(), this);
    movie->setObjectName(QStringLiteral("movieStart"));
    label->setMovie(movie);
    // Each frame of the movie is stretched to the label's size rather than drawn at its own size.
    label->setScaledContents(true);
    movie->start();

    // Showing first lets Qt size the frame to its layout, and the centring below reads that size.
    show();
    // The whole desktop (all screens together), so that the window sits across the middle of a
    // multi-screen desktop.
    move(centredPosition(QApplication::desktop()->size(), size()));
}

QPoint ZVStartWidget::centredPosition(const QSize& desktop, const QSize& window)
{
    // For example, a 1920 x 1080 desktop and a 1000 x 424 window give (460, 328); a window larger
    // than the desktop gets a negative corner.
    return QPoint((desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2);
}

#include "moc_ZVStartWidget.cpp"
