/*
 * Checks that ZVGlobalClass::GetDpiTransfer scales pixel sizes by the screen's logical DPI
 * measured against 96. initTestCase reads the DPI once into m_dpi, and the data function keeps
 * only the table rows for that DPI, so one run covers one DPI.
 */
#include "ZVGlobalClass.h"
#include "zvtest.h"

#include <QScreen>

#include <limits>

// Runs at the DPI that QT_FONT_DPI sets; the table rows for that DPI are checked.
class tst_ZVGlobalClassDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dpiTransfer_data();
    void dpiTransfer();

private:
    int m_dpi = 0;
};

void tst_ZVGlobalClassDpi::initTestCase()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    m_dpi = qRound(screen->logicalDotsPerInch());
    // The rounded value must equal the reported one, so a fractional DPI fails here instead of
    // matching the wrong rows.
    QCOMPARE(screen->logicalDotsPerInch(), qreal(m_dpi));
    // Fails when QT_FONT_DPI is unset, since it then reads as 0.
    QCOMPARE(m_dpi, qEnvironmentVariableIntValue("QT_FONT_DPI"));
}

void tst_ZVGlobalClassDpi::dpiTransfer_data()
{
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("expected");

    struct Row
    {
        int dpi;
        int px;
        int expected;
    };
    const int largest = std::numeric_limits<int>::max();
    const int smallest = std::numeric_limits<int>::min();
    // Worked rows: 25 px at 120 DPI is 31.25 and expects 31. At 144 DPI, 25 and -25 give 37.5 and
    // -37.5 and expect 37 and -37, so the fraction drops toward zero. The int extremes are
    // expected back unchanged, not wrapped.
    const Row rows[] = {
        {96, 80, 80}, {96, 350, 350}, {96, 0, 0}, {96, -25, -25}, {96, largest, largest}, {96, smallest, smallest},
        {120, 25, 31}, {120, -25, -31}, {120, 80, 100}, {120, 0, 0}, {120, 1, 1},
        {144, 80, 120}, {144, 350, 525}, {144, 25, 37}, {144, -25, -37}, {144, 0, 0}, {144, 1, 1},
        {144, largest, largest}, {144, smallest, smallest},
    };
    for (const Row& row : rows) {
        if (row.dpi == m_dpi)
            QTest::addRow("%d px at %d DPI", row.px, row.dpi) << row.px << row.expected;
    }
}

void tst_ZVGlobalClassDpi::dpiTransfer()
{
    QFETCH(int, px);
    QFETCH(int, expected);
    QCOMPARE(ZVGlobalClass::GetDpiTransfer(px), expected);
}

ZV_TEST_MAIN(tst_ZVGlobalClassDpi)
#include "tst_zvglobalclass_dpi.moc"
