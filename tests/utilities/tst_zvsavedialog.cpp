/*
 * Drives ZVSaveDialog::GetSaveFileName through its modal file dialog and its question about
 * replacing a file. Each test queues actions with ZVTest::onNextModal before the call. The actions
 * act on the next modal window: they type a name, switch the filter, accept, answer the question
 * or delete the owner. The test then compares the returned path and filter. pendingModalActions
 * reaching 0 shows that every queued action found its window. Files the dialog might replace are
 * written with "kept" and read back afterwards. FilterSuffix is checked separately on plain
 * strings.
 */
#include "ZVSaveDialog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>

// The save dialog of the libraries, driven as a user does: a name typed without suffix, the
// filter switched, the dialog's question about replacing a file answered.
class tst_ZVSaveDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void suffixBeforeQuestion_data();
    void suffixBeforeQuestion();
    void writtenName_data();
    void writtenName();
    void filterSuffix_data();
    void filterSuffix();
    void parentGoneWhileOpen();
    void parentGoneWhileAsking();

private:
    // Root of the per-row folders, so files made for one row never show up in another.
    QTemporaryDir m_dir;
};

void tst_ZVSaveDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_ZVSaveDialog::suffixBeforeQuestion_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("switchTo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("resultFilter");
    const QString excel = QStringLiteral("Excel(*.xlsx)");
    const QString flow = QStringLiteral("PDF(*.pdf);; Excel(*.xlsx)");
    // Each row gives the filter string, the filter selected on entry (empty for none), the filter
    // to switch to, the typed name, files made beforehand, and the answer to the question (empty
    // when no question is expected). It then gives the expected file name and the filter expected
    // back.
    QTest::newRow("new name takes the suffix") << excel << QString() << QString() << "fresh" << QStringList() << ""
                                               << "fresh.xlsx" << excel;
    QTest::newRow("existing, replaced") << excel << QString() << QString() << "report" << QStringList{"report.xlsx"}
                                        << "yes" << "report.xlsx" << excel;
    QTest::newRow("existing, kept") << excel << QString() << QString() << "report" << QStringList{"report.xlsx"}
                                    << "no" << "" << QString();
    QTest::newRow("suffix typed") << excel << QString() << QString() << "notes.txt" << QStringList() << ""
                                  << "notes.txt" << excel;
    // With Excel chosen after opening on PDF, "flow" becomes flow.xlsx before the existence check.
    // So an existing flow.xlsx raises the question and an existing flow.pdf does not. Answering
    // "no" returns nothing.
    QTest::newRow("switched to Excel, existing xlsx") << flow << "PDF(*.pdf)" << excel << "flow"
                                                      << QStringList{"flow.xlsx"} << "no" << "" << QString();
    QTest::newRow("switched to Excel, only a PDF exists") << flow << "PDF(*.pdf)" << excel << "flow"
                                                          << QStringList{"flow.pdf"} << "" << "flow.xlsx" << excel;
    QTest::newRow("PDF kept, existing pdf") << flow << QString() << QString() << "flow" << QStringList{"flow.pdf"}
                                            << "yes" << "flow.pdf" << "PDF(*.pdf)";
}

void tst_ZVSaveDialog::suffixBeforeQuestion()
{
    QFETCH(QString, filters);
    QFETCH(QString, selected);
    QFETCH(QString, switchTo);
    QFETCH(QString, typed);
    QFETCH(QStringList, existing);
    QFETCH(QString, replace);
    QFETCH(QString, result);
    QFETCH(QString, resultFilter);
    // The XXXXXX of the template becomes random characters, giving each row an empty folder of its
    // own.
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("XXXXXX")));
    for (const QString& name : existing) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }

    QString question;
    // The user's steps all happen inside this action, while GetSaveFileName waits in the modal
    // dialog.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        if (!switchTo.isEmpty()) {
            // As a user switches the filter: from the keyboard, which reports the choice.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            // Bounded by the item count, so a filter text that never appears ends the loop instead
            // of pressing Down forever.
            for (int i = 0; i < types->count() && types->currentText() != switchTo; ++i)
                QTest::keyClick(types, Qt::Key_Down);
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        if (!replace.isEmpty()) {
            // Queued before accept, because the question box is modal too and opens during the
            // accept call.
            ZVTest::onNextModal([&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                QVERIFY(message);
                question = message->text();
                // Only the exact text "yes" clicks Yes; any other non-empty answer clicks No.
                message->button(replace == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        }
        QMetaObject::invokeMethod(dialog, "accept");
        // "No" keeps the dialog open: the user gives up.
        if (dialog->isVisible())
            QMetaObject::invokeMethod(dialog, "reject");
    });
    // Passed by pointer so the chosen filter comes back; rows with an empty 'selected' start from
    // a null filter.
    QString filter = selected;
    const QString path = ZVSaveDialog::GetSaveFileName(nullptr, QStringLiteral("Save"), dir.path(), filters, &filter);
    // A leftover action means an expected dialog or question never appeared.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(path, result.isEmpty() ? QString() : dir.filePath(result));
    // When the user gave up no name came back, and the filter is not compared.
    if (!result.isEmpty())
        QCOMPARE(filter, resultFilter);
    if (!replace.isEmpty()) {
        // The question names the file that the typed name would replace.
        QVERIFY2(question.startsWith(existing.first() + QStringLiteral(" already exists")), qPrintable(question));
    } else {
        QVERIFY(question.isEmpty());
    }
    // The dialog itself writes nothing.
    for (const QString& name : existing) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
}

void tst_ZVSaveDialog::writtenName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("exists");
    // Worked cases with TIFF selected: "scan" gains .tif, while "scan.tif" and "scan.v2" already
    // carry a suffix and stay. "plain." ends in a dot and becomes "plain.tif". In "run.3/scan" the
    // dot belongs to the folder, so the name still gains .tif. Each name is tried with and without
    // its file on disk.
    const QList<QPair<QString, QString>> names{{"scan", "scan.tif"},
                                               {"scan.tif", "scan.tif"},
                                               {"scan.v2", "scan.v2"},
                                               {"plain.", "plain.tif"},
                                               {"run.3/scan", "run.3/scan.tif"}};
    for (const auto& name : names) {
        for (bool exists : {false, true})
            QTest::addRow("%s, %s", qPrintable(name.first), exists ? "file exists" : "new file")
                << name.first << name.second << exists;
    }
}

// The image save's filters with TIFF selected: the name returned is the name written, and the
// question about replacing a file is asked exactly when that name exists.
void tst_ZVSaveDialog::writtenName()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, exists);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("XXXXXX")));
    // The folder the "run.3/scan" rows point into; without it those names would name a missing
    // folder.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("run.3")));
    if (exists) {
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }

    QStringList questions;
    bool backInDialog = false;
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(typed);
        auto answer = [&](QMessageBox::StandardButton button) {
            // button is captured by value because answer's parameter is gone by the time the
            // action runs; questions outlives the dialog and is captured by reference.
            ZVTest::onNextModal([&questions, button](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                QVERIFY(message);
                questions << message->text();
                message->button(button)->click();
            }, 500);
        };
        // "No" goes back to the dialog; accepted again, "Yes" replaces.
        answer(QMessageBox::No);
        QMetaObject::invokeMethod(dialog, "accept");
        // A dialog closed after the first accept means no question was asked, which is expected
        // only for a new name.
        if (!dialog->isVisible())
            return;
        backInDialog = true;
        answer(QMessageBox::Yes);
        QMetaObject::invokeMethod(dialog, "accept");
        // Closes the dialog if it is still open, so that GetSaveFileName returns.
        if (dialog->isVisible())
            QMetaObject::invokeMethod(dialog, "reject");
    });
    QString filter = QStringLiteral("TIFF Files(*.tif *.tiff)");
    const QString path = ZVSaveDialog::GetSaveFileName(
        nullptr, QStringLiteral("Save image"), dir.path(),
        QStringLiteral("BMP Files(*.bmp);; JPEG Files(*.jpg *.jpeg);; TIFF Files(*.tif *.tiff);; PNG Files(*.png)"), &filter);
    // A question that never came leaves its action waiting until it expires.
    QTRY_COMPARE(ZVTest::pendingModalActions(), 0);
    QCOMPARE(path, dir.filePath(written));
    // The user is back in the dialog, after the first "No", exactly in the rows whose file exists.
    QCOMPARE(backInDialog, exists);
    const QString question = QFileInfo(written).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?");
    // The same text twice, once for "No" and once for "Yes". It names only the file, e.g.
    // "scan.tif" for "run.3/scan".
    QCOMPARE(questions, exists ? (QStringList{question, question}) : QStringList());
    if (exists) {
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Even after "Yes" the file's content is unchanged.
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
}

void tst_ZVSaveDialog::filterSuffix_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    // The suffix is the first pattern's extension without "*."; a bare "*" or an empty filter
    // gives an empty suffix.
    QTest::newRow("one pattern") << "Excel(*.xlsx)" << "xlsx";
    QTest::newRow("first of two") << "TIFF Files(*.tif *.tiff)" << "tif";
    QTest::newRow("everything") << "All Files (*)" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_ZVSaveDialog::filterSuffix()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QCOMPARE(ZVSaveDialog::FilterSuffix(filter), suffix);
}

void tst_ZVSaveDialog::parentGoneWhileOpen()
{
    auto* parent = new QWidget;
    QPointer<QFileDialog> seen;
    ZVTest::onNextModal([&](QWidget* modal) {
        // QPointer turns null once the dialog is destroyed, which shows below whether deleting the
        // parent took the dialog with it.
        seen = qobject_cast<QFileDialog*>(modal);
        // The window that owns the dialog closes for good while the dialog is open.
        delete parent;
    });
    QString filter = QStringLiteral("Excel(*.xlsx)");
    const QString path = ZVSaveDialog::GetSaveFileName(parent, QStringLiteral("Save"), m_dir.path(),
                                                       QStringLiteral("Excel(*.xlsx)"), &filter);
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    // A null path, not merely an empty one, and the filter left as it was passed in.
    QVERIFY(path.isNull());
    QCOMPARE(filter, QStringLiteral("Excel(*.xlsx)"));
    QVERIFY(seen.isNull());
}

// The owner goes while the dialog asks whether to replace a file: the question and the dialog go
// with it, once each, and no name comes back.
void tst_ZVSaveDialog::parentGoneWhileAsking()
{
    // The typed "report" becomes report.xlsx under the Excel filter, so accepting raises the
    // question.
    QFile existing(m_dir.filePath(QStringLiteral("report.xlsx")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    auto* parent = new QWidget;
    QPointer<QFileDialog> seen;
    QPointer<QMessageBox> asked;
    ZVTest::onNextModal([&](QWidget* modal) {
        seen = qobject_cast<QFileDialog*>(modal);
        QVERIFY(seen);
        seen->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("report"));
        ZVTest::onNextModal([&](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box);
            QVERIFY(asked);
            delete parent;
        });
        QMetaObject::invokeMethod(seen, "accept");
    });
    QString filter = QStringLiteral("Excel(*.xlsx)");
    const QString path = ZVSaveDialog::GetSaveFileName(parent, QStringLiteral("Save"), m_dir.path(),
                                                       QStringLiteral("Excel(*.xlsx)"), &filter);
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QVERIFY(path.isNull());
    QVERIFY(seen.isNull());
    QVERIFY(asked.isNull());
    // Reopened for reading on the same QFile, which the earlier close() allows.
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("kept"));
}

ZV_TEST_MAIN(tst_ZVSaveDialog)
#include "tst_zvsavedialog.moc"
