#include "ZVMessageBox.h"

#include "ZVFadeNotice_p.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>

#include <cmath>

namespace
{
constexpr double c_longestFadeSeconds = 24.0 * 3600.0;

struct TestState
{
    int mode = -1; // -1: not set, follow the environment
    QList<_tagZVMESSAGE_CALL> log;
    QQueue<int> answers;
};

TestState& testState()
{
    static TestState s_state;
    return s_state;
}

void record(ZVMessageBox::Kind kind, QWidget* parent, const QString& title, const QString& text, double seconds)
{
    _tagZVMESSAGE_CALL call;
    call.kind = kind;
    call.parent = parent;
    call.title = title;
    call.text = text;
    call.seconds = seconds;
    testState().log.append(call);
}

// The texts are the application's own and are shown as written, never as markup.
QMessageBox* makeBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("ZVMessageBox"));
    box->setTextFormat(Qt::PlainText);
    return box;
}

// Asks @p text under @p title with Yes and No, and Cancel where @p cancellable. Returns 1 for yes
// and 0 for no; Escape, a closed box and a parent destroyed meanwhile give -1 where the question
// can be cancelled, 0 otherwise (in test mode the next queued answer, 0 when the queue is empty).
int ask(ZVMessageBox::Kind kind, QWidget* parent, const QString& title, const QString& text, bool cancellable)
{
    if (ZVMessageBox::IsTestMode()) {
        record(kind, parent, title, text, 0.0);
        TestState& state = testState();
        return state.answers.isEmpty() ? 0 : state.answers.dequeue();
    }
    QPointer<QMessageBox> box = makeBox(parent, QMessageBox::Question, title, text);
    QPushButton* yes = box->addButton(QMessageBox::Yes);
    QPushButton* no = box->addButton(QMessageBox::No);
    QPushButton* cancel = cancellable ? box->addButton(QMessageBox::Cancel) : nullptr;
    box->setDefaultButton(yes);
    // Closing the box presses its escape button.
    box->setEscapeButton(cancellable ? cancel : no);
    box->exec();
    // A box whose parent went away while it ran went with it.
    const QAbstractButton* clicked = box ? box->clickedButton() : nullptr;
    const int answer = clicked && clicked == yes ? 1 : clicked && clicked == no ? 0 : cancellable ? -1 : 0;
    delete box;
    return answer;
}
} // namespace

int ZVMessageBox::about(QWidget* parent, const QString& title, const QString& text)
{
    if (IsTestMode()) {
        record(About, parent, title, text, 0.0);
        return 1;
    }
    QPointer<QMessageBox> box = makeBox(parent, QMessageBox::Information, title, text);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
    // A box whose parent went away while it ran went with it.
    const int answer = box && box->clickedButton() == ok ? 1 : 0;
    delete box;
    return answer;
}

int ZVMessageBox::information(QWidget* parent, const QString& title, const QString& text)
{
    return ask(Information, parent, title, text, false);
}

int ZVMessageBox::question(QWidget* parent, const QString& title, const QString& text)
{
    return ask(Question, parent, title, text, true);
}

void ZVMessageBox::fade(QWidget* parent, const QString& text, double seconds)
{
    if (IsTestMode()) {
        record(Fade, parent, QString(), text, seconds);
        return;
    }
    const double clamped = std::isnan(seconds) ? 0.0 : qBound(0.0, seconds, c_longestFadeSeconds);
    ZVFadeNotice::forParent(parent)->showText(text, qint64(std::llround(clamped * 1000.0)));
}

void ZVMessageBox::SetTestMode(bool on)
{
    testState().mode = on ? 1 : 0;
}

bool ZVMessageBox::IsTestMode()
{
    TestState& state = testState();
    if (state.mode < 0)
        state.mode = qEnvironmentVariableIntValue("ZV_TEST_MODE") != 0 ? 1 : 0;
    return state.mode == 1;
}

QList<_tagZVMESSAGE_CALL> ZVMessageBox::GetTestLog()
{
    return testState().log;
}

void ZVMessageBox::ClearTestLog()
{
    testState().log.clear();
}

void ZVMessageBox::QueueTestAnswer(int answer)
{
    testState().answers.enqueue(answer);
}

void ZVMessageBox::ClearTestAnswers()
{
    testState().answers.clear();
}
