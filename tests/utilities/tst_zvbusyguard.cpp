#include "ZVBusyGuard.h"
#include "zvtest.h"

#include <QApplication>
#include <QCursor>
#include <QStringList>

// The busy state of long work: the cursor and the status texts, nested guards, and guards for
// work too short to show.
class tst_ZVBusyGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsCursorAndText();
    void nestedGuardsGiveTheOuterTextBack();
    void shortWorkShowsNothing();
    void withoutStatusSeam();

private:
    static Qt::CursorShape cursorNow()
    {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    }

    QStringList m_shown;
};

void tst_ZVBusyGuard::init()
{
    m_shown.clear();
    ZVBusyGuard::s_fnShowStatus = [this](const QString& text) { m_shown.append(text); };
    QVERIFY(!QApplication::overrideCursor());
}

void tst_ZVBusyGuard::cleanup()
{
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!ZVBusyGuard::IsBusy());
}

void tst_ZVBusyGuard::showsCursorAndText()
{
    {
        const ZVBusyGuard busy(QStringLiteral("Opening scan.png..."));
        QCOMPARE(cursorNow(), Qt::WaitCursor);
        QVERIFY(ZVBusyGuard::IsBusy());
        QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Opening scan.png..."));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Opening scan.png...")});
    }
    QCOMPARE(m_shown, (QStringList{QStringLiteral("Opening scan.png..."), QString()}));
}

void tst_ZVBusyGuard::nestedGuardsGiveTheOuterTextBack()
{
    {
        const ZVBusyGuard outer(QStringLiteral("Opening scan.png..."));
        {
            const ZVBusyGuard inner(QStringLiteral("Turning..."));
            QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Turning..."));
        }
        QCOMPARE(cursorNow(), Qt::WaitCursor);
        QCOMPARE(ZVBusyGuard::CurrentText(), QStringLiteral("Opening scan.png..."));
    }
    QCOMPARE(m_shown, (QStringList{QStringLiteral("Opening scan.png..."), QStringLiteral("Turning..."),
                                   QStringLiteral("Opening scan.png..."), QString()}));
}

void tst_ZVBusyGuard::shortWorkShowsNothing()
{
    {
        const ZVBusyGuard busy(QStringLiteral("Turning..."), false);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!ZVBusyGuard::IsBusy());
    }
    QVERIFY(m_shown.isEmpty());
}

void tst_ZVBusyGuard::withoutStatusSeam()
{
    ZVBusyGuard::s_fnShowStatus = nullptr;
    const ZVBusyGuard busy(QStringLiteral("Turning..."));
    QCOMPARE(cursorNow(), Qt::WaitCursor);
}

ZV_TEST_MAIN(tst_ZVBusyGuard)

#include "tst_zvbusyguard.moc"
