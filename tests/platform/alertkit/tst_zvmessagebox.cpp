/*
 * Tests ZVMessageBox in both of its modes. In test mode each call is logged and answered from a
 * queue, with no window shown. Outside it, real QMessageBox dialogs are driven through
 * ZVTest::onNextModal, and fade notices are checked as direct children named ZVFadeNotice that
 * expose text and remainingMs properties. init turns test mode on and clears the log and queue
 * before every test. cleanup requires every queued modal action to have been used, so a real-mode
 * test need not restore the mode itself.
 */
#include "ZVMessageBox.h"

#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

// Registers QList<int> with the meta-type system so QTest data columns can hold it.
Q_DECLARE_METATYPE(QList<int>)

class tst_ZVMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testModeRecordsEveryCall();
    void testModeAnswersFromQueue_data();
    void testModeAnswersFromQueue();
    void realAbout();
    void realInformation_data();
    void realInformation();
    void questionInTestMode();
    void realQuestion_data();
    void realQuestion();
    void realBoxGoesWithItsParent_data();
    void realBoxGoesWithItsParent();
    void fadeReplacesTextAndRestartsTime();
    void fadeLeavesByItself_data();
    void fadeLeavesByItself();
    void fadeKeepsOneNoticePerParent();
    void fadeOverDestroyedParent();
    void fadeOddDurations_data();
    void fadeOddDurations();

private:
    static QWidget* notice(QWidget* parent);
};

// Looks only at direct children, so a widget of that name nested deeper is not counted; returns
// null when there is no notice.
QWidget* tst_ZVMessageBox::notice(QWidget* parent)
{
    return parent->findChild<QWidget*>(QStringLiteral("ZVFadeNotice"), Qt::FindDirectChildrenOnly);
}

void tst_ZVMessageBox::initTestCase()
{
    // The test runner sets ZV_TEST_MODE=1 for every test.
    QVERIFY(ZVMessageBox::IsTestMode());
}

void tst_ZVMessageBox::init()
{
    // Real-mode tests switch test mode off and may queue answers they never use, so each test
    // starts from test mode with an empty log and queue.
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
}

void tst_ZVMessageBox::cleanup()
{
    // A leftover action means a dialog the test waited for never appeared.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    ZVMessageBox::SetTestMode(true);
}

// about, information and fade each add one log entry in call order, and none of them shows a
// window; fade logs no title but its seconds, about logs 0 seconds.
void tst_ZVMessageBox::testModeRecordsEveryCall()
{
    QWidget parent;
    ZVMessageBox::about(&parent, QStringLiteral("Warning"), QStringLiteral("Rename Failed."));
    ZVMessageBox::information(nullptr, QStringLiteral("Warning"), QStringLiteral("Are you sure to delete?"));
    ZVMessageBox::fade(&parent, QStringLiteral("Image Stitching 1/3"), 2.0);

    // No top-level message box or fade notice may exist in test mode.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(w) && w->objectName() != QLatin1String("ZVFadeNotice"));
    QVERIFY(!notice(&parent));
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].kind, int(ZVMessageBox::About));
    QCOMPARE(log[0].parent, &parent);
    QCOMPARE(log[0].title, QStringLiteral("Warning"));
    QCOMPARE(log[0].text, QStringLiteral("Rename Failed."));
    QCOMPARE(log[0].seconds, 0.0);
    QCOMPARE(log[1].kind, int(ZVMessageBox::Information));
    QCOMPARE(log[1].parent, static_cast<QWidget*>(nullptr));
    QCOMPARE(log[1].text, QStringLiteral("Are you sure to delete?"));
    QCOMPARE(log[2].kind, int(ZVMessageBox::Fade));
    QCOMPARE(log[2].parent, &parent);
    QVERIFY(log[2].title.isEmpty());
    QCOMPARE(log[2].text, QStringLiteral("Image Stitching 1/3"));
    QCOMPARE(log[2].seconds, 2.0);

    ZVMessageBox::ClearTestLog();
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
}

// Each row gives the answers queued first and what information() must return on each call. Row
// two: queue {1,0,1} gives 1, 0, 1 and then 0 once the queue is spent. Row three: values other
// than 0 and 1 come back unchanged.
void tst_ZVMessageBox::testModeAnswersFromQueue_data()
{
    QTest::addColumn<QList<int>>("queued");
    QTest::addColumn<QList<int>>("answers");
    QTest::newRow("empty queue answers 0") << QList<int>() << QList<int>{0, 0};
    QTest::newRow("answers in order, then 0") << QList<int>{1, 0, 1} << QList<int>{1, 0, 1, 0};
    QTest::newRow("other numbers pass unchanged") << QList<int>{7, -1} << QList<int>{7, -1, 0};
}

void tst_ZVMessageBox::testModeAnswersFromQueue()
{
    QFETCH(QList<int>, queued);
    QFETCH(QList<int>, answers);
    for (int a : queued)
        ZVMessageBox::QueueTestAnswer(a);
    for (int i = 0; i < answers.size(); ++i) {
        // A message in between takes no answer from the queue.
        QCOMPARE(ZVMessageBox::about(nullptr, QStringLiteral("t"), QStringLiteral("x")), 1);
        QCOMPARE(ZVMessageBox::information(nullptr, QStringLiteral("t"), QString::number(i)), answers[i]);
    }
    // Both calls of each round are logged, so four rounds give eight entries.
    QCOMPARE(ZVMessageBox::GetTestLog().size(), 2 * answers.size());
}

void tst_ZVMessageBox::realAbout()
{
    // In real mode the modal action reads the box and clicks its only button; about must return 1
    // and log nothing.
    ZVMessageBox::SetTestMode(false);
    QWidget parent;
    QString seenTitle, seenText;
    int buttons = 0;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        buttons = box->buttons().size();
        box->buttons().first()->click();
    });
    const int answer = ZVMessageBox::about(&parent, QStringLiteral("Attention"),
                                           QStringLiteral("Sorry, the layer name has been used. <b>"));
    QCOMPARE(answer, 1);
    QCOMPARE(seenTitle, QStringLiteral("Attention"));
    QCOMPARE(seenText, QStringLiteral("Sorry, the layer name has been used. <b>"));
    QCOMPARE(buttons, 1);
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    // The box must be gone once about returns.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ZVMessageBox::realInformation_data()
{
    // Yes gives 1; No, Escape and closing the window all give 0.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes") << "yes" << 1;
    QTest::newRow("no") << "no" << 0;
    QTest::newRow("Escape") << "escape" << 0;
    QTest::newRow("closed") << "close" << 0;
}

void tst_ZVMessageBox::realInformation()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    ZVMessageBox::SetTestMode(false);
    ZVMessageBox::QueueTestAnswer(1); // ignored outside test mode
    ZVTest::onNextModal([how](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // information must offer exactly two buttons, Yes and No.
        QCOMPARE(box->buttons().size(), 2);
        if (how == QLatin1String("yes"))
            box->button(QMessageBox::Yes)->click();
        else if (how == QLatin1String("no"))
            box->button(QMessageBox::No)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    QCOMPARE(ZVMessageBox::information(nullptr, QStringLiteral("Warning"), QStringLiteral("Are you sure to close all image?")),
             expected);
}

void tst_ZVMessageBox::questionInTestMode()
{
    QWidget parent;
    // question takes answers from the queue like information: -1, then 1, then 0 once the queue is
    // empty.
    ZVMessageBox::QueueTestAnswer(-1);
    ZVMessageBox::QueueTestAnswer(1);
    QCOMPARE(ZVMessageBox::question(&parent, QStringLiteral("Warning"), QStringLiteral("Do you want to save the changes?")), -1);
    QCOMPARE(ZVMessageBox::question(nullptr, QStringLiteral("Warning"), QStringLiteral("b")), 1);
    QCOMPARE(ZVMessageBox::question(nullptr, QStringLiteral("Warning"), QStringLiteral("c")), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(w));
    const QList<_tagZVMESSAGE_CALL> log = ZVMessageBox::GetTestLog();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].kind, int(ZVMessageBox::Question));
    QCOMPARE(log[0].parent, &parent);
    QCOMPARE(log[0].title, QStringLiteral("Warning"));
    QCOMPARE(log[0].text, QStringLiteral("Do you want to save the changes?"));
}

void tst_ZVMessageBox::realQuestion_data()
{
    // Yes gives 1 and No 0; Cancel, Escape and closing give -1; Return must pick Yes as the
    // default.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes") << "yes" << 1;
    QTest::newRow("no") << "no" << 0;
    QTest::newRow("cancel") << "cancel" << -1;
    QTest::newRow("Escape") << "escape" << -1;
    QTest::newRow("closed") << "close" << -1;
    QTest::newRow("Return takes yes") << "return" << 1;
}

void tst_ZVMessageBox::realQuestion()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    ZVMessageBox::SetTestMode(false);
    ZVMessageBox::QueueTestAnswer(1); // ignored outside test mode
    QWidget parent;
    QString title, text;
    QList<QMessageBox::StandardButton> buttons;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << box->standardButton(button);
        if (how == QLatin1String("yes"))
            box->button(QMessageBox::Yes)->click();
        else if (how == QLatin1String("no"))
            box->button(QMessageBox::No)->click();
        else if (how == QLatin1String("cancel"))
            box->button(QMessageBox::Cancel)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->close();
    });
    QCOMPARE(ZVMessageBox::question(&parent, QStringLiteral("Warning"), QStringLiteral("Do you want to save the changes? <b>")),
             expected);
    // The action must have run inside the question call.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(title, QStringLiteral("Warning"));
    QCOMPARE(text, QStringLiteral("Do you want to save the changes? <b>"));
    // Sorting by enum value ignores the platform's button order; in QMessageBox's values Yes < No
    // < Cancel.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}));
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ZVMessageBox::realBoxGoesWithItsParent_data()
{
    // question picks question() over information(); the expected answer is the dismissal value of
    // each kind, 0 or -1.
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes/no: no") << false << 0;
    QTest::newRow("yes/no/cancel: cancel") << true << -1;
}

void tst_ZVMessageBox::realBoxGoesWithItsParent()
{
    QFETCH(bool, question);
    QFETCH(int, expected);
    ZVMessageBox::SetTestMode(false);
    auto* parent = new QWidget;
    // The modal action deletes the box's parent, taking the box with it; the call must still
    // return that answer and leave no modal widget behind.
    ZVTest::onNextModal([parent](QWidget*) { delete parent; });
    const int answer = question ? ZVMessageBox::question(parent, QStringLiteral("t"), QStringLiteral("x"))
                                : ZVMessageBox::information(parent, QStringLiteral("t"), QStringLiteral("x"));
    QCOMPARE(answer, expected);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ZVMessageBox::fadeReplacesTextAndRestartsTime()
{
    // A second fade on the same parent reuses the notice: the QPointer proves it survived, the
    // text is replaced and the 30 s duration restarts the timer.
    ZVMessageBox::SetTestMode(false);
    QWidget parent;
    parent.resize(400, 300);
    QVERIFY(ZVTest::showAndWait(&parent));
    ZVMessageBox::fade(&parent, QStringLiteral("EDF 1/4"), 0.2);
    QPointer<QWidget> first = notice(&parent);
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->property("text").toString(), QStringLiteral("EDF 1/4"));

    ZVMessageBox::fade(&parent, QStringLiteral("EDF 2/4"), 30.0);
    QCOMPARE(notice(&parent), first.data());
    QCOMPARE(parent.findChildren<QWidget*>(QStringLiteral("ZVFadeNotice")).size(), 1);
    QCOMPARE(first->property("text").toString(), QStringLiteral("EDF 2/4"));
    // Without a restart the 0.2 s of the first fade would leave at most 200 ms, not over 20000.
    QVERIFY(first->property("remainingMs").toInt() > 20000);

    // The box is placed inside its parent once the event loop has turned.
    QTRY_VERIFY(parent.rect().contains(first->geometry()) && first->width() > 0);
    // The notice is embedded in its parent, not a separate window.
    QVERIFY(first->parentWidget() == &parent && !first->isWindow());
}

void tst_ZVMessageBox::fadeLeavesByItself_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("over a parent") << true;
    QTest::newRow("without parent") << false;
}

// With a parent the notice is its child and adds no top-level window; without one it is a
// top-level window of its own.
void tst_ZVMessageBox::fadeLeavesByItself()
{
    QFETCH(bool, withParent);
    ZVMessageBox::SetTestMode(false);
    QWidget parent;
    if (withParent)
        QVERIFY(ZVTest::showAndWait(&parent));
    QWidget* owner = withParent ? &parent : nullptr;
    const int windowsBefore = QApplication::topLevelWidgets().size();
    ZVMessageBox::fade(owner, QStringLiteral("HDR 1/2"), 0.05);
    auto find = [&]() -> QWidget* {
        if (withParent)
            return notice(&parent);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("ZVFadeNotice"))
                return w;
        }
        return nullptr;
    };
    QPointer<QWidget> shown = find();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore + (withParent ? 0 : 1));
    // QTRY_VERIFY turns the event loop until the 50 ms notice is destroyed and the QPointer goes
    // null.
    QTRY_VERIFY(!shown);

    // A later fade brings a new notice.
    ZVMessageBox::fade(owner, QStringLiteral("HDR 2/2"), 0.05);
    QPointer<QWidget> again = find();
    QVERIFY(again);
    QCOMPARE(again->property("text").toString(), QStringLiteral("HDR 2/2"));
    QTRY_VERIFY(!again);
}

// Fifty fades on each of two parents must leave one notice per parent showing the latest text,
// with a single timer inside, so repeated fades pile up neither notices nor timers.
void tst_ZVMessageBox::fadeKeepsOneNoticePerParent()
{
    ZVMessageBox::SetTestMode(false);
    QWidget a, b;
    for (int i = 0; i < 50; ++i) {
        ZVMessageBox::fade(&a, QStringLiteral("Image Stitching %1/50").arg(i + 1), 2.0);
        ZVMessageBox::fade(&b, QStringLiteral("b %1").arg(i), 2.0);
    }
    QCOMPARE(a.findChildren<QWidget*>(QStringLiteral("ZVFadeNotice")).size(), 1);
    QCOMPARE(b.findChildren<QWidget*>(QStringLiteral("ZVFadeNotice")).size(), 1);
    QWidget* na = notice(&a);
    QCOMPARE(na->property("text").toString(), QStringLiteral("Image Stitching 50/50"));
    QCOMPARE(notice(&b)->property("text").toString(), QStringLiteral("b 49"));
    QCOMPARE(na->findChildren<QTimer*>().size(), 1);
}

void tst_ZVMessageBox::fadeOverDestroyedParent()
{
    ZVMessageBox::SetTestMode(false);
    // Destroying the parent must take its notice along; each round checks a fresh parent gets one.
    for (int round = 0; round < 3; ++round) {
        auto parent = std::make_unique<QWidget>();
        ZVMessageBox::fade(parent.get(), QStringLiteral("round %1").arg(round), 5.0);
        QVERIFY(notice(parent.get()));
        parent.reset(); // the notice goes with its parent
    }
    // A new parent, perhaps at the address of an old one, gets a notice of its own.
    QWidget fresh;
    ZVMessageBox::fade(&fresh, QStringLiteral("fresh"), 0.05);
    QVERIFY(notice(&fresh));
    QCOMPARE(notice(&fresh)->property("text").toString(), QStringLiteral("fresh"));
}

void tst_ZVMessageBox::fadeOddDurations_data()
{
    // Zero, negative and NaN durations become 0 ms and the notice leaves at once; infinity and
    // huge values are capped at one day, 86,400,000 ms.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("atMostMs");
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negative") << -3.0 << 0;
    QTest::newRow("not a number") << qQNaN() << 0;
    QTest::newRow("infinite") << qInf() << 24 * 3600 * 1000;
    QTest::newRow("over a day") << 1e12 << 24 * 3600 * 1000;
}

void tst_ZVMessageBox::fadeOddDurations()
{
    QFETCH(double, seconds);
    QFETCH(int, atMostMs);
    ZVMessageBox::SetTestMode(false);
    QWidget parent;
    ZVMessageBox::fade(&parent, QStringLiteral("odd"), seconds);
    QPointer<QWidget> shown = notice(&parent);
    QVERIFY(shown);
    QVERIFY(shown->property("remainingMs").toInt() <= atMostMs);
    // Only notices of 0 ms are awaited; the others would last up to a day.
    if (atMostMs == 0)
        QTRY_VERIFY(!shown);
}

ZV_TEST_MAIN(tst_ZVMessageBox)
#include "tst_zvmessagebox.moc"
