/*
 * Shared helpers of the measurement panels: default export names, file-name checks, right-aligned
 * text fields, positive-number parsing and the set-up of the calibration fields. The save, open,
 * menu and colour dialogs are reached through static function pointers (seams) that start at the
 * functions below. Any of them can be replaced, and ResetSeams puts back these same starting
 * functions.
 */
#include "ZVPanelCommon.h"

#include "ZVAtomicFile.h"
#include "ZVGlobalClass.h"
#include "ZVMessageBox.h"
#include "ZVSaveDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace
{
// Plain functions with the seam signatures, so that a seam pointer can hold them; each one
// forwards its arguments to the Qt call unchanged.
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

ZVPanelCommon::SaveFileSeam ZVPanelCommon::s_getSaveFileName = ZVSaveDialog::GetSaveFileName;
ZVPanelCommon::OpenFileSeam ZVPanelCommon::s_getOpenFileName = qtOpenFileName;
ZVPanelCommon::MenuSeam ZVPanelCommon::s_execMenu = qtExecMenu;
ZVPanelCommon::ColorSeam ZVPanelCommon::s_getColor = qtGetColor;

QString ZVPanelCommon::DefaultExportName(const QString& stem)
{
    // Falls back to the home folder when the platform reports no desktop folder.
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    const QString folder = desktops.isEmpty() ? QDir::homePath() : desktops.first();
    // The stem is followed directly by a 14-digit local timestamp with no separator, so "Report"
    // gives "<desktop>/Report" plus 14 digits and no suffix.
    return folder + QLatin1Char('/') + stem + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

bool ZVPanelCommon::IsValidFileName(const QString& name)
{
    // Accepts only a bare name: empty, ".", ".." or any forward or back slash is refused, so the
    // name cannot point outside its folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString ZVPanelCommon::FixedWidthField(const QString& text, int width)
{
    QString field;
    field.reserve(qMax(width, text.size()));
    AppendFixedWidthField(field, text, width);
    return field;
}

void ZVPanelCommon::AppendFixedWidthField(QString& out, const QString& text, int width)
{
    // Right-aligns by padding on the left; text longer than the width is kept whole, never cut.
    // For example, "12" at width 5 gives "   12", and "123456" at width 4 stays "123456".
    const int blanks = qMax(0, width - text.size());
    const int at = out.size();
    out.resize(at + blanks + text.size());
    QChar* field = out.data() + at;
    std::fill_n(field, blanks, QLatin1Char(' '));
    std::copy_n(text.constData(), text.size(), field + blanks);
}

QString ZVPanelCommon::FilterSuffix(const QString& filter)
{
    return ZVSaveDialog::FilterSuffix(filter);
}

void ZVPanelCommon::ReportWriteFailure(QWidget* parent, const QString& path, const QString& reason)
{
    ZVMessageBox::about(parent, QCoreApplication::translate("ZVPanelCommon", "Warning"),
                        ZVAtomicFile::FailureText(QCoreApplication::translate("ZVPanelCommon", "Can't open file for writting!"),
                                                  path, reason));
}

double ZVPanelCommon::ReadPositiveNumber(const QString& text)
{
    // Group separators are refused so that "1.234" under a comma locale is not read as 1234: the
    // panels write their numbers in the C locale.
    QLocale user;
    user.setNumberOptions(user.numberOptions() | QLocale::RejectGroupSeparator);
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // The user locale is tried first, then the C locale. For example, "2,5" reads as 2.5 under a
    // comma locale. Unreadable, infinite, zero or negative input returns 0.
    double value = user.toDouble(text, &ok);
    if (!ok)
        value = c.toDouble(text, &ok);
    return ok && std::isfinite(value) && value > 0.0 ? value : 0.0;
}

QDoubleValidator* ZVPanelCommon::SetUpCalibrationFields(QWidget* owner, QComboBox* units, QLineEdit* name,
                                                        QLineEdit* length, QLineEdit* pixels)
{
    // The unit spellings are those of _tagZVCALIBRATION::strUnit.
    static const char* const kUnits[] = {"nm", "μm", "mm", "inch", "1/10inch", "1/100inch", "mil"};
    const int kFieldWidth = 120; // pixels at 96 DPI
    for (const char* unit : kUnits)
        units->addItem(QString::fromUtf8(unit));
    // A single validator, owned by owner, serves both number fields and is returned so the caller
    // can adjust it.
    auto* validator = new QDoubleValidator(owner);
    length->setValidator(validator);
    pixels->setValidator(validator);
    // The fields keep room for a proposed name and a number at any resolution; the panel gives
    // way around them.
    for (QLineEdit* field : {name, length, pixels})
        field->setMinimumWidth(ZVGlobalClass::GetDpiTransfer(kFieldWidth));
    return validator;
}

void ZVPanelCommon::ResetSeams()
{
    s_getSaveFileName = ZVSaveDialog::GetSaveFileName;
    s_getOpenFileName = qtOpenFileName;
    s_execMenu = qtExecMenu;
    s_getColor = qtGetColor;
}
