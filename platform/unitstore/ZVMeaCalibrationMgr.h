#ifndef ZVMEACALIBRATIONMGR_H
#define ZVMEACALIBRATIONMGR_H

#include "unitstore_export.h"
#include "ZVMeaRecords.h"

#include <QList>
#include <QString>

// The process-wide list of calibrations. Entry 0 is a fixed 1 : 1 pixel calibration ("Pixel",
// unit "px") that no edit, delete or load replaces. Every entry has a unique name, a unit and a
// length and pixel count above 0; its length per pixel is length / pixels. Every change is
// saved at once (atomically) to the default list in the configuration folder, which
// LoadCalibrationList() reads. Safe as a static object: the constructor touches no Qt path or
// file.
class UNITSTORE_EXPORT ZVMeaCalibrationMgr
{
public:
    // Creates the list with its fixed entry 0 only.
    ZVMeaCalibrationMgr();
    // Frees the records.
    ~ZVMeaCalibrationMgr();
    ZVMeaCalibrationMgr(const ZVMeaCalibrationMgr&) = delete;
    ZVMeaCalibrationMgr& operator=(const ZVMeaCalibrationMgr&) = delete;

    // Replaces entries 1.. by the default list; returns false (nothing changed) when unreadable.
    bool LoadCalibrationList();
    // Replaces entries 1.. by those of the ini file @p file; returns false (nothing changed, the
    // applied calibration kept) for a missing, unreadable, non-ini or oversized file.
    bool LoadCalibrationList(const QString& file);
    // Writes the list to the ini file @p file atomically; returns false (old file kept) on failure.
    bool SaveCalibrationList(const QString& file);
    // Writes the list as above; sets *@p reason (the system's words) when it cannot.
    bool SaveCalibrationList(const QString& file, QString* reason);
    // Appends @p calibration (the list takes it over); returns false and frees it when refused.
    bool AddCalibration(_tagZVCALIBRATION* calibration);
    // Replaces entry @p row (1 or more) by @p calibration; returns false out of range.
    bool EditCalibration(int row, _tagZVCALIBRATION& calibration);
    // Removes entry @p row (1 or more); returns false for row 0 or out of range.
    bool DeleteCalibration(int row);
    // Returns whether an entry is named exactly @p name.
    bool IsCalibrationNameExist(const QString& name);
    // Makes @p calibration the applied one (ZVMeaGraphItem::s_tCalibration) and saves it; no event.
    bool SetCalibration(_tagZVCALIBRATION calibration);
    // Returns the path of the default list.
    static QString DefaultListPath();
    // Returns whether @p calibration may join the list: a name, a unit, a length and pixels above
    // 0 and finite.
    static bool IsCalibrationValid(const _tagZVCALIBRATION& calibration);

    static constexpr int kMaxEntries = 10000;       // entries after entry 0 that a list holds
    static constexpr qint64 kMaxFileSize = 1 << 20; // bytes of the largest list file read
    static int s_iSaveCount;                        // saves of a list file, for tests

    QList<_tagZVCALIBRATION*> m_lstCalibration; // heap records, entry 0 first

private:
    bool saveDefault();
    void replaceEntries(QList<_tagZVCALIBRATION*>& entries);
};

#endif // ZVMEACALIBRATIONMGR_H
