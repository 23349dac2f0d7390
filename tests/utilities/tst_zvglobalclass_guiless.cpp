/*
 * Checks that GetDpiTransfer leaves pixel sizes unchanged without a GUI application: once before
 * any application object exists, then under a plain QCoreApplication.
 */
#include "ZVGlobalClass.h"
#include "zvtest.h"

#include <QCoreApplication>

// Runs without a GUI application, as a command-line tool linking the library would.
class tst_ZVGlobalClassGuiless : public QObject
{
    Q_OBJECT

private slots:
    void dpiTransfer_data();
    void dpiTransfer();
};

void tst_ZVGlobalClassGuiless::dpiTransfer_data()
{
    QTest::addColumn<int>("px");

    QTest::addRow("80") << 80;
    QTest::addRow("zero") << 0;
    QTest::addRow("negative") << -25;
}

void tst_ZVGlobalClassGuiless::dpiTransfer()
{
    QFETCH(int, px);
    QCOMPARE(ZVGlobalClass::GetDpiTransfer(px), px);
}

int main(int argc, char** argv)
{
    // Called before any application object exists; a changed value ends the run with exit code 1
    // before QtTest starts.
    const int withoutApplication = ZVGlobalClass::GetDpiTransfer(80);
    if (withoutApplication != 80)
        return 1;
    // Only a QCoreApplication, so the data rows below run with no screen at all.
    QCoreApplication app(argc, argv);
    ZVTest::init("tst_ZVGlobalClassGuiless");
    tst_ZVGlobalClassGuiless tc;
    return ZVTest::exec(&tc, argc, argv);
}

#include "tst_zvglobalclass_guiless.moc"
