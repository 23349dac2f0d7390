#include "ZVFileThumbnail.h"
#include "ZVHostWindow.h"
#include "ZVImageConvert.h"
#include "ZVImgUIMgrEx.h"
#include "ZVLoadFolder.h"
#include "ZVMessageBox.h"
#include "ZVMultiImageProcess.h"
#include "ZVThumbnailScrollArea.h"
#include "zvhostfixture.h"
#include "zvreadprobe.h"
#include "zvtest.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>

#include <opencv2/imgcodecs.hpp>

#include <atomic>

namespace
{
std::atomic_int s_picturesRunning{0};

// The folder loader's picture maker, slowed down so that a loader is found decoding.
QImage slowPicture(const QString& path)
{
    s_picturesRunning.fetch_add(1);
    QThread::msleep(100);
    QImage picture = ZVLoadFolder::MakeImagePicture(path);
    s_picturesRunning.fetch_sub(1);
    return picture;
}

// Writes @p count small frames into @p folder; returns false when one cannot be written.
bool writeFrames(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("frame_%1.png").arg(i, 3, 10, QLatin1Char('0')));
        if (!cv::imwrite(path.toStdString(), ZVTest::texture(48, 64, CV_8UC3, 50 + unsigned(i))))
            return false;
    }
    return true;
}
} // namespace

// Quitting while work runs on other threads: the window closes as zvhost's Quit closes it, with
// an HDR merge decoding its frames and the folder browser loading a folder, and then the process
// ends as the program does once its window has closed.
class tst_ZVHostQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitDuringMergeAndFolderLoad();

private:
    ZVHostFixture m_host;
};

void tst_ZVHostQuit::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
}

void tst_ZVHostQuit::cleanupTestCase()
{
    // The window goes and the process ends right after, as in the program's main().
    m_host.stop();
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVImageConvert::ReadImageFile;
    ZVLoadFolder::s_pfnMakeImagePicture = &ZVLoadFolder::MakeImagePicture;
}

void tst_ZVHostQuit::quitDuringMergeAndFolderLoad()
{
    const int frames = 40;
    const QString series = m_host.scratch(QStringLiteral("series"));
    const QString other = m_host.scratch(QStringLiteral("other"));
    QVERIFY(writeFrames(series, frames));
    QVERIFY(writeFrames(other, 8));
    QString why;
    QVERIFY2(m_host.openFolder(series, frames, &why), qPrintable(why));

    // The merge: every frame selected, each read taking 20 ms.
    QVERIFY(m_host.trigger(QStringLiteral("actionMergeHDR")));
    m_host.grid()->slotSelectAll();
    ZVReadProbe::Reset(20);
    ZVMultiImageProcess::s_pfnReadImageFile = &ZVReadProbe::Read;
    auto* merge = m_host.window()->GetFileThumbnail()->findChild<QPushButton*>(QStringLiteral("pushButtonMerge"));
    QVERIFY(merge && merge->isVisible() && merge->isEnabled());
    QTest::mouseClick(merge, Qt::LeftButton);
    QVERIFY(ZVImgUIMgrEx::GetInstance()->IsMerging());

    // Another folder, whose pictures take 100 ms each.
    ZVLoadFolder::s_pfnMakeImagePicture = &slowPicture;
    m_host.window()->OpenFolder(other);
    QTRY_VERIFY_WITH_TIMEOUT(ZVReadProbe::Running() > 0 && s_picturesRunning.load() > 0, 60000);
    QVERIFY(ZVImgUIMgrEx::GetInstance()->IsMerging());

    QVERIFY(m_host.trigger(QStringLiteral("actionQuit")));

    // The close was accepted only after the merge and the loader had stopped and ended.
    QVERIFY(!m_host.window()->isVisible());
    QCOMPARE(ZVReadProbe::Running(), 0);
    QCOMPARE(s_picturesRunning.load(), 0);
    QVERIFY(!ZVImgUIMgrEx::GetInstance()->IsMerging());
    QVERIFY(m_host.grid()->IsLoadFinished());
    QCOMPARE(m_host.grid()->GetStoppingLoaderCount(), 0);
    QVERIFY(ZVReadProbe::Begun().size() < frames);
    // No result of the stopped merge comes later, and nothing is said about it.
    QCoreApplication::processEvents();
    QVERIFY(m_host.window()->GetImageFrames().isEmpty());
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList());
}

ZV_TEST_MAIN(tst_ZVHostQuit)
#include "tst_zvhost_quit.moc"
