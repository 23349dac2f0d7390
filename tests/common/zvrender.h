#ifndef ZVRENDER_H
#define ZVRENDER_H

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace ZVTest
{
// Grabs @p widget and saves it as "<stem>-<dpi>dpi.png" in the test's temporary folder, for a
// person to look at; returns the picture (null when it could not be saved).
inline QImage saveGrab(QWidget* widget, const QString& stem)
{
    const QImage picture = widget->grab().toImage();
    const QString file = QStringLiteral("%1-%2dpi.png").arg(stem).arg(widget->logicalDpiY());
    return picture.save(QDir::temp().filePath(file)) ? picture : QImage();
}

// Returns the object name of the first visible, named child of @p widget that is not wholly
// inside it (cut off when drawn), or an empty string when there is none.
inline QString childCutOff(QWidget* widget)
{
    for (QWidget* w : widget->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (!widget->rect().contains(QRect(w->mapTo(widget, QPoint(0, 0)), w->size())))
            return w->objectName();
    }
    return QString();
}
} // namespace ZVTest

#endif // ZVRENDER_H
