/*
 * Drives the running host through ZVHostFixture to put two opened images into compare mode, checks
 * that the strip's actions and the main window's actions follow the mode, and saves the pair
 * joined into one file. initTestCase replaces ZVHostCentralWidget's save-file hook with a lambda
 * that counts calls and returns m_savePath, keeping the original in m_qtSaveDialog.
 * saveCompareAsksBeforeReplacing puts the original back for one trigger and then reinstalls the
 * lambda. cleanup ends any running compare, closes all images and clears the recorded messages, so
 * each test starts with no views. The expected pixels are built with joined from the files read
 * back from disk and compared with tolerance 0.
 */
#include "ZVHostCentralWidget.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <opencv2/imgcodecs.hpp>

namespace
{
// @p left and @p right side by side, top-aligned on black.
cv::Mat joined(const cv::Mat& left, const cv::Mat& right)
{
    // The height is the taller of the two and the width is their sum; for example, 640x480 on the
    // left and 320x600 on the right give 960 wide by 600 high, with rows 480 to 599 under the left
    // image black. The pixel type is taken from left.
    cv::Mat out(std::max(left.rows, right.rows), left.cols + right.cols, left.type(), cv::Scalar::all(0));
    // Both images start at row 0, and the right one starts at column left.cols.
    left.copyTo(out(cv::Rect(0, 0, left.cols, left.rows)));
    right.copyTo(out(cv::Rect(left.cols, 0, right.cols, right.rows)));
    return out;
}

QAction* stripAction(const QString& text)
{
    // Looks up the thumbnail strip's context-menu entry by its visible text and returns nullptr
    // when no entry matches.
    for (QAction* action : ZVGetThumbnailList()->GetMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
} // namespace

// Comparing two opened images side by side and saving them joined into one file.
class tst_ZVHostCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void compareTwoViewsAndSave();
    void compareFromTheStripMenu();
    void saveCompareSaysWhenNothingWasWritten_data();
    void saveCompareSaysWhenNothingWasWritten();
    void saveCompareAsksBeforeReplacing();

private:
    // Opens the hdr frames 01 and 02 and compares them (02 left); returns false on failure.
    bool startCompare();

    // Owns the host window under test; it is started in initTestCase and stopped in
    // cleanupTestCase.
    ZVHostFixture m_host;
    // The hook found at start, put back only while the real dialog is exercised.
    ZVHostCentralWidget::SaveFileDialog m_qtSaveDialog;
    // What the replacement save dialog answers; each test sets it before triggering a save.
    QString m_savePath;
    // Counts how many times the replacement dialog was asked.
    int m_iSaveDialogs = 0;
};

void tst_ZVHostCompare::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    // Waits until every sample file is open, as counted by ZVHostSample::FileNames.
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
    m_qtSaveDialog = ZVHostCentralWidget::s_fnGetSaveFileName;
    // The lambda ignores the parent, caption, folder and filter, so a save goes straight to
    // m_savePath without a modal dialog.
    ZVHostCentralWidget::s_fnGetSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&) {
        ++m_iSaveDialogs;
        return m_savePath;
    };
}

void tst_ZVHostCompare::cleanup()
{
    // Compare is a toggle, so it is triggered only while it is on; triggering it otherwise would
    // start it.
    if (ZVImgIsComparing())
        m_host.trigger(QStringLiteral("actionCompare"));
    ZVGetThumbnailList()->closeAllImage();
    ZVHostFixture::clearMessages();
}

void tst_ZVHostCompare::cleanupTestCase()
{
    m_host.stop();
}

void tst_ZVHostCompare::compareTwoViewsAndSave()
{
    QString why;
    const QString left = m_host.samplePath(QStringLiteral("stitch_tile_02.png"));
    const QString right = m_host.samplePath(QStringLiteral("edf_focus_05.png"));
    QVERIFY2(m_host.openView(QStringLiteral("edf_focus_05.png"), &why), qPrintable(why));
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_02.png"), &why), qPrintable(why));
    // Save Compare stays disabled until a compare is running.
    QVERIFY(!m_host.window()->GetAction(QStringLiteral("actionSaveCompare"))->isEnabled());

    // Compare starts with the view in front on the left; a click on the other image's tile
    // puts it on the right.
    QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
    QVERIFY(ZVImgIsComparing());
    QVERIFY(stripAction(QStringLiteral("Compare"))->isChecked());
    QVERIFY(m_host.window()->GetAction(QStringLiteral("actionCompare"))->isChecked());
    // Clicking the other image's tile fills the right side of the compare.
    QVERIFY(m_host.clickStripTile(right));
    ZVImgCompareFrame* compare = ZVImgGetImageStack()->GetCompareFrame();
    QVERIFY(compare);
    QCOMPARE(ZVImgGetImageStack()->currentWidget(), static_cast<QWidget*>(compare));
    const QList<ZVImgDrawFrame*> sides = compare->GetImgFrameList();
    QCOMPARE(sides.size(), 2);
    QCOMPARE(sides.at(0), m_host.frameOf(left));
    QCOMPARE(sides.at(1), m_host.frameOf(right));
    QVERIFY(compare->isVisible() && sides.at(0)->isVisible() && sides.at(1)->isVisible());

    // The joined image: the left image, then the right one.
    QAction* save = m_host.window()->GetAction(QStringLiteral("actionSaveCompare"));
    QVERIFY(save->isEnabled());
    m_savePath = QDir(m_host.scratch(QStringLiteral("compare"))).filePath(QStringLiteral("pair.png"));
    // Removed first, so the readback cannot pass on a file left by an earlier run.
    QFile::remove(m_savePath);
    save->trigger();
    // Exactly one call shows that the save asked the hook for its path.
    QCOMPARE(m_iSaveDialogs, 1);
    // Tolerance 0: the saved file must equal the joined pixels exactly.
    ZV_COMPARE_MAT(ZVHostFixture::readImage(m_savePath), joined(ZVHostFixture::readImage(left), ZVHostFixture::readImage(right)), 0);

    // Ending the compare brings both views back.
    QVERIFY(m_host.trigger(QStringLiteral("actionCompare")));
    QVERIFY(!ZVImgIsComparing());
    QVERIFY(!stripAction(QStringLiteral("Compare"))->isChecked());
    QVERIFY(!save->isEnabled());
    QCOMPARE(m_host.window()->GetImageFrames().size(), 2);
    // After the compare ends, the front view is the one that was on the left.
    QCOMPARE(m_host.window()->GetCurrentFrame(), m_host.frameOf(left));
    ZV_COMPARE_MAT(m_host.activePixels(), ZVHostFixture::readImage(left), 0);
}

void tst_ZVHostCompare::compareFromTheStripMenu()
{
    QString why;
    const QString first = m_host.samplePath(QStringLiteral("hdr_frame_01.png"));
    const QString second = m_host.samplePath(QStringLiteral("hdr_frame_02.png"));
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_01.png"), &why), qPrintable(why));
    QVERIFY2(m_host.openView(QStringLiteral("hdr_frame_02.png"), &why), qPrintable(why));

    // The strip's own entries reach the host's central widget: Compare, a second image, Save
    // Compare; the close-compare button of the views ends it.
    stripAction(QStringLiteral("Compare"))->trigger();
    QVERIFY(ZVImgIsComparing());
    QVERIFY(m_host.window()->GetAction(QStringLiteral("actionCompare"))->isChecked());
    QVERIFY(m_host.clickStripTile(first));
    // A .tif suffix is used so the joined save is checked in a second format.
    m_savePath = QDir(m_host.scratch(QStringLiteral("compare"))).filePath(QStringLiteral("frames.tif"));
    QFile::remove(m_savePath);
    stripAction(QStringLiteral("Save Compare"))->trigger();
    // second is on the left here because it was opened last and so was in front when Compare
    // began.
    ZV_COMPARE_MAT(ZVHostFixture::readImage(m_savePath), joined(ZVHostFixture::readImage(second), ZVHostFixture::readImage(first)), 0);

    ZV_FIND_CHILD(close, QPushButton, ZVImgGetImageStack(), "pushButtonCloseCompare");
    QVERIFY(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!ZVImgIsComparing());
    QVERIFY(!stripAction(QStringLiteral("Compare"))->isChecked());
    QVERIFY(!m_host.window()->GetAction(QStringLiteral("actionCompare"))->isChecked());
    QCOMPARE(m_host.window()->GetImageFrames().size(), 2);
}

bool tst_ZVHostCompare::startCompare()
{
    QString why;
    for (const char* name : {"hdr_frame_01.png", "hdr_frame_02.png"}) {
        if (!m_host.openView(QLatin1String(name), &why))
            return false;
    }
    stripAction(QStringLiteral("Compare"))->trigger();
    // Succeeds only if the tile click worked and compare mode is on, leaving 02 on the left and 01
    // on the right.
    return m_host.clickStripTile(m_host.samplePath(QStringLiteral("hdr_frame_01.png"))) && ZVImgIsComparing();
}

void tst_ZVHostCompare::saveCompareSaysWhenNothingWasWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("reason");
    // written says whether the save should leave a readable image; reason is the text expected
    // inside the warning's parentheses.
    QTest::newRow("new file") << "pair.png" << false << true << "";
    QTest::newRow("replacing a file") << "pair.png" << true << true << "";
    // The missing subfolder is not created, so the write fails with the system's error text.
    QTest::newRow("folder missing") << "missing/pair.png" << false << false << "No such file or directory";
    QTest::newRow("no writer for the suffix") << "pair.xyz" << false << false << ".xyz is not a format this program writes";
    // With no writer for the suffix, the file already there must keep its bytes.
    QTest::newRow("no writer, a file there") << "pair.xyz" << true << false << ".xyz is not a format this program writes";
}

void tst_ZVHostCompare::saveCompareSaysWhenNothingWasWritten()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(bool, written);
    QFETCH(QString, reason);
    QVERIFY(startCompare());
    const QString folder = m_host.scratch(QStringLiteral("compare-check"));
    m_savePath = QDir(folder).filePath(name);
    // Removed first, so only the existing column decides whether a file is there.
    QFile::remove(m_savePath);
    if (existing) {
        QFile file(m_savePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an older file");
    }
    // For a failed row the warning names the full path and the reason, for example
    // "…/compare-check/missing/pair.png (No such file or directory)".
    QVERIFY(m_host.trigger(QStringLiteral("actionSaveCompare")));
    // A save that wrote nothing names the file and why, and leaves a file there as it was.
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About),
             written ? QStringList()
                     : QStringList{QStringLiteral("Warning / Save image failed.\n%1 (%2)").arg(m_savePath, reason)});
    // A written row must read back as a non-empty image; a failed row over an existing file must
    // leave its bytes unchanged.
    if (written)
        QVERIFY(!ZVHostFixture::readImage(m_savePath).empty());
    else if (existing)
        QCOMPARE(ZVTest::fileBytes(m_savePath), QByteArray("an older file"));
}

void tst_ZVHostCompare::saveCompareAsksBeforeReplacing()
{
    QVERIFY(startCompare());
    const QString folder = m_host.scratch(QStringLiteral("compare-replace"));
    QFile old(QDir(folder).filePath(QStringLiteral("pair.png")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    // The real dialog: "pair" typed without suffix is "pair.png", and the dialog asks about it
    // before anything is written; "No", then the dialog is cancelled.
    ZVHostCentralWidget::s_fnGetSaveFileName = m_qtSaveDialog;
    QString question;
    // A handler is queued for the next modal window, and the file dialog's handler queues one more
    // for the replace question that accept is expected to raise.
    ZVTest::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QDir(folder).filePath(QStringLiteral("pair")));
        ZVTest::onNextModal([&](QWidget* box) {
            question = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            // Rejecting answers No, so nothing is replaced.
            QMetaObject::invokeMethod(box, "reject");
        });
        // accept raises the replace question; because it is refused the dialog stays open, and
        // reject then cancels it.
        QMetaObject::invokeMethod(dialog, "accept");
        QMetaObject::invokeMethod(dialog, "reject");
    });
    const bool triggered = m_host.trigger(QStringLiteral("actionSaveCompare"));
    // Reinstalled before any check below, so a failing check cannot leave the real dialog hooked
    // for later tests.
    ZVHostCentralWidget::s_fnGetSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&) {
        ++m_iSaveDialogs;
        return m_savePath;
    };
    QVERIFY(triggered);
    // Zero pending handlers shows that both modals appeared and were handled.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    QVERIFY2(question.startsWith(QStringLiteral("pair.png already exists")), qPrintable(question));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("an older file"));
    // A cancelled save shows no warning.
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList());
}

ZV_TEST_MAIN(tst_ZVHostCompare)
#include "tst_zvhost_compare.moc"
