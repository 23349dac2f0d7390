#include "ZVBusyGuard.h"
#include "ZVGlobalClass.h"
#include "ZVImgDrawView.h"
#include "ZVMessageBox.h"
#include "zvmemorypeak.h"
#include "zvtest.h"
#include "zvviewdesktest.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QStandardPaths>

#include <malloc.h>

namespace
{
// Returns the files in the image models' temporary folder.
QStringList tempImageFiles()
{
    const QString folder =
        ZVGlobalClass::GetStandardPathFolder(QStandardPaths::AppConfigLocation, QStringLiteral("/TempImage/"));
    return QDir(folder).entryList(QDir::Files);
}

// Records, on the image channel, whether the temporary-image folder holds files when the stack
// says that views were closed (before it deletes the closed view).
class CloseWatcher : public ZVObserver
{
public:
    CloseWatcher() { ZVImgCore::s_ObserverList.append(this); }
    ~CloseWatcher() { ZVImgCore::DeleteObserver(this); }
    CloseWatcher(const CloseWatcher&) = delete;
    CloseWatcher& operator=(const CloseWatcher&) = delete;

    void UpdateObserver(int code, void*) override
    {
        if (code != ZVIMG_NOTIFY_VIEW_CLOSED && code != ZVIMG_NOTIFY_ALL_VIEWS_CLOSED)
            return;
        filesWhenClosed = tempImageFiles();
    }

    QStringList filesWhenClosed;
};

bool samePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0.0);
}
} // namespace

using ZVViewdeskTest::coreOf;
using ZVViewdeskTest::frameAt;

// Images shown through their own samples look as the converter's 24-bit picture does; long
// turns and mirrors show the busy state while they run.
class tst_ZVImgStackedWidgetLarge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewShowsPixels_data();
    void viewShowsPixels();
    void busyWhileTurning_data();
    void busyWhileTurning();
    void newViewOfWorkingImage_data();
    void newViewOfWorkingImage();
    void closeGivesMemoryBack_data();
    void closeGivesMemoryBack();

private:
    // Returns what the view of the current page shows: its viewport grabbed.
    QImage shown();
    // Returns the viewport of the current view drawn by hand from @p picture at the view's transform.
    QImage drawnFrom(const QImage& picture);

    ZVStackFixture m_fix;
};

void tst_ZVImgStackedWidgetLarge::init()
{
    QVERIFY(m_fix.start());
    m_fix.stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fix.stack.get()));
}

void tst_ZVImgStackedWidgetLarge::cleanup()
{
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QVERIFY(m_fix.stop());
}

QImage tst_ZVImgStackedWidgetLarge::shown()
{
    ZVImgDrawView* view = frameAt(m_fix.stack.get(), m_fix.stack->currentIndex())->GetImgDrawView();
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage tst_ZVImgStackedWidgetLarge::drawnFrom(const QImage& picture)
{
    ZVImgDrawView* view = frameAt(m_fix.stack.get(), m_fix.stack->currentIndex())->GetImgDrawView();
    QImage out(view->viewport()->size() * view->viewport()->devicePixelRatioF(), QImage::Format_RGB32);
    out.setDevicePixelRatio(view->viewport()->devicePixelRatioF());
    out.fill(view->backgroundBrush().color());
    QPainter painter(&out);
    painter.setTransform(view->viewportTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, view->GetDisplayScale() < 1.0);
    const QRectF rect(QPointF(0, 0), QSizeF(picture.size()));
    painter.drawImage(rect, picture, rect);
    return out;
}

void tst_ZVImgStackedWidgetLarge::viewShowsPixels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("fitted");
    for (const auto& t : {std::make_pair(int(CV_8UC1), "8-bit grey"), std::make_pair(int(CV_8UC3), "8-bit colour"),
                          std::make_pair(int(CV_16UC1), "16-bit grey"), std::make_pair(int(CV_16UC3), "16-bit colour")}) {
        QTest::addRow("%s, 100 %%", t.second) << t.first << false;
        QTest::addRow("%s, fitted", t.second) << t.first << true;
    }
}

void tst_ZVImgStackedWidgetLarge::viewShowsPixels()
{
    QFETCH(int, type);
    QFETCH(bool, fitted);
    cv::Mat pixels = ZVTest::texture(300, 420, CV_MAKETYPE(CV_8U, CV_MAT_CN(type)), 8);
    if (CV_MAT_DEPTH(type) == CV_16U)
        pixels.convertTo(pixels, type, 257.0);
    m_fix.open(QStringLiteral("A"), pixels);
    m_fix.stack->SetZoomType(fitted ? 3 : 2);
    ZVImgCore* core = coreOf(frameAt(m_fix.stack.get(), 0));
    QVERIFY(core && core->m_pImage);
    std::unique_ptr<QImage> reference(ZVImageConvert::ConvertCvToQImage(pixels, nullptr, nullptr));
    QCOMPARE(core->m_pImage->convertToFormat(reference->format()), *reference);

    // Loaded and drawn from the working image, the view shows the same.
    QVERIFY(core->BeforeDealing());
    QVERIFY(core->ConvertCvToQImage());
    QCOMPARE(core->m_pImage->constBits() == ZVImgCore::s_curImg.data, CV_MAT_DEPTH(type) == CV_8U);
    QCOMPARE(shown(), drawnFrom(*reference));
}

void tst_ZVImgStackedWidgetLarge::busyWhileTurning_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("large, turn") << 6000 << 0 << QStringLiteral("Turning...");
    QTest::newRow("large, mirror") << 6000 << 1 << QStringLiteral("Mirroring...");
    QTest::newRow("small, turn") << 600 << 0 << QString();
}

// The view redraws within the turn: what the busy state is at that moment is what the user sees.
void tst_ZVImgStackedWidgetLarge::busyWhileTurning()
{
    QFETCH(int, side);
    QFETCH(int, mode);
    QFETCH(QString, text);
    m_fix.open(QStringLiteral("A"), cv::Mat(side, side, CV_8UC1, cv::Scalar::all(60)));
    QStringList status;
    ZVBusyGuard::s_fnShowStatus = [&status](const QString& t) { status.append(t); };
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QString during;
    ZVImgMgr* mgr = m_fix.stack->GetCurImgMgr();
    QVERIFY(mgr);
    connect(mgr, &ZVImgMgr::sglImageDrawn, this, [&] {
        cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        during = ZVBusyGuard::CurrentText();
    });
    m_fix.stack->RotateImage(mode);
    QCOMPARE(mgr->m_iDrawCount, 1);
    QCOMPARE(cursor, text.isEmpty() ? Qt::ArrowCursor : Qt::WaitCursor);
    QCOMPARE(during, text);
    QCOMPARE(status, text.isEmpty() ? QStringList() : (QStringList{text, QString()}));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(ZVImgCore::s_curImg.at<uchar>(side - 1, 0), uchar(60));
}

void tst_ZVImgStackedWidgetLarge::newViewOfWorkingImage_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    const QString making = QStringLiteral("Making the new view...");
    QTest::newRow("small 8-bit colour") << 300 << int(CV_8UC3) << QString();
    QTest::newRow("small 16-bit grey") << 300 << int(CV_16UC1) << QString();
    QTest::newRow("large 8-bit grey") << 3000 << int(CV_8UC1) << making;
    QTest::newRow("large 8-bit colour") << 3000 << int(CV_8UC3) << making;
    QTest::newRow("large 16-bit grey") << 3000 << int(CV_16UC1) << making;
}

// The model's NewView (Apply As A New Image) makes its working image a view of its own: the new
// view shows exactly those pixels, and keeps showing them when the working pair is written
// again; the image it came from falls back to its backup.
void tst_ZVImgStackedWidgetLarge::newViewOfWorkingImage()
{
    QFETCH(int, side);
    QFETCH(int, type);
    QFETCH(QString, text);
    cv::Mat original = ZVTest::texture(side, side, CV_MAKETYPE(CV_8U, CV_MAT_CN(type)), 5);
    if (CV_MAT_DEPTH(type) == CV_16U)
        original.convertTo(original, type, 257.0);
    m_fix.open(QStringLiteral("A"), original);
    ZVImgCore* source = coreOf(frameAt(m_fix.stack.get(), 0));
    QVERIFY(source && source->BeforeDealing());
    // An edit in place, as the panels' previews make: the working image shares the backup's
    // memory until its first edit, which gives it memory of its own.
    ZVImgCore::s_curImg = ZVImgCore::s_curImg.clone();
    cv::bitwise_not(ZVImgCore::s_curImg, ZVImgCore::s_curImg);
    cv::Mat edited;
    cv::bitwise_not(original, edited);

    QStringList status;
    ZVBusyGuard::s_fnShowStatus = [&status](const QString& t) { status.append(t); };
    source->NewView();
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QCOMPARE(status, text.isEmpty() ? QStringList() : (QStringList{text, QString()}));
    QCOMPARE(m_fix.stack->count(), 2);
    ZVImgCore* made = coreOf(frameAt(m_fix.stack.get(), m_fix.stack->currentIndex()));
    QVERIFY(made && made != source && made->m_pImage);
    std::unique_ptr<QImage> reference(ZVImageConvert::ConvertCvToQImage(edited, nullptr, nullptr));
    QCOMPARE(made->m_pImage->convertToFormat(reference->format()), *reference);

    // Its pixels are loaded and written over in place: its display does not change with them.
    QVERIFY(made->BeforeDealing());
    QVERIFY(samePixels(ZVImgCore::s_curImg, edited));
    ZVImgCore::s_curImg.setTo(cv::Scalar::all(0));
    QCOMPARE(made->m_pImage->convertToFormat(reference->format()), *reference);

    // The source shows and holds its backup again.
    m_fix.stack->ActivateImageView(frameAt(m_fix.stack.get(), 0));
    QVERIFY(source->BeforeDealing());
    QVERIFY(samePixels(ZVImgCore::s_curImg, original));
    QVERIFY(samePixels(ZVImgCore::s_bakImg, original));
    std::unique_ptr<QImage> shownBefore(ZVImageConvert::ConvertCvToQImage(original, nullptr, nullptr));
    QCOMPARE(source->m_pImage->convertToFormat(shownBefore->format()), *shownBefore);
}

void tst_ZVImgStackedWidgetLarge::closeGivesMemoryBack_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("besideOther");
    QTest::addColumn<bool>("busy");
    QTest::newRow("8-bit colour, its view closed") << 4000 << int(CV_8UC3) << "view" << false << false;
    QTest::newRow("8-bit grey, its view closed") << 4000 << int(CV_8UC1) << "view" << false << false;
    QTest::newRow("16-bit colour, all views closed") << 4000 << int(CV_16UC3) << "all" << false << false;
    QTest::newRow("8-bit colour, its view closed beside another") << 4000 << int(CV_8UC3) << "view" << true << false;
    QTest::newRow("8-bit colour, all views closed beside another") << 4000 << int(CV_8UC3) << "all" << true << false;
    QTest::newRow("large 8-bit grey, its view closed") << 6000 << int(CV_8UC1) << "view" << false << true;
    QTest::newRow("large 8-bit grey, all views closed") << 6000 << int(CV_8UC1) << "all" << false << true;
}

// A large image opened, loaded and turned, then closed (answered No): the process holds about
// what it held before the open, and the close wrote no temporary files (when the views are told
// closed, the folder holds none that was not there before). The pixels of a large image are
// freed aside, "Closing..." shown meanwhile.
void tst_ZVImgStackedWidgetLarge::closeGivesMemoryBack()
{
    QFETCH(int, side);
    QFETCH(int, type);
    QFETCH(QString, close);
    QFETCH(bool, besideOther);
    QFETCH(bool, busy);
    ZVMessageBox::SetTestMode(true);
    ZVMessageBox::ClearTestAnswers();
    int other = -1;
    if (besideOther) {
        other = m_fix.open(QStringLiteral("small"), 7);
        ZVImgCore* core = coreOf(m_fix.stack->FindImageFrame(other));
        QVERIFY(core && core->BeforeDealing());
    }
    cv::Mat pixels(side, side, type);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(CV_MAT_DEPTH(type) == CV_16U ? 65535 : 255));
    const QString path = m_fix.writeImage(QStringLiteral("large.tif"), pixels);
    const size_t imageBytes = pixels.total() * pixels.elemSize();
    pixels.release();
    m_fix.pixels.remove(QStringLiteral("large.tif"));
    QCoreApplication::processEvents();
    malloc_trim(0);
    const qint64 before = ZVTest::memoryField("VmRSS:");

    const int key = m_fix.strip->open(path);
    ZVImgDrawFrame* frame = m_fix.stack->FindImageFrame(key);
    QVERIFY(frame);
    m_fix.stack->RotateImage(0);
    QCoreApplication::processEvents();
    QVERIFY(coreOf(frame)->m_bModified);
    QVERIFY(ZVImgCore::s_curImg.total() == size_t(side) * side);

    CloseWatcher watcher;
    const QStringList filesBefore = tempImageFiles();
    QStringList status;
    ZVBusyGuard::s_fnShowStatus = [&status](const QString& t) { status.append(t); };
    if (close == QLatin1String("view")) {
        ZVMessageBox::QueueTestAnswer(0);
        m_fix.stack->slotCloseImage(key);
    } else {
        m_fix.stack->slotCloseAllImage();
    }
    QVERIFY(!m_fix.stack->FindImageFrame(key));
    QCOMPARE(status, busy ? (QStringList{QStringLiteral("Closing..."), QString()}) : QStringList());
    QVERIFY(!QApplication::overrideCursor());
    // No open image holds the pair any more (the other view was parked when the large one opened).
    QVERIFY(ZVImgCore::s_curImg.empty() && ZVImgCore::s_bakImg.empty());
    for (const QString& file : qAsConst(watcher.filesWhenClosed))
        QVERIFY2(filesBefore.contains(file), qPrintable(file + QStringLiteral(" was written by the close")));
    QCoreApplication::processEvents();
    const qint64 after = ZVTest::memoryField("VmRSS:");
    if (!ZVTest::kSanitizerShadow && before > 0) {
        QVERIFY2(after - before <= qint64(imageBytes / 4),
                 qPrintable(QStringLiteral("%1 MB more resident than before the open of %2 MB")
                                .arg(double(after - before) / 1e6, 0, 'f', 1)
                                .arg(double(imageBytes) / 1e6, 0, 'f', 1)));
    }

    // The view left open still works on its own pixels.
    if (besideOther && close == QLatin1String("view")) {
        ZVImgCore* core = coreOf(m_fix.stack->FindImageFrame(other));
        QVERIFY(core && core->BeforeDealing());
        ZV_COMPARE_MAT(ZVImgCore::s_curImg, m_fix.pixels.value(QStringLiteral("small.tif")), 0);
        ZV_COMPARE_MAT(ZVImgCore::s_bakImg, m_fix.pixels.value(QStringLiteral("small.tif")), 0);
    }
}

ZV_TEST_MAIN(tst_ZVImgStackedWidgetLarge)

#include "tst_zvimgstackedwidget_large.moc"
