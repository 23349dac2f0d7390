/*
 * Exercises the calibration list manager: its fixed first "Pixel" entry, the checks on adding,
 * editing and deleting records, exact name lookup, saving and loading of INI-style tables, and
 * setting the applied calibration held class-wide on ZVMeaGraphItem. init runs before every test
 * function and data row. It deletes the default list file and resets the graph item's applied
 * calibration and observer list, so no row sees state left by another. Records are built on the
 * heap by record and handed to AddCalibration, which keeps them if accepted and frees them if
 * refused. Most checks load a second manager from the default list to show that each change was
 * written through.
 */
#include "ZVMeaCalibrationMgr.h"

#include "ZVMeaGraphItem.h"
#include "zvtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace
{

// Built before the application object, as the measurement manager's class-wide list is.
ZVMeaCalibrationMgr s_staticManager;

// Observer that appends every notification code it receives, in order, and ignores the payload
// pointer; apply registers one to show that SetCalibration sends no notification.
struct CalibrationRecorder : ZVObserver
{
    QList<int> codes;
    void UpdateObserver(int code, void*) override { codes.append(code); }
};

// The caller owns the returned record: the tests pass it to AddCalibration or hold it in a
// QScopedPointer. size defaults to a null QString, which matches the image size of the fixed Pixel
// entry.
_tagZVCALIBRATION* record(const QString& name, const QString& unit, double length, double pixels,
                          const QString& size = QString())
{
    auto* c = new _tagZVCALIBRATION;
    c->strName = name;
    c->strUnit = unit;
    c->dLength = length;
    c->dPixels = pixels;
    c->dLengthPerPixel = 123.0; // recomputed by the manager
    c->strImageSize = size;
    return c;
}

// Names in list order, entry 0 included, so comparing against a list that starts with "Pixel"
// checks both the order and that the fixed entry is still there.
QStringList names(const ZVMeaCalibrationMgr& mgr)
{
    QStringList list;
    for (const _tagZVCALIBRATION* c : mgr.m_lstCalibration)
        list << c->strName;
    return list;
}

// Returns an empty array when the file cannot be opened, for example when it is missing or is a
// folder. A before and after comparison therefore also counts "absent both times" as unchanged.
QByteArray readCalibrationFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opens and every byte is written. Truncate means a shorter table fully
// replaces an older, longer one.
bool writeCalibrationFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes one numbered entry as "n\Key=value" lines, with the keys in the order Length, Name,
// Pixels, Unit. A null argument leaves its key out, while an empty non-null one still writes the
// key with no value. For example, entry(2, "", "mm", "1", "2") writes 2\Length=1, 2\Name=,
// 2\Pixels=2 and 2\Unit=mm.
QByteArray entry(int i, const QByteArray& name, const QByteArray& unit, const QByteArray& length, const QByteArray& pixels)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray text;
    // isNull, not isEmpty: a "" literal becomes a non-null QByteArray and still writes the key,
    // which is how skippedEntries gets an entry with an empty name.
    if (!length.isNull())
        text += n + "\\Length=" + length + "\n";
    if (!name.isNull())
        text += n + "\\Name=" + name + "\n";
    if (!pixels.isNull())
        text += n + "\\Pixels=" + pixels + "\n";
    if (!unit.isNull())
        text += n + "\\Unit=" + unit + "\n";
    return text;
}

} // namespace

class tst_ZVMeaCalibrationMgr : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fixedFirstEntry();
    void add_data();
    void add();
    void edit_data();
    void edit();
    void remove_data();
    void remove();
    void nameExists();
    void roundTrip();
    void badFiles_data();
    void badFiles();
    void skippedEntries();
    void atMostTenThousand();
    void failedSave_data();
    void failedSave();
    void defaultListFollowsChanges();
    void apply_data();
    void apply();

private:
    // One temporary folder shared by every test function and row, removed with the test object.
    // Paths such as bad.ini are reused from row to row.
    QTemporaryDir m_dir;
};

void tst_ZVMeaCalibrationMgr::init()
{
    // With no default list, LoadCalibrationList() without a path fails until some change saves
    // one; defaultListFollowsChanges relies on this.
    QFile::remove(ZVMeaCalibrationMgr::DefaultListPath());
    // A default-constructed applied calibration gives badFiles and apply a known starting value.
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    // apply registers a stack-allocated recorder that is gone once its row ends, so the list must
    // be emptied before the next row runs.
    ZVMeaGraphItem::s_lstObserver.clear();
}

// Both the static-lifetime manager and a local one start with exactly one entry, Pixel/px at 1
// length per 1 pixel with no image size.
void tst_ZVMeaCalibrationMgr::fixedFirstEntry()
{
    const ZVMeaCalibrationMgr local;
    // The cast gives both initializer elements the same pointer type so the braced list can be
    // deduced.
    for (const ZVMeaCalibrationMgr* mgr : {static_cast<const ZVMeaCalibrationMgr*>(&s_staticManager), &local}) {
        QCOMPARE(mgr->m_lstCalibration.size(), 1);
        const _tagZVCALIBRATION& pixel = *mgr->m_lstCalibration.first();
        QCOMPARE(pixel.strName, QStringLiteral("Pixel"));
        QCOMPARE(pixel.strUnit, QStringLiteral("px"));
        QCOMPARE(pixel.dLength, 1.0);
        QCOMPARE(pixel.dPixels, 1.0);
        QCOMPARE(pixel.dLengthPerPixel, 1.0);
        QCOMPARE(pixel.strImageSize, QString());
    }
    // init removed the default list, so constructing the two managers must not have created it.
    QVERIFY(!QFile::exists(ZVMeaCalibrationMgr::DefaultListPath()));
}

void tst_ZVMeaCalibrationMgr::add_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<bool>("added");

    // The NaN and infinity rows require the values to be finite as well as above 0. NaN fails
    // every comparison, and infinity is above 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("valid") << "40x" << "μm" << 0.5 << 250.0 << true;
    // Names are compared case-sensitively, so "pixel" is accepted while "Pixel", the fixed entry's
    // name, is refused.
    QTest::newRow("name of entry 0 in another case") << "pixel" << "mm" << 1.0 << 2.0 << true;
    QTest::newRow("name of entry 0") << "Pixel" << "mm" << 1.0 << 2.0 << false;
    // add() adds "10x" first, so this row checks duplicates among user entries, not just against
    // entry 0.
    QTest::newRow("name already there") << "10x" << "mm" << 1.0 << 2.0 << false;
    QTest::newRow("empty name") << "" << "mm" << 1.0 << 2.0 << false;
    QTest::newRow("empty unit") << "A" << "" << 1.0 << 2.0 << false;
    QTest::newRow("length 0") << "A" << "mm" << 0.0 << 2.0 << false;
    QTest::newRow("negative pixels") << "A" << "mm" << 1.0 << -2.0 << false;
    QTest::newRow("length not a number") << "A" << "mm" << nan << 2.0 << false;
    QTest::newRow("infinite pixels") << "A" << "mm" << 1.0 << inf << false;
}

void tst_ZVMeaCalibrationMgr::add()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(double, length);
    QFETCH(double, pixels);
    QFETCH(bool, added);

    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("10x"), QStringLiteral("mm"), 1.0, 100.0)));
    // Snapshot taken after the first successful add, so a refused add must leave the default list
    // byte for byte the same.
    const QByteArray before = readCalibrationFile(ZVMeaCalibrationMgr::DefaultListPath());
    // A refused record is freed by the manager (the sanitizer run checks it).
    QCOMPARE(mgr.AddCalibration(record(name, unit, length, pixels)), added);
    // Pixel plus 10x is 2. An accepted record makes 3.
    QCOMPARE(mgr.m_lstCalibration.size(), added ? 3 : 2);
    if (added) {
        // For the "valid" row, 0.5 / 250 = 0.002 replaces the 123 preset by record. The exact
        // comparison holds because both sides are the same double division.
        QCOMPARE(mgr.m_lstCalibration.last()->dLengthPerPixel, length / pixels);
        // A fresh manager reading the default list sees the same names only if the accepted add
        // was saved.
        ZVMeaCalibrationMgr reloaded;
        QVERIFY(reloaded.LoadCalibrationList());
        QCOMPARE(names(reloaded), names(mgr));
    } else {
        QCOMPARE(readCalibrationFile(ZVMeaCalibrationMgr::DefaultListPath()), before);
    }
    // A null pointer is refused like any invalid record.
    QVERIFY(!mgr.AddCalibration(nullptr));
}

void tst_ZVMeaCalibrationMgr::edit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("edited");

    QTest::newRow("row 1") << 1 << "A2" << 2.0 << true;
    // Keeping row 1's own name "A" is allowed, so the duplicate check must leave out the row being
    // edited.
    QTest::newRow("keeps its own name") << 1 << "A" << 3.0 << true;
    QTest::newRow("name of another row") << 1 << "B" << 2.0 << false;
    // Row 2 holds "B"; "Pixel" is refused on any row because entry 0 owns it.
    QTest::newRow("name of entry 0") << 2 << "Pixel" << 2.0 << false;
    // Row 0 is the fixed Pixel entry and cannot be edited.
    QTest::newRow("row 0") << 0 << "Z" << 2.0 << false;
    QTest::newRow("row -1") << -1 << "Z" << 2.0 << false;
    // With Pixel, A and B in the list, only rows 1 and 2 are editable.
    QTest::newRow("row past the end") << 3 << "Z" << 2.0 << false;
    QTest::newRow("length 0") << 1 << "A" << 0.0 << false;
}

void tst_ZVMeaCalibrationMgr::edit()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(double, length);
    QFETCH(bool, edited);

    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("A"), QStringLiteral("mm"), 1.0, 10.0)));
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("B"), QStringLiteral("mm"), 1.0, 20.0)));
    const QStringList before = names(mgr);
    // EditCalibration takes the record by reference, so the test keeps ownership and frees it on
    // scope exit.
    QScopedPointer<_tagZVCALIBRATION> changed(record(name, QStringLiteral("nm"), length, 4.0, QStringLiteral("10x10")));
    QCOMPARE(mgr.EditCalibration(row, *changed), edited);
    // An edit never adds or removes entries, whether or not it succeeds.
    QCOMPARE(mgr.m_lstCalibration.size(), 3);
    if (!edited) {
        QCOMPARE(names(mgr), before);
        // A refused edit leaves row 1's values unchanged, not just the names.
        QCOMPARE(mgr.m_lstCalibration.at(1)->dLength, 1.0);
        return;
    }
    const _tagZVCALIBRATION& c = *mgr.m_lstCalibration.at(row);
    QCOMPARE(c.strName, name);
    QCOMPARE(c.strUnit, QStringLiteral("nm"));
    // For the "row 1" row, 2.0 / 4.0 = 0.5, computed from the edited length and pixels.
    QCOMPARE(c.dLengthPerPixel, length / 4.0);
    QCOMPARE(c.strImageSize, QStringLiteral("10x10"));
    // Reloading from the default list shows that the edit was saved.
    ZVMeaCalibrationMgr reloaded;
    QVERIFY(reloaded.LoadCalibrationList());
    QCOMPARE(reloaded.m_lstCalibration.at(row)->strName, name);
}

void tst_ZVMeaCalibrationMgr::remove_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("row 1") << 1 << QStringList{"Pixel", "B"};
    QTest::newRow("last row") << 2 << QStringList{"Pixel", "A"};
    // Row 0 is the fixed Pixel entry and is never deleted.
    QTest::newRow("row 0") << 0 << QStringList{"Pixel", "A", "B"};
    QTest::newRow("row -1") << -1 << QStringList{"Pixel", "A", "B"};
    QTest::newRow("row past the end") << 3 << QStringList{"Pixel", "A", "B"};
}

void tst_ZVMeaCalibrationMgr::remove()
{
    QFETCH(int, row);
    QFETCH(QStringList, left);

    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("A"), QStringLiteral("mm"), 1.0, 10.0)));
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("B"), QStringLiteral("mm"), 1.0, 20.0)));
    // The expected result comes from the leftover names: two names left means a row was deleted
    // and true is expected, three means the call was refused.
    QCOMPARE(mgr.DeleteCalibration(row), left.size() == 2);
    QCOMPARE(names(mgr), left);
    // A refused delete must still leave the default list matching, since the two adds already
    // saved it.
    ZVMeaCalibrationMgr reloaded;
    QVERIFY(reloaded.LoadCalibrationList());
    QCOMPARE(names(reloaded), left);
}

void tst_ZVMeaCalibrationMgr::nameExists()
{
    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("Objective 10x"), QStringLiteral("mm"), 1.0, 10.0)));
    QVERIFY(mgr.IsCalibrationNameExist(QStringLiteral("Objective 10x")));
    QVERIFY(mgr.IsCalibrationNameExist(QStringLiteral("Pixel")));
    // Matching is exact: a different case or a trailing space is not found, and neither is a null
    // name, while entry 0's name is.
    QVERIFY(!mgr.IsCalibrationNameExist(QStringLiteral("objective 10x")));
    QVERIFY(!mgr.IsCalibrationNameExist(QStringLiteral("Objective 10x ")));
    QVERIFY(!mgr.IsCalibrationNameExist(QString()));
}

void tst_ZVMeaCalibrationMgr::roundTrip()
{
    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("40x μ"), QStringLiteral("μm"), 100.0, 512.25, QStringLiteral("2592x1944"))));
    // 1/3 has no exact decimal form, so the equality check after reloading requires the save to
    // write enough digits to restore the same double.
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("Ruler"), QStringLiteral("1/100inch"), 1.0 / 3.0, 7.0)));
    const QString path = m_dir.filePath(QStringLiteral("table.ini"));
    // The class-wide counter must rise by exactly one for each SaveCalibrationList call.
    const int saves = ZVMeaCalibrationMgr::s_iSaveCount;
    QVERIFY(mgr.SaveCalibrationList(path));
    QCOMPARE(ZVMeaCalibrationMgr::s_iSaveCount, saves + 1);
    // The unit is stored as readable text in the file, not in an escaped form.
    QVERIFY(readCalibrationFile(path).contains("Unit=μm"));

    ZVMeaCalibrationMgr loaded;
    QVERIFY(loaded.LoadCalibrationList(path));
    QCOMPARE(loaded.m_lstCalibration.size(), 3);
    // Starts at 1 because entry 0 is the fixed Pixel entry, which is checked in fixedFirstEntry.
    for (int i = 1; i < 3; ++i) {
        const _tagZVCALIBRATION& a = *mgr.m_lstCalibration.at(i);
        const _tagZVCALIBRATION& b = *loaded.m_lstCalibration.at(i);
        QCOMPARE(b.strName, a.strName);
        QCOMPARE(b.strUnit, a.strUnit);
        QCOMPARE(b.dLength, a.dLength);
        QCOMPARE(b.dPixels, a.dPixels);
        QCOMPARE(b.dLengthPerPixel, a.dLengthPerPixel);
        QCOMPARE(b.strImageSize, a.strImageSize);
    }
}

void tst_ZVMeaCalibrationMgr::badFiles_data()
{
    // kind chooses how badFiles prepares the path: "file" writes content, "folder" makes a
    // directory there, "empty path" passes an empty string, and "missing" deletes the path.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");

    // A valid one-entry table; cutting it at "size" makes the truncated rows.
    const QByteArray good = "[Calibration]\n" + entry(1, "New", "mm", "1", "2") + "size=1\n";
    QTest::newRow("missing") << QByteArray() << "missing";
    QTest::newRow("a folder") << QByteArray() << "folder";
    QTest::newRow("empty path") << QByteArray() << "empty path";
    QTest::newRow("empty file") << QByteArray("") << "file";
    // The length 16 is passed explicitly so the bytes after the embedded zeros are kept.
    QTest::newRow("not ini") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "file";
    QTest::newRow("plain text") << QByteArray("one calibration per line\n") << "file";
    // A well-formed INI file, but without the Calibration section.
    QTest::newRow("another ini") << QByteArray("[General]\nsize=1\n") << "file";
    // The cut ends just before "size", so the entry is present but the count line is missing.
    QTest::newRow("cut before the count") << good.left(good.indexOf("size")) << "file";
    // Adding 3 keeps "siz", leaving a partial key with no value.
    QTest::newRow("cut in the count") << good.left(good.indexOf("size") + 3) << "file";
    QTest::newRow("count not a number") << QByteArray("[Calibration]\nsize=many\n") << "file";
    QTest::newRow("broken section header") << QByteArray("[Calibration\n" + entry(1, "New", "mm", "1", "2") + "size=1\n") << "file";
    // The padding lines are ";" comments, so the file would still be a valid table apart from its
    // size. It can only be refused for passing kMaxFileSize.
    QByteArray huge = good;
    while (huge.size() <= ZVMeaCalibrationMgr::kMaxFileSize)
        huge += "; padding padding padding padding padding padding padding padding\n";
    QTest::newRow("over 1 MiB") << huge << "file";
}

// A file that cannot be a calibration table changes nothing: not the list, not the applied
// calibration, not the default list.
void tst_ZVMeaCalibrationMgr::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);

    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("Keep"), QStringLiteral("mm"), 1.0, 4.0)));
    // Copies the last entry, Keep, into the class-wide applied calibration.
    ZVMeaGraphItem::s_tCalibration = *mgr.m_lstCalibration.last();
    // The default list already holds Keep, because the add saved it.
    const QByteArray defaultList = readCalibrationFile(ZVMeaCalibrationMgr::DefaultListPath());
    QString path = m_dir.filePath(QStringLiteral("bad.ini"));
    if (kind == QLatin1String("file"))
        QVERIFY(writeCalibrationFile(path, content));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("bad.ini")));
    else if (kind == QLatin1String("empty path"))
        path.clear();
    else
        QFile::remove(path);

    QVERIFY(!mgr.LoadCalibrationList(path));
    QCOMPARE(names(mgr), (QStringList{"Pixel", "Keep"}));
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Keep"));
    QCOMPARE(readCalibrationFile(ZVMeaCalibrationMgr::DefaultListPath()), defaultList);
    // A directory left at bad.ini would make the next "file" row's write fail, since m_dir is
    // shared.
    if (kind == QLatin1String("folder"))
        QDir(path).removeRecursively();
}

// Entries cut short, without a name or unit, named twice or with values not above 0 are
// skipped; the length per pixel is computed, not read.
void tst_ZVMeaCalibrationMgr::skippedEntries()
{
    QByteArray text = "[Calibration]\n";
    // The stored LengthPerPixel of 99 is ignored: 100 / 400 gives the 0.25 checked below. The unit
    // bytes must come back as μm.
    text += entry(1, "Good", "\xce\xbcm", "100", "400") + "1\\LengthPerPixel=99\n";
    text += entry(2, "", "mm", "1", "2");
    // A second "Good" is a duplicate name and is skipped; the first one stays.
    text += entry(3, "Good", "mm", "1", "2");
    // Pixel is reserved for entry 0 and is skipped.
    text += entry(4, "Pixel", "mm", "1", "2");
    text += entry(5, "Zero", "mm", "0", "2");
    text += entry(6, "Negative", "mm", "1", "-2");
    text += entry(7, "Word", "mm", "ten", "2");
    text += entry(8, "NoUnit", QByteArray(), "1", "2");
    // The entry has no Pixels key, so it counts as cut short.
    text += entry(9, "CutShort", "mm", "1", QByteArray());
    // The only later entry kept: 3 / 2 = 1.5.
    text += entry(10, "Second", "mm", "3", "2");
    // The count is 11 but only entries 1 to 10 exist; the missing 11th is skipped like any
    // incomplete entry.
    text += "size=11\n";
    const QString path = m_dir.filePath(QStringLiteral("mixed.ini"));
    QVERIFY(writeCalibrationFile(path, text));

    ZVMeaCalibrationMgr mgr;
    // A successful load replaces every entry after Pixel, so Replaced must be gone afterwards.
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("Replaced"), QStringLiteral("mm"), 1.0, 4.0)));
    QVERIFY(mgr.LoadCalibrationList(path));
    QCOMPARE(names(mgr), (QStringList{"Pixel", "Good", "Second"}));
    QCOMPARE(mgr.m_lstCalibration.at(1)->strUnit, QStringLiteral("μm"));
    QCOMPARE(mgr.m_lstCalibration.at(1)->dLengthPerPixel, 0.25);
    QCOMPARE(mgr.m_lstCalibration.at(2)->dLengthPerPixel, 1.5);
}

void tst_ZVMeaCalibrationMgr::atMostTenThousand()
{
    // Five entries past the cap, so some must be dropped.
    const int count = ZVMeaCalibrationMgr::kMaxEntries + 5;
    QByteArray text = "[Calibration]\n";
    for (int i = 1; i <= count; ++i)
        text += entry(i, "c" + QByteArray::number(i), "mm", "1", "2");
    text += "size=" + QByteArray::number(count) + "\n";
    // The file stays within kMaxFileSize, so only the entry cap can cut the list.
    QVERIFY(text.size() <= ZVMeaCalibrationMgr::kMaxFileSize);
    const QString path = m_dir.filePath(QStringLiteral("many.ini"));
    QVERIFY(writeCalibrationFile(path, text));

    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.LoadCalibrationList(path));
    // The first kMaxEntries entries are kept in file order and the extra five are dropped, so c1
    // to c<kMaxEntries> remain.
    QCOMPARE(mgr.m_lstCalibration.size(), 1 + ZVMeaCalibrationMgr::kMaxEntries);
    QCOMPARE(mgr.m_lstCalibration.last()->strName, QStringLiteral("c%1").arg(ZVMeaCalibrationMgr::kMaxEntries));
    // A list already at the cap refuses further adds.
    QVERIFY(!mgr.AddCalibration(record(QStringLiteral("one more"), QStringLiteral("mm"), 1.0, 2.0)));

    // A count far above the file's entries reads only what is there.
    QVERIFY(writeCalibrationFile(path, "[Calibration]\n" + entry(1, "Only", "mm", "1", "2") + "size=2000000000\n"));
    QVERIFY(mgr.LoadCalibrationList(path));
    // The full list loaded earlier is replaced entirely by the single entry.
    QCOMPARE(names(mgr), (QStringList{"Pixel", "Only"}));
}

void tst_ZVMeaCalibrationMgr::failedSave_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("empty path") << "";
    QTest::newRow("a folder") << "folder";
    // Relative to m_dir; this path puts a file under a regular file, where no directory can exist.
    QTest::newRow("below a file") << "existing.ini/table.ini";
    QTest::newRow("missing folder") << "no/such/folder/table.ini";
}

// A save that cannot be made returns false and leaves what is at the target whole.
void tst_ZVMeaCalibrationMgr::failedSave()
{
    QFETCH(QString, target);

    // A valid file and a folder with content are set up so the test can show that a failed save
    // leaves both untouched.
    const QString existing = m_dir.filePath(QStringLiteral("existing.ini"));
    QVERIFY(writeCalibrationFile(existing, "[Calibration]\nsize=0\n"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    QVERIFY(writeCalibrationFile(m_dir.filePath(QStringLiteral("folder/inside.txt")), "kept"));
    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("A"), QStringLiteral("mm"), 1.0, 2.0)));
    // An empty target is passed as an empty path, because m_dir.filePath("") would instead name
    // the temporary folder itself.
    QVERIFY(!mgr.SaveCalibrationList(target.isEmpty() ? QString() : m_dir.filePath(target)));
    QCOMPARE(readCalibrationFile(existing), QByteArray("[Calibration]\nsize=0\n"));
    QCOMPARE(readCalibrationFile(m_dir.filePath(QStringLiteral("folder/inside.txt"))), QByteArray("kept"));

    // Over an existing file a save replaces it whole.
    QVERIFY(mgr.SaveCalibrationList(existing));
    ZVMeaCalibrationMgr reloaded;
    QVERIFY(reloaded.LoadCalibrationList(existing));
    // Only Pixel and A are present, so the file was fully rewritten, not merged with its old
    // content.
    QCOMPARE(names(reloaded), (QStringList{"Pixel", "A"}));
}

// Every change reaches the default list, which a new manager loads; loading another file
// replaces the default list too.
void tst_ZVMeaCalibrationMgr::defaultListFollowsChanges()
{
    ZVMeaCalibrationMgr fresh;
    // init deleted the default list, so a load without a path fails at first.
    QVERIFY(!fresh.LoadCalibrationList());

    ZVMeaCalibrationMgr mgr;
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("A"), QStringLiteral("mm"), 1.0, 2.0)));
    const QString other = m_dir.filePath(QStringLiteral("other.ini"));
    // The explicit save writes only Pixel and A to other.ini.
    QVERIFY(mgr.SaveCalibrationList(other));
    QVERIFY(mgr.AddCalibration(record(QStringLiteral("B"), QStringLiteral("mm"), 1.0, 2.0)));
    // B's add reached the default list even though the last explicit save went to another file.
    QVERIFY(fresh.LoadCalibrationList());
    QCOMPARE(names(fresh), (QStringList{"Pixel", "A", "B"}));

    // Loading other.ini replaces the list in memory and, as the next manager shows, the default
    // list too.
    QVERIFY(mgr.LoadCalibrationList(other));
    QCOMPARE(names(mgr), (QStringList{"Pixel", "A"}));
    ZVMeaCalibrationMgr later;
    QVERIFY(later.LoadCalibrationList());
    QCOMPARE(names(later), (QStringList{"Pixel", "A"}));
}

void tst_ZVMeaCalibrationMgr::apply_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("applied");
    // With 250 pixels fixed in apply, 0.5 / 250 = 0.002 is the expected length per pixel.
    QTest::newRow("valid") << "40x" << 0.5 << true;
    QTest::newRow("length 0") << "40x" << 0.0 << false;
    QTest::newRow("negative length") << "40x" << -0.5 << false;
    QTest::newRow("empty name") << "" << 0.5 << false;
}

// The manager's own apply sets and saves the applied calibration and sends nothing.
void tst_ZVMeaCalibrationMgr::apply()
{
    QFETCH(QString, name);
    QFETCH(double, length);
    QFETCH(bool, applied);

    CalibrationRecorder recorder;
    // The recorder lives on the stack; init clears the observer list before the next row.
    ZVMeaGraphItem::AddObserver(&recorder);
    // Marks the previous value, so a refused apply can be shown to leave it unchanged.
    ZVMeaGraphItem::s_tCalibration.strName = QStringLiteral("Before");
    ZVMeaCalibrationMgr mgr;
    QScopedPointer<_tagZVCALIBRATION> c(record(name, QStringLiteral("μm"), length, 250.0, QStringLiteral("800x600")));
    // Saves are counted on the graph item class, not on the manager.
    const int saves = ZVMeaGraphItem::s_iSaveCount;
    QCOMPARE(mgr.SetCalibration(*c), applied);
    QVERIFY(recorder.codes.isEmpty());
    QCOMPARE(ZVMeaGraphItem::s_iSaveCount, saves + (applied ? 1 : 0));
    // Applying a calibration does not add it to the manager's list.
    QCOMPARE(mgr.m_lstCalibration.size(), 1);
    if (!applied) {
        QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, QStringLiteral("Before"));
        return;
    }
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, name);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strUnit, QStringLiteral("μm"));
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLengthPerPixel, 0.002);
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strImageSize, QStringLiteral("800x600"));
    // After clearing the in-memory value, InitStaticProperty must restore the name, which shows
    // that SetCalibration saved it where InitStaticProperty reads from.
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVMeaGraphItem::InitStaticProperty();
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.strName, name);
}

ZV_TEST_MAIN(tst_ZVMeaCalibrationMgr)
#include "tst_zvmeacalibrationmgr.moc"
