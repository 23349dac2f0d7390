#ifndef ZVMESSAGEBOX_H
#define ZVMESSAGEBOX_H

#include "alertkit_export.h"

#include <QList>
#include <QString>

class QWidget;

// One call of ZVMessageBox as the test mode records it.
struct _tagZVMESSAGE_CALL
{
    int kind = 0;             // a ZVMessageBox::Kind
    QWidget* parent = nullptr; // compared only, never dereferenced by the log
    QString title;            // empty for a fade
    QString text;
    double seconds = 0.0;     // the duration of a fade, 0 otherwise
};

// Message boxes of the application: a message with one button, a yes/no question, a
// yes/no/cancel question and a transient notice. In test mode no window opens: every call is
// recorded and questions take their answers from a queue.
class ALERTKIT_EXPORT ZVMessageBox
{
public:
    enum Kind
    {
        About = 1,
        Information = 2,
        Fade = 3,
        Question = 4
    };

    // Shows @p text under @p title in a modal box with one button (also Escape and closing the
    // box count as pressing it); returns 1, or 0 when @p parent was destroyed meanwhile.
    static int about(QWidget* parent, const QString& title, const QString& text);
    // Asks @p text under @p title in a modal yes/no box; returns 1 for yes, 0 for no, Escape or
    // a closed box (in test mode the next queued answer, 0 when the queue is empty).
    static int information(QWidget* parent, const QString& title, const QString& text);
    // Asks @p text under @p title in a modal box with Yes, No and Cancel; returns 1 for yes, 0 for
    // no, -1 for Cancel, Escape, a closed box or @p parent destroyed meanwhile (in test mode the
    // next queued answer, 0 when the queue is empty).
    static int question(QWidget* parent, const QString& title, const QString& text);
    // Shows @p text over @p parent for @p seconds; a parent has one notice at a time, and a new
    // text replaces the shown one and starts its time again.
    static void fade(QWidget* parent, const QString& text, double seconds);

    // Switches the test mode on or off, overriding the environment variable ZV_TEST_MODE.
    static void SetTestMode(bool on);
    // Returns whether the test mode is on: as last set, else whether ZV_TEST_MODE is a non-zero number.
    static bool IsTestMode();
    // Returns the calls recorded in test mode, oldest first.
    static QList<_tagZVMESSAGE_CALL> GetTestLog();
    // Forgets the recorded calls.
    static void ClearTestLog();
    // Appends @p answer to the queue that questions take their answers from in test mode.
    static void QueueTestAnswer(int answer);
    // Empties the queue of answers.
    static void ClearTestAnswers();
};

#endif // ZVMESSAGEBOX_H
