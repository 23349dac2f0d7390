/*
 * Checks ZVDialog's framed mode. FormDialog lays out a line edit and an OK button in one of three
 * ways: a layout on the dialog, a grid inside a child widget, or a layout with no parent. It then
 * passes the layout to SetFrameLayout. The dialog must then be frameless, show a movable
 * ZVCaptionBar with the title and close button, keep the form's objects where misplacedChild
 * expects them and log no layout warnings. exec checks the result code and rejected signal for
 * each way of closing. init gives each test a fresh MessageLog, and cleanup drops it and requires
 * no pending modal actions.
 */
#include "ZVCaptionBar.h"
#include "ZVDialog.h"

#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace
{
// The three ways a form's layout is set up before SetFrameLayout receives it.
enum Form
{
    LayoutOnDialog,
    DialogGridLayoutWidget,
    DialogLayoutWithoutParent
};

// A dialog built as the system's dialogs are: the form set up on it, then its layout framed.
class FormDialog : public ZVDialog
{
    Q_OBJECT

public:
    FormDialog(Form form, const QString& title, QWidget* parent = nullptr)
        : ZVDialog(parent)
    {
        QLayout* layout = nullptr;
        QWidget* host = this;
        // In the grid form, the widgets live in a fixed-geometry child named gridLayoutWidget,
        // which owns the grid; in the other forms the dialog itself is the host.
        if (form == DialogGridLayoutWidget) {
            host = new QWidget(this);
            host->setObjectName(QStringLiteral("gridLayoutWidget"));
            host->setGeometry(10, 10, 220, 70);
        }
        if (form == LayoutOnDialog) {
            layout = new QVBoxLayout(this);
            layout->setObjectName(QStringLiteral("verticalLayout"));
        } else if (form == DialogGridLayoutWidget) {
            layout = new QGridLayout(host);
            layout->setObjectName(QStringLiteral("gridLayout"));
        } else {
            // This layout has no parent, so nothing installs it before SetFrameLayout does.
            layout = new QVBoxLayout;
            layout->setObjectName(QStringLiteral("verticalLayout"));
        }
        auto* edit = new QLineEdit(host);
        edit->setObjectName(QStringLiteral("lineEdit"));
        auto* ok = new QPushButton(QStringLiteral("OK"), host);
        ok->setObjectName(QStringLiteral("pushButton_2"));
        layout->addWidget(edit);
        layout->addWidget(ok);
        // OK ends the dialog with result 1 through done, not accept.
        connect(ok, &QPushButton::clicked, this, [this]() { done(1); });
        SetFrameLayout(layout, title);
    }
};
} // namespace

// Registers Form with the meta-type system so it can be a data column type.
Q_DECLARE_METATYPE(Form)

class tst_ZVDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setFrameLayout_data();
    void setFrameLayout();
    void exec_data();
    void exec();
    void withoutFrameIsAPlainDialog();

private:
    // Held in a unique_ptr so init and cleanup can create and destroy one log for each test
    // function.
    std::unique_ptr<ZVTest::MessageLog> m_log;
};

void tst_ZVDialog::init()
{
    m_log = std::make_unique<ZVTest::MessageLog>();
}

void tst_ZVDialog::cleanup()
{
    m_log.reset();
    QCOMPARE(ZVTest::pendingModalActions(), 0);
}

void tst_ZVDialog::setFrameLayout_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("layout on the dialog") << LayoutOnDialog << "Rename Layer" << QStringList{"verticalLayout", "lineEdit", "pushButton_2"};
    QTest::newRow("Designer gridLayoutWidget") << DialogGridLayoutWidget << "Rename"
                                               << QStringList{"gridLayoutWidget", "gridLayout", "lineEdit", "pushButton_2"};
    // An empty title still gets a caption bar, as the check on the caption's visibility requires.
    QTest::newRow("layout without parent") << DialogLayoutWithoutParent << "" << QStringList{"verticalLayout", "lineEdit", "pushButton_2"};
}

void tst_ZVDialog::setFrameLayout()
{
    QFETCH(Form, form);
    QFETCH(QString, title);
    QFETCH(QStringList, names);
    FormDialog dialog(form, title);
    QVERIFY(ZVTest::showAndWait(&dialog));
    QVERIFY2(m_log->layoutWarnings().isEmpty(), qPrintable(m_log->layoutWarnings().join(QLatin1Char('\n'))));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowTitle(), title);
    ZVCaptionBar* caption = dialog.findChild<ZVCaptionBar*>();
    QVERIFY(caption);
    QCOMPARE(caption->title(), title);
    // The caption stays for an empty title too: it carries the close button.
    QVERIFY(caption->isVisible());
    QVERIFY(caption->closeButton()->isVisible());
    QVERIFY(caption->isMovable());
    // An empty string means misplacedChild found no object out of place among the named ones.
    QCOMPARE(ZVTest::misplacedChild(&dialog, caption, names), QString());
}

void tst_ZVDialog::exec_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("done(1)") << "done1" << 1;
    QTest::newRow("the form's OK button") << "ok" << 1;
    QTest::newRow("the caption's close button") << "caption" << 0;
    QTest::newRow("Escape") << "escape" << 0;
    QTest::newRow("close()") << "close" << 0;
}

void tst_ZVDialog::exec()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QWidget parent;
    FormDialog dialog(LayoutOnDialog, QStringLiteral("Rename"), &parent);
    QSignalSpy rejected(&dialog, SIGNAL(rejected()));
    QVERIFY(rejected.isValid());
    // A zero-delay timer fires only once exec's event loop is running, when the dialog is the
    // active modal widget.
    QTimer::singleShot(0, &dialog, [&dialog, how]() {
        QVERIFY(QApplication::activeModalWidget() == &dialog);
        if (how == QLatin1String("done1"))
            dialog.done(1);
        else if (how == QLatin1String("ok"))
            dialog.findChild<QPushButton*>(QStringLiteral("pushButton_2"))->click();
        else if (how == QLatin1String("caption"))
            QTest::mouseClick(dialog.findChild<ZVCaptionBar*>()->closeButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    // done(1) and OK give 1. The caption's close button, Escape and close() give 0.
    QCOMPARE(dialog.exec(), result);
    // rejected is emitted once for each close that gives 0 and never for a result of 1.
    QCOMPARE(rejected.count(), result == 0 ? 1 : 0);
    QVERIFY(!dialog.isVisible());
}

void tst_ZVDialog::withoutFrameIsAPlainDialog()
{
    ZVDialog dialog;
    // With a null layout nothing is framed, and the title argument is not applied.
    dialog.SetFrameLayout(nullptr, QStringLiteral("ignored"));
    QVERIFY(!dialog.findChild<ZVCaptionBar*>());
    QVERIFY(!(dialog.windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(dialog.windowTitle().isEmpty());
}

ZV_TEST_MAIN(tst_ZVDialog)
#include "tst_zvdialog.moc"
