#include "ZVPanelCommon.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>

namespace
{
QString qtSaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       QString* selected)
{
    QString chosenFilter = selected ? *selected : QString();
    QString path = QFileDialog::getSaveFileName(parent, caption, start, filter, &chosenFilter);
    if (selected)
        *selected = chosenFilter;
    // Qt's own dialog on Linux leaves a name without suffix as typed.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        const QString suffix = ZVPanelCommon::FilterSuffix(chosenFilter.isEmpty() ? filter : chosenFilter);
        if (!suffix.isEmpty())
            path += QLatin1Char('.') + suffix;
    }
    return path;
}

QString qtOpenFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       QString* selected)
{
    return QFileDialog::getOpenFileName(parent, caption, start, filter, selected);
}

QAction* qtExecMenu(QMenu* menu, const QPoint& globalPos)
{
    return menu->exec(globalPos);
}

QColor qtGetColor(const QColor& initial, QWidget* parent, const QString& title, QColorDialog::ColorDialogOptions options)
{
    return QColorDialog::getColor(initial, parent, title, options);
}
} // namespace

ZVPanelCommon::SaveFileSeam ZVPanelCommon::s_getSaveFileName = qtSaveFileName;
ZVPanelCommon::OpenFileSeam ZVPanelCommon::s_getOpenFileName = qtOpenFileName;
ZVPanelCommon::MenuSeam ZVPanelCommon::s_execMenu = qtExecMenu;
ZVPanelCommon::ColorSeam ZVPanelCommon::s_getColor = qtGetColor;

QString ZVPanelCommon::DefaultExportName(const QString& stem)
{
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    const QString folder = desktops.isEmpty() ? QDir::homePath() : desktops.first();
    return folder + QLatin1Char('/') + stem + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

bool ZVPanelCommon::IsValidFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString ZVPanelCommon::FixedWidthField(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString ZVPanelCommon::FilterSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

void ZVPanelCommon::ResetSeams()
{
    s_getSaveFileName = qtSaveFileName;
    s_getOpenFileName = qtOpenFileName;
    s_execMenu = qtExecMenu;
    s_getColor = qtGetColor;
}
