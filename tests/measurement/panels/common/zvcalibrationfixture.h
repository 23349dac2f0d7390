#ifndef ZVCALIBRATIONFIXTURE_H
#define ZVCALIBRATIONFIXTURE_H

#include "ZVMeaPluginsMgr.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

// The calibration list and the form fields shared by the calibration panels' tests.
namespace CalibrationTest
{
// Returns the names of the process-wide calibration list, entry 0 first.
inline QStringList names()
{
    QStringList all;
    for (const _tagZVCALIBRATION* c : qAsConst(ZVMeaPluginsMgr::calibrationMgr.m_lstCalibration))
        all.append(c->strName);
    return all;
}

// Returns entry @p row of the calibration list.
inline const _tagZVCALIBRATION& entry(int row)
{
    return *ZVMeaPluginsMgr::calibrationMgr.m_lstCalibration.at(row);
}

// Leaves entry 0 alone in the calibration list.
inline void clear()
{
    ZVMeaCalibrationMgr& mgr = ZVMeaPluginsMgr::calibrationMgr;
    while (mgr.m_lstCalibration.size() > 1)
        mgr.DeleteCalibration(mgr.m_lstCalibration.size() - 1);
}

// Appends a calibration to the list; returns whether the list took it.
inline bool add(const QString& name, const QString& unit = QStringLiteral("mm"), double length = 1.0,
                double pixels = 4.0, const QString& imageSize = QString())
{
    auto* c = new _tagZVCALIBRATION;
    c->strName = name;
    c->strUnit = unit;
    c->dLength = length;
    c->dPixels = pixels;
    c->strImageSize = imageSize;
    return ZVMeaPluginsMgr::calibrationMgr.AddCalibration(c);
}

// Returns the first difference of @p panel's calibration fields from the form both panels
// share (labels, Draw button, units, one validator of the panel on Length and Pixels), or an
// empty string.
inline QString checkFields(QWidget* panel)
{
    const QList<QPair<const char*, const char*>> labels{{"label_4", "Name :"}, {"label_3", "Pixels :"}, {"label", "Length :"}};
    for (const auto& label : labels) {
        auto* widget = panel->findChild<QLabel*>(QLatin1String(label.first));
        if (!widget || widget->text() != QLatin1String(label.second)
            || (widget->alignment() & (Qt::AlignRight | Qt::AlignVCenter)) != (Qt::AlignRight | Qt::AlignVCenter))
            return QStringLiteral("label %1").arg(QLatin1String(label.first));
    }
    auto* draw = panel->findChild<QPushButton*>(QStringLiteral("pushButtonCalibration"));
    if (!draw || draw->text() != QLatin1String("Draw") || draw->toolTip() != QLatin1String("Calibration")
        || !draw->isCheckable() || draw->isChecked())
        return QStringLiteral("pushButtonCalibration");
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("lineEditName"));
    auto* length = panel->findChild<QLineEdit*>(QStringLiteral("lineEditLength"));
    auto* pixels = panel->findChild<QLineEdit*>(QStringLiteral("lineEditPixels"));
    if (!name || !length || !pixels)
        return QStringLiteral("a line edit is missing");
    if (!qobject_cast<const QDoubleValidator*>(length->validator()) || length->validator() != pixels->validator()
        || length->validator()->parent() != panel || name->validator())
        return QStringLiteral("validator");
    auto* units = panel->findChild<QComboBox*>(QStringLiteral("comboBoxUnit"));
    if (!units)
        return QStringLiteral("comboBoxUnit is missing");
    QStringList texts;
    for (int i = 0; i < units->count(); ++i)
        texts.append(units->itemText(i));
    const QStringList expected{"nm", "μm", "mm", "inch", "1/10inch", "1/100inch", "mil"};
    if (texts != expected || units->currentIndex() != 0)
        return QStringLiteral("units: %1").arg(texts.join(QLatin1Char(',')));
    return QString();
}

// Adds the columns "code" and "enabled" and one row for each measurement code, enabled and not.
inline void addCodeRows()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("enabled");
    for (int code = 0; code <= 15; ++code) {
        QTest::addRow("code %d", code) << code << true;
        QTest::addRow("code %d, disabled", code) << code << false;
    }
}

// A payload of the right kind for every measurement code: an item for 0 and 3, a pixel count
// for 1, a Draw button for 5, a tool name for 6, null for the others.
class Payloads
{
public:
    explicit Payloads(ZVMeaGraphItem* item)
        : m_pItem(item)
    {
        m_tButton.setToolTip(QStringLiteral("Calibration"));
    }
    void* at(int code)
    {
        switch (code) {
        case ZVMEA_NOTIFY_GRAPHICS_PICKED:
        case ZVMEA_NOTIFY_CALIBRATION_LINE:
            return m_pItem;
        case ZVMEA_NOTIFY_CALIBRATION_PIXELS:
            return &m_dPixels;
        case ZVMEA_NOTIFY_TOOL_BUTTON:
            return &m_tButton;
        case ZVMEA_NOTIFY_ACTIVATE_TOOL:
            return &m_strTool;
        default:
            return nullptr;
        }
    }

    double m_dPixels = 512.25;

private:
    ZVMeaGraphItem* m_pItem;
    QPushButton m_tButton;
    QString m_strTool = QStringLiteral("Line");
};
}

#endif // ZVCALIBRATIONFIXTURE_H
