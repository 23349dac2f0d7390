#ifndef ZVCAMERACFGNAME_H
#define ZVCAMERACFGNAME_H

#include <QObject>
#include <QString>

// Names of the camera-configuration files, their groups and the capture modes. Each translation
// unit that includes this header holds its own copies, built when its library loads; the
// spellings are those of the stored files and must not be corrected.
static const QString c_cfgCam = QStringLiteral("/CameraCfg.ini");
static const QString c_cfgBB = QStringLiteral("/BBlanceCfg.ini");
static const QString c_cfgUsed = QStringLiteral("HasUsed");
static const QString c_cfgGroup = QStringLiteral("CamGroup");
static const QString c_cfgCurrent = QStringLiteral("CurGroup");
static const QString c_cfgBBGroup = QStringLiteral("BBGroup");
static const QString c_cfgDefault = QStringLiteral("DftGroup");
static const QString c_cfgBDefault = QObject::tr("Default");
static const QString c_modRS = QStringLiteral("ModeResolution");
static const QString c_modFS = QStringLiteral("ModeFileSave");
static const QString c_modTL = QStringLiteral("ModeTimeLapse");
static const QString c_modVR = QStringLiteral("ModeVideoRecodrd");
static const QString c_modStitch = QStringLiteral("ModeStitch");
static const QString c_modEDF = QStringLiteral("ModeEDF");
static const QString c_modShift = QStringLiteral("ModeShift");
static const QString c_modDark = QStringLiteral("ModeDrakField");
static const QString c_modBBlance = QStringLiteral("ModeBBlance");
static const QString c_modTemp = QStringLiteral("ModeTemperature");

#endif // ZVCAMERACFGNAME_H
