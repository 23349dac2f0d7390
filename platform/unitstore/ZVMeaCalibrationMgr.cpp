#include "ZVMeaCalibrationMgr.h"

#include "ZVMeaGraphItem.h"
#include "ZVMeaSettings.h"

#include <QFileInfo>
#include <QSettings>

#include <cmath>

namespace
{
const char* const kArray = "Calibration";

_tagZVCALIBRATION* pixelEntry()
{
    auto* entry = new _tagZVCALIBRATION;
    entry->strName = QStringLiteral("Pixel");
    entry->strUnit = QStringLiteral("px");
    entry->dLength = 1.0;
    entry->dPixels = 1.0;
    entry->dLengthPerPixel = 1.0;
    return entry;
}

// Returns a copy of @p c whose length per pixel is its length over its pixels.
_tagZVCALIBRATION normalized(const _tagZVCALIBRATION& c)
{
    _tagZVCALIBRATION copy = c;
    copy.dLengthPerPixel = c.dLength / c.dPixels;
    return copy;
}
} // namespace

int ZVMeaCalibrationMgr::s_iSaveCount = 0;

ZVMeaCalibrationMgr::ZVMeaCalibrationMgr()
{
    m_lstCalibration.append(pixelEntry());
}

ZVMeaCalibrationMgr::~ZVMeaCalibrationMgr()
{
    qDeleteAll(m_lstCalibration);
}

bool ZVMeaCalibrationMgr::IsCalibrationValid(const _tagZVCALIBRATION& c)
{
    return !c.strName.isEmpty() && !c.strUnit.isEmpty() && std::isfinite(c.dLength) && std::isfinite(c.dPixels)
        && c.dLength > 0.0 && c.dPixels > 0.0 && std::isfinite(c.dLength / c.dPixels) && c.dLength / c.dPixels > 0.0;
}

QString ZVMeaCalibrationMgr::DefaultListPath()
{
    return ZVMeaSettings::ConfigFilePath(QStringLiteral("Calibration.ini"));
}

bool ZVMeaCalibrationMgr::LoadCalibrationList()
{
    return LoadCalibrationList(DefaultListPath());
}

bool ZVMeaCalibrationMgr::LoadCalibrationList(const QString& file)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || !info.isReadable() || info.size() > kMaxFileSize)
        return false;
    QSettings settings(info.absoluteFilePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (settings.status() != QSettings::NoError)
        return false;
    // Keys are written in order with the count last: a file cut short has no count.
    bool ok = false;
    const int count = settings.value(QLatin1String(kArray) + QStringLiteral("/size")).toString().toInt(&ok);
    if (!ok || count < 0)
        return false;

    QList<_tagZVCALIBRATION*> entries;
    QStringList names{m_lstCalibration.first()->strName};
    settings.beginReadArray(QLatin1String(kArray));
    for (int i = 0; i < std::min(count, kMaxEntries); ++i) {
        settings.setArrayIndex(i);
        _tagZVCALIBRATION c;
        c.strName = settings.value(QStringLiteral("Name")).toString();
        c.strUnit = settings.value(QStringLiteral("Unit")).toString();
        c.dLength = ZVMeaSettings::ReadDouble(settings, QStringLiteral("Length"), -HUGE_VAL, HUGE_VAL, 0.0);
        c.dPixels = ZVMeaSettings::ReadDouble(settings, QStringLiteral("Pixels"), -HUGE_VAL, HUGE_VAL, 0.0);
        c.strImageSize = settings.value(QStringLiteral("ImageSize")).toString();
        if (!IsCalibrationValid(c) || names.contains(c.strName))
            continue;
        names.append(c.strName);
        entries.append(new _tagZVCALIBRATION(normalized(c)));
    }
    settings.endArray();
    replaceEntries(entries);
    if (QFileInfo(DefaultListPath()).absoluteFilePath() != info.absoluteFilePath())
        saveDefault();
    return true;
}

bool ZVMeaCalibrationMgr::SaveCalibrationList(const QString& file)
{
    return SaveCalibrationList(file, nullptr);
}

bool ZVMeaCalibrationMgr::SaveCalibrationList(const QString& file, QString* reason)
{
    ++s_iSaveCount;
    const QList<_tagZVCALIBRATION*> entries = m_lstCalibration.mid(1);
    return ZVMeaSettings::WriteIni(file, [&entries](QSettings& settings) {
        settings.beginWriteArray(QLatin1String(kArray), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const _tagZVCALIBRATION& c = *entries.at(i);
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("Name"), c.strName);
            settings.setValue(QStringLiteral("Unit"), c.strUnit);
            settings.setValue(QStringLiteral("Length"), QString::number(c.dLength, 'g', 17));
            settings.setValue(QStringLiteral("Pixels"), QString::number(c.dPixels, 'g', 17));
            settings.setValue(QStringLiteral("LengthPerPixel"), QString::number(c.dLengthPerPixel, 'g', 17));
            settings.setValue(QStringLiteral("ImageSize"), c.strImageSize);
        }
        settings.endArray();
    }, reason);
}

bool ZVMeaCalibrationMgr::AddCalibration(_tagZVCALIBRATION* calibration)
{
    if (!calibration)
        return false;
    if (!IsCalibrationValid(*calibration) || IsCalibrationNameExist(calibration->strName)
        || m_lstCalibration.size() > kMaxEntries) {
        delete calibration;
        return false;
    }
    calibration->dLengthPerPixel = calibration->dLength / calibration->dPixels;
    m_lstCalibration.append(calibration);
    saveDefault();
    return true;
}

bool ZVMeaCalibrationMgr::EditCalibration(int row, _tagZVCALIBRATION& calibration)
{
    if (row < 1 || row >= m_lstCalibration.size() || !IsCalibrationValid(calibration))
        return false;
    for (int i = 0; i < m_lstCalibration.size(); ++i) {
        if (i != row && m_lstCalibration.at(i)->strName == calibration.strName)
            return false;
    }
    *m_lstCalibration[row] = normalized(calibration);
    saveDefault();
    return true;
}

bool ZVMeaCalibrationMgr::DeleteCalibration(int row)
{
    if (row < 1 || row >= m_lstCalibration.size())
        return false;
    delete m_lstCalibration.takeAt(row);
    saveDefault();
    return true;
}

bool ZVMeaCalibrationMgr::IsCalibrationNameExist(const QString& name)
{
    for (const _tagZVCALIBRATION* c : qAsConst(m_lstCalibration)) {
        if (c->strName == name)
            return true;
    }
    return false;
}

bool ZVMeaCalibrationMgr::SetCalibration(_tagZVCALIBRATION calibration)
{
    if (!IsCalibrationValid(calibration))
        return false;
    ZVMeaGraphItem::s_tCalibration = normalized(calibration);
    ZVMeaGraphItem::SavePrecisionCalibration();
    return true;
}

bool ZVMeaCalibrationMgr::saveDefault()
{
    return SaveCalibrationList(DefaultListPath());
}

void ZVMeaCalibrationMgr::replaceEntries(QList<_tagZVCALIBRATION*>& entries)
{
    while (m_lstCalibration.size() > 1)
        delete m_lstCalibration.takeLast();
    m_lstCalibration.append(entries);
    entries.clear();
}
