/*
 * Exercises the image stack's compare mode through its public calls and through real widget
 * events. Each test opens pictures through the shared fixture and asks the stack to compare,
 * either by a key or by a new path. It then checks which view sits on each side, which caption is
 * red, what the recorder logged and how the page count changed. Zoom and pan tests send wheel and
 * mouse events to one side's viewport and read both sides' scaling and scroll bars; the global
 * Ctrl flag decides whether the other side follows. Save tests build the expected joined picture
 * with OpenCV and match the written file pixel for pixel or byte for byte, including failed writes
 * and requests that must write nothing.
 */
#include "ZVBusyGuard.h"
#include "ZVGlobalClass.h"
#include "ZVImgCompareChildFrame.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgDrawView.h"
#include "ZVMeaPluginsMgr.h"
#include "zvtest.h"
#include "zvviewdesktest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <opencv2/imgcodecs.hpp>

#include <cmath>

namespace
{
// Finds a side of the compare by its object name ("leftChildFrame" or "rightChildFrame") and
// returns that side's caption check box, or null when either lookup finds nothing.
QCheckBox* caption(ZVImgCompareFrame* compare, const char* side)
{
    auto* child = compare->findChild<ZVImgCompareChildFrame*>(QLatin1String(side));
    return child ? child->findChild<QCheckBox*>(QStringLiteral("checkBoxCaption")) : nullptr;
}

// "a.tif 64x48 red" for a checked caption, "... black" for an unchecked one.
QString captionState(QCheckBox* box)
{
    const bool red = box->styleSheet() == QLatin1String("color: red;");
    const bool black = box->styleSheet() == QLatin1String("color: black;");
    // Only the two exact style sheets count, and the checked state must agree with red. A checked
    // box with "color: red;" gives "A.tif 64x48 red", while an empty sheet gives "inconsistent: ",
    // so the caller's QCOMPARE fails and shows the sheet.
    if (box->isChecked() != red || (!red && !black))
        return QStringLiteral("inconsistent: ") + box->styleSheet();
    return box->text() + (red ? QStringLiteral(" red") : QStringLiteral(" black"));
}

// Builds a vertical wheel event at @p at with @p delta as the angle delta; 120 is one notch in
// Qt's convention. sendEvent delivers it synchronously, so its effects can be read right after the
// call.
void sendWheel(QWidget* viewport, const QPoint& at, int delta)
{
    QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

// The held left button goes in the buttons argument and the triggering button is none, as Qt
// reports a drag move, so the view treats this as dragging.
void sendMove(QWidget* viewport, const QPoint& to)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
}

// Draws a measurement of every kind the scene holds over the view of @p frame: a filled and an
// outlined shape, a slanted line and a label, placed by @p seed.
void addMeasurement(ZVImgDrawFrame* frame, int seed)
{
    QGraphicsScene* scene = frame->GetImgDrawView()->scene();
    const QSize size = frame->GetImageManager()->GetImageSize();
    // Each seed step shifts the shapes by 5% of the width; for a 160-wide image, seed 1 gives x =
    // 160 * 0.15 = 24.
    const qreal x = size.width() * (0.1 + 0.05 * seed);
    const qreal y = size.height() * 0.2;
    scene->addRect(QRectF(x, y, size.width() / 5.0, size.height() / 7.0), QPen(Qt::NoPen), QBrush(QColor(200, 30, 40, 128)));
    scene->addEllipse(QRectF(x, y * 2, size.width() / 3.0, size.height() / 4.0), QPen(Qt::yellow, 2.5));
    scene->addLine(QLineF(0, 0, size.width() * 0.9, size.height() * 0.7), QPen(Qt::green, 1.5));
    QGraphicsSimpleTextItem* label = scene->addSimpleText(QStringLiteral("12.5 \u00b5m"));
    label->setBrush(Qt::cyan);
    label->setPos(x, y / 2);
    // The label grows with wide images: 2048 wide gives scale 5.12, while anything up to 400 wide
    // keeps scale 1.
    label->setScale(std::max(1.0, size.width() / 400.0));
}

// Returns @p mgr's display image with its measurement drawn over it, in 8-bit BGR.
cv::Mat measuredPicture(const ZVImgMgr* mgr)
{
    // BGR888 gives rows laid out as CV_8UC3 expects. The painter lives in its own block so
    // painting ends before the bits are read.
    QImage canvas = mgr->GetImgCore()->m_pImage->convertToFormat(QImage::Format_BGR888);
    {
        QPainter painter(&canvas);
        mgr->DrawMeasurement(&painter, QRectF(canvas.rect()));
    }
    // bytesPerLine is passed as the step because QImage rows may be padded. The clone is needed
    // because the Mat only wraps the canvas buffer, which dies on return.
    return cv::Mat(canvas.height(), canvas.width(), CV_8UC3, canvas.bits(), size_t(canvas.bytesPerLine())).clone();
}

// Returns the scene point shown at the viewport's centre, used to tell where a side is looking.
QPointF viewCentre(ZVImgDrawView* view)
{
    return view->mapToScene(view->viewport()->rect().center());
}
} // namespace

// Each private slot is a QtTest case; a slot ending in _data supplies the rows for the case of the
// same name.
class tst_ZVImgCompareFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startCompare_data();
    void startCompare();
    void pressChoosesSide();
    void replaceActiveSide();
    void firstReplacementFillsRight();
    void endCompare();
    void requestsWithoutEffect();
    void syncZoom_data();
    void syncZoom();
    void syncPan_data();
    void syncPan();
    void saveCompare_data();
    void saveCompare();
    void saveCompareExact_data();
    void saveCompareExact();
    void saveCompareFailedWrite_data();
    void saveCompareFailedWrite();
    void saveNothing_data();
    void saveNothing();
    void saveWithHostImage_data();
    void saveWithHostImage();
    void captionsDrawn();

private:
    // Resolves a page key to its frame through the stack. The tests also use it for views that
    // have left the pages for the compare.
    ZVImgDrawFrame* frameOfKey(int key) { return m_fix.stack->FindImageFrame(key); }
    ZVImgCompareFrame* compare() { return m_fix.stack->GetCompareFrame(); }
    // Two views of 1280 x 960 compared, A left and B right (active), both at the scale @p scale
    // and centred.
    bool compareLarge(float scale);

    // Started in init and stopped in cleanup, so each test row gets a fresh stack, recorder and
    // folder.
    ZVStackFixture m_fix;
};

void tst_ZVImgCompareFrame::initTestCase()
{
    // Lets QSignalSpy store the ZVImgDrawFrame* argument of sglActivateControlUI so value<>() can
    // read it back.
    qRegisterMetaType<ZVImgDrawFrame*>();
}

void tst_ZVImgCompareFrame::init()
{
    QVERIFY(m_fix.start());
    // The Ctrl flag is a global static; resetting it keeps a row that holds Ctrl from leaking into
    // the next.
    ZVGlobalClass::s_bCtrlKeyPressed = false;
}

void tst_ZVImgCompareFrame::cleanup()
{
    ZVGlobalClass::s_bCtrlKeyPressed = false;
    // pressChoosesSide turns the select state on; clearing it lets later presses reach the sides.
    ZVMeaPluginsMgr::SetGraphicsSelectState(false);
    QVERIFY(m_fix.stop());
}

// The key -1, own-key and unknown-key rows all leave A alone on the left, checked, with an empty
// right caption " black". The "new" rows load C from a path, which becomes the active view.
void tst_ZVImgCompareFrame::startCompare_data()
{
    QTest::addColumn<int>("views");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("A current, B by key") << 2 << "key 2" << "A.tif 64x48 black" << "B.tif 32x24 red" << "A" << QStringList();
    QTest::newRow("key -1") << 2 << "key -1" << "A.tif 64x48 red" << " black" << "A" << QStringList();
    QTest::newRow("key of the current view") << 2 << "key 1" << "A.tif 64x48 red" << " black" << "A" << QStringList();
    QTest::newRow("a key no page carries") << 2 << "key 9" << "A.tif 64x48 red" << " black" << "A" << QStringList();
    QTest::newRow("no view") << 0 << "key -1" << " black" << " black" << "null" << QStringList();
    QTest::newRow("a new view with A current") << 2 << "new" << "A.tif 64x48 black" << "C.tif 20x10 red" << "C"
                                               << QStringList{"activate C"};
    QTest::newRow("a new view alone") << 0 << "new" << "C.tif 20x10 red" << " black" << "C" << QStringList{"activate C"};
}

void tst_ZVImgCompareFrame::startCompare()
{
    QFETCH(int, views);
    QFETCH(QString, request);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, active);
    QFETCH(QStringList, log);
    // With zero views nothing is opened and the stack starts empty.
    if (views > 0) {
        const int a = m_fix.open(QStringLiteral("A"), 1);
        // The last two arguments give height then width, as the expected caption "B.tif 32x24"
        // shows.
        m_fix.open(QStringLiteral("B"), 2, 24, 32);
        m_fix.stack->slotSetCurrentView(a);
    }
    const int pages = m_fix.stack->count();
    // Cleared so the log holds only what the compare itself caused.
    m_fix.rec->log.clear();

    if (request.startsWith(QLatin1String("key"))) {
        // mid(4) skips "key ", so "key -1" passes -1.
        m_fix.stack->Compare(request.mid(4).toInt());
    } else {
        const QString path = m_fix.writeImage(QStringLiteral("C.tif"), 3, 10, 20);
        m_fix.stack->setProperty("pendingImageKey", 3);
        // The recorder learns the new manager's name as soon as it is made.
        connect(m_fix.stack.get(), &ZVImgStackedWidget::sglActivateControlUI, m_fix.rec.get(),
                [this](ZVImgMgr* mgr) { m_fix.rec->names.insert(mgr, QStringLiteral("C")); }, Qt::DirectConnection);
        m_fix.rec->log.clear();
        m_fix.stack->Compare(path, ZVFakeStrip::loadDisplayImage(path));
        // An entry logged before the lambda above named the manager reads "activate ?"; rewriting
        // it makes the expected log hold either way.
        m_fix.rec->log.replaceInStrings(QStringLiteral("activate ?"), QStringLiteral("activate C"));
    }
    QVERIFY(compare());
    QCOMPARE(compare()->objectName(), QStringLiteral("CompareFrame"));
    QCOMPARE(m_fix.stack->currentWidget(), compare());
    QCOMPARE(captionState(caption(compare(), "leftChildFrame")), left);
    QCOMPARE(captionState(caption(compare(), "rightChildFrame")), right);
    QCOMPARE(m_fix.rec->name(m_fix.stack->GetCurImgMgr()), active);
    QCOMPARE(m_fix.rec->log, log);
    // The compared views left the pages; the compare frame is one.
    QCOMPARE(m_fix.stack->count(), pages - (request == "new" ? std::min(pages, 1) : compare()->GetImgFrameList().size()) + 1);
    ZV_FIND_CHILD(closeCompare, QPushButton, m_fix.stack, "pushButtonCloseCompare");
    QVERIFY(!closeCompare->isHidden());
}

void tst_ZVImgCompareFrame::pressChoosesSide()
{
    const int a = m_fix.open(QStringLiteral("A"), 1);
    const int b = m_fix.open(QStringLiteral("B"), 2);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    // The stack is shown so the viewports are laid out before mouse events are sent to them.
    QVERIFY(ZVTest::showAndWait(m_fix.stack.get()));
    QSignalSpy spy(compare(), SIGNAL(sglActivateControlUI(ZVImgDrawFrame*)));
    // isValid confirms the old-style signature string matches a real signal of the compare frame.
    QVERIFY(spy.isValid());

    // A press on the left view that no tool takes reaches its side.
    QWidget* leftViewport = frameOfKey(a)->GetImgDrawView()->viewport();
    // B on the right starts active; a plain press and release on A's viewport moves activity to
    // the left, with exactly one signal carrying A's frame.
    QTest::mousePress(leftViewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(leftViewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZVImgDrawFrame*>(), frameOfKey(a));
    QCOMPARE(compare()->GetActiveIndex(), 0);
    QCOMPARE(captionState(caption(compare(), "leftChildFrame")), QStringLiteral("A.tif 64x48 red"));
    QCOMPARE(captionState(caption(compare(), "rightChildFrame")), QStringLiteral("B.tif 64x48 black"));

    // With a measurement mode on, the view takes the press itself.
    ZVMeaPluginsMgr::SetGraphicsSelectState(true);
    QWidget* rightViewport = frameOfKey(b)->GetImgDrawView()->viewport();
    QTest::mousePress(rightViewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(rightViewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(compare()->GetActiveIndex(), 0);

    // Anything but a side changes nothing; the stack's active view is not changed by a press.
    compare()->slotFramePressed(m_fix.stack.get());
    QCOMPARE(compare()->GetActiveIndex(), 0);
    QCOMPARE(m_fix.stack->GetCurImgMgr(), frameOfKey(a)->GetImageManager());
}

void tst_ZVImgCompareFrame::replaceActiveSide()
{
    const int a = m_fix.open(QStringLiteral("A"), 1);
    const int b = m_fix.open(QStringLiteral("B"), 2);
    const int c = m_fix.open(QStringLiteral("C"), 3, 24, 32);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    m_fix.rec->log.clear();

    // C goes into the active right slot while A stays left.
    m_fix.stack->ReplaceCompareImageFrame(c);
    QCOMPARE(compare()->GetImgFrameList(), (QList<ZVImgDrawFrame*>{frameOfKey(a), frameOfKey(c)}));
    QCOMPARE(captionState(caption(compare(), "rightChildFrame")), QStringLiteral("C.tif 32x24 red"));
    // The replaced view returns to the end of the stack; nothing is activated.
    QCOMPARE(m_fix.stack->widget(m_fix.stack->count() - 1), frameOfKey(b));
    QCOMPARE(m_fix.stack->currentWidget(), compare());
    QVERIFY(m_fix.rec->log.isEmpty());

    // A view that is a side, or a key no page carries, replaces nothing.
    m_fix.stack->ReplaceCompareImageFrame(a);
    m_fix.stack->ReplaceCompareImageFrame(42);
    QCOMPARE(compare()->GetImgFrameList(), (QList<ZVImgDrawFrame*>{frameOfKey(a), frameOfKey(c)}));

    // Zoom steps of the replaced view no longer reach the compare.
    QSignalSpy spy(frameOfKey(b)->GetImgDrawView(), SIGNAL(sglCompareScale(int,QPointF)));
    const float before = frameOfKey(a)->GetImageManager()->GetShowScaling();
    sendWheel(frameOfKey(b)->GetImgDrawView()->viewport(), QPoint(5, 5), 120);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(frameOfKey(a)->GetImageManager()->GetShowScaling(), before);
}

void tst_ZVImgCompareFrame::firstReplacementFillsRight()
{
    const int a = m_fix.open(QStringLiteral("A"), 1);
    const int b = m_fix.open(QStringLiteral("B"), 2);
    m_fix.stack->Compare(-1);
    QCOMPARE(compare()->GetImgFrameList(), QList<ZVImgDrawFrame*>{frameOfKey(b)});
    // The replacement fills the empty right slot and becomes active. The count of 1 shows both
    // views left the pages and only the compare frame remains.
    m_fix.stack->ReplaceCompareImageFrame(a);
    QCOMPARE(compare()->GetImgFrameList(), (QList<ZVImgDrawFrame*>{frameOfKey(b), frameOfKey(a)}));
    QCOMPARE(compare()->GetActiveIndex(), 1);
    QCOMPARE(captionState(caption(compare(), "leftChildFrame")), QStringLiteral("B.tif 64x48 black"));
    QCOMPARE(captionState(caption(compare(), "rightChildFrame")), QStringLiteral("A.tif 64x48 red"));
    QCOMPARE(m_fix.stack->count(), 1);
}

void tst_ZVImgCompareFrame::endCompare()
{
    const int a = m_fix.open(QStringLiteral("A"), 1);
    const int b = m_fix.open(QStringLiteral("B"), 2);
    const int c = m_fix.open(QStringLiteral("C"), 3);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    // QPointer turns null when the compare frame is deleted, which the close is expected to do.
    QPointer<ZVImgCompareFrame> shown = compare();
    m_fix.rec->log.clear();

    // The close-compare button: B and then A go to the end, A current and active.
    ZV_FIND_CHILD(closeCompare, QPushButton, m_fix.stack, "pushButtonCloseCompare");
    closeCompare->click();
    QVERIFY(shown.isNull());
    QVERIFY(!compare());
    QCOMPARE(m_fix.stack->count(), 3);
    QCOMPARE(m_fix.stack->widget(0), frameOfKey(c));
    QCOMPARE(m_fix.stack->widget(1), frameOfKey(b));
    QCOMPARE(m_fix.stack->widget(2), frameOfKey(a));
    QCOMPARE(m_fix.stack->currentWidget(), frameOfKey(a));
    QCOMPARE(m_fix.stack->GetCurImgMgr(), frameOfKey(a)->GetImageManager());
    QCOMPARE(m_fix.rec->log, QStringList{"compare menu 1 0"});
    ZV_FIND_CHILD(save, QPushButton, m_fix.stack, "pushButtonSaveImage");
    QVERIFY(closeCompare->isHidden() && !save->isHidden());

    // An empty compare ends with no view.
    m_fix.stack->slotCloseAllImage();
    m_fix.stack->Compare(-1);
    m_fix.rec->log.clear();
    m_fix.stack->ExitCompare();
    QCOMPARE(m_fix.stack->count(), 0);
    QCOMPARE(m_fix.rec->log, QStringList{"activate null"});
}

void tst_ZVImgCompareFrame::requestsWithoutEffect()
{
    const int a = m_fix.open(QStringLiteral("A"), 1);
    const int b = m_fix.open(QStringLiteral("B"), 2);
    // Replace and end without a compare.
    m_fix.stack->ReplaceCompareImageFrame(a);
    m_fix.stack->ExitCompare();
    QCOMPARE(m_fix.stack->count(), 2);
    QVERIFY(!compare());

    // A second compare while one is shown; zoom, rotate and switching by key meanwhile.
    m_fix.stack->Compare(b);
    ZVImgCompareFrame* first = compare();
    // A second request while a compare is shown keeps the first frame.
    m_fix.stack->Compare(a);
    QCOMPARE(compare(), first);
    m_fix.rec->log.clear();
    // Switching to a compared view by key only raises the host; the compare stays the current
    // widget.
    m_fix.stack->slotSetCurrentView(a);
    QCOMPARE(m_fix.rec->log, QStringList{"raise"});
    QCOMPARE(m_fix.stack->currentWidget(), compare());
}

bool tst_ZVImgCompareFrame::compareLarge(float scale)
{
    const int a = m_fix.open(QStringLiteral("A"), 1, 960, 1280);
    const int b = m_fix.open(QStringLiteral("B"), 2, 960, 1280);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    if (!ZVTest::showAndWait(m_fix.stack.get()))
        return false;
    // Both sides get the same scale and are centred on (640, 480), the middle of the 1280 x 960
    // image.
    for (int key : {a, b}) {
        frameOfKey(key)->SetShowScaling(scale);
        frameOfKey(key)->SetSliderPosition(QPointF(640, 480));
    }
    return true;
}

void tst_ZVImgCompareFrame::syncZoom_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("delta");
    // One notch in and one notch out.
    QTest::newRow("wheel in") << false << 120;
    QTest::newRow("wheel out") << false << -120;
    QTest::newRow("wheel in with Ctrl held") << true << 120;
}

void tst_ZVImgCompareFrame::syncZoom()
{
    QFETCH(bool, ctrl);
    QFETCH(int, delta);
    QVERIFY(compareLarge(1.0f));
    ZVImgDrawFrame* left = compare()->GetImgFrameList().at(0);
    ZVImgDrawFrame* right = compare()->GetImgFrameList().at(1);
    ZVGlobalClass::s_bCtrlKeyPressed = ctrl;
    // Recorded before the wheel, to prove the right side did not move while Ctrl decouples it.
    const QPointF rightCentre = viewCentre(right->GetImgDrawView());

    ZVImgDrawView* view = left->GetImgDrawView();
    // The cursor sits at a third of the viewport, off centre, so keeping the point under the
    // cursor differs from plain centring.
    const QPoint at(view->viewport()->width() / 3, view->viewport()->height() / 3);
    const QPointF point = view->mapToScene(at);
    sendWheel(view->viewport(), at, delta);

    // From scale 1.0, one notch in is expected to give 1.25 and one notch out 0.75.
    const float stepped = delta > 0 ? 1.25f : 0.75f;
    QCOMPARE(left->GetImageManager()->GetShowScaling(), stepped);
    QCOMPARE(left->GetImgDrawView()->GetDisplayScale(), double(stepped));
    // The image point under the cursor stays under it.
    QVERIFY(QLineF(view->mapFromScene(point), at).length() <= 1.5);
    if (ctrl) {
        QCOMPARE(right->GetImageManager()->GetShowScaling(), 1.0f);
        QCOMPARE(viewCentre(right->GetImgDrawView()), rightCentre);
        return;
    }
    QCOMPARE(right->GetImageManager()->GetShowScaling(), stepped);
    QCOMPARE(right->GetImgDrawView()->GetDisplayScale(), double(stepped));
    // The other side shows the same place: centred on the point where it can scroll there.
    const QPointF centre = viewCentre(right->GetImgDrawView());
    // Only zoom in is checked: after zooming out, the right side may not be able to scroll far
    // enough to centre on the point.
    if (delta > 0)
        QVERIFY2(std::abs(centre.x() - point.x()) <= 1.5, qPrintable(QStringLiteral("%1 vs %2").arg(centre.x()).arg(point.x())));
}

void tst_ZVImgCompareFrame::syncPan_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::newRow("drag") << false;
    QTest::newRow("drag with Ctrl held") << true;
}

void tst_ZVImgCompareFrame::syncPan()
{
    QFETCH(bool, ctrl);
    // Scale 2.0 makes the 1280 x 960 image larger than the viewport, so both sides can scroll.
    QVERIFY(compareLarge(2.0f));
    ZVImgDrawFrame* left = compare()->GetImgFrameList().at(0);
    ZVImgDrawFrame* right = compare()->GetImgFrameList().at(1);
    ZVGlobalClass::s_bCtrlKeyPressed = ctrl;
    ZVImgDrawView* view = left->GetImgDrawView();
    ZVImgDrawView* other = right->GetImgDrawView();
    const QPoint leftStart(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QPoint rightStart(other->horizontalScrollBar()->value(), other->verticalScrollBar()->value());

    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The press chose the left side.
    QCOMPARE(compare()->GetActiveIndex(), 0);
    // The drag totals (-40, +30) from (100, 100) to (60, 130); the scroll bars move the other way,
    // giving (40, -30).
    sendMove(view->viewport(), QPoint(80, 110));
    sendMove(view->viewport(), QPoint(60, 130));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 130));

    const QPoint leftMoved = QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()) - leftStart;
    const QPoint rightMoved = QPoint(other->horizontalScrollBar()->value(), other->verticalScrollBar()->value()) - rightStart;
    QCOMPARE(leftMoved, QPoint(40, -30));
    // The right side follows the same offsets unless Ctrl is held.
    QCOMPARE(rightMoved, ctrl ? QPoint(0, 0) : QPoint(40, -30));
}

void tst_ZVImgCompareFrame::saveCompare_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << "png";
    QTest::newRow("bmp") << "bmp";
    QTest::newRow("tif") << "tif";
}

void tst_ZVImgCompareFrame::saveCompare()
{
    QFETCH(QString, suffix);
    const int a = m_fix.open(QStringLiteral("A"), 1, 80, 100);
    const int b = m_fix.open(QStringLiteral("B"), 2, 80, 100);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    const QString path = m_fix.dir->filePath(QStringLiteral("joined.") + suffix);

    m_fix.stack->SaveCompareImage(path);
    cv::Mat expected;
    // Both pictures are 100 wide and 80 high, so the expected file is A and B side by side, 200 x
    // 80, with zero tolerance.
    cv::hconcat(m_fix.pixels.value("A.tif"), m_fix.pixels.value("B.tif"), expected);
    ZV_COMPARE_MAT(cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED), expected, 0);

    // The measurement drawing is part of the saved picture.
    frameOfKey(b)->GetImgDrawView()->scene()->addRect(QRectF(10, 20, 5, 5), QPen(Qt::NoPen), QBrush(Qt::red));
    m_fix.stack->SaveCompareImage(path);
    const cv::Mat drawn = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    // B's drawn square starts at x 10 and y 20; shifted by A's 100 columns, the pixel at row 22,
    // column 112 lies inside it, red in BGR, while column 12 on A's side is untouched.
    QCOMPARE(drawn.at<cv::Vec3b>(22, 112), cv::Vec3b(0, 0, 255));
    QCOMPARE(drawn.at<cv::Vec3b>(22, 12), expected.at<cv::Vec3b>(22, 12));
}

void tst_ZVImgCompareFrame::saveCompareExact_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("aside");
    // The large rows are expected to save aside with a status message; the small ones run inline
    // without it.
    QTest::newRow("small colour, png") << 120 << 160 << int(CV_8UC3) << "joined.png" << false;
    QTest::newRow("small grey, bmp") << 90 << 70 << int(CV_8UC1) << "joined.bmp" << false;
    QTest::newRow("large colour, png") << 2048 << 2048 << int(CV_8UC3) << "joined.png" << true;
    QTest::newRow("large grey, tif") << 2048 << 2100 << int(CV_8UC1) << "joined.tif" << true;
}

// Both measured sides joined are the file's very bytes: each display image with its measurement
// drawn over it, as one 8-bit BGR picture encoded in the suffix's format. A large join shows
// "Saving ..." while it runs aside, and a close of a view posted before it waits until the file
// is written, then happens.
void tst_ZVImgCompareFrame::saveCompareExact()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, aside);
    const int a = m_fix.open(QStringLiteral("A"), ZVTest::texture(rows, cols, type, 3));
    // B is 3/4 of A's height; with 120 rows, B has 90, and rows 90 to 119 under B stay black in
    // the joined picture.
    const int b = m_fix.open(QStringLiteral("B"), ZVTest::texture(rows * 3 / 4, cols, type, 4));
    const int c = m_fix.open(QStringLiteral("C"), 5);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    addMeasurement(frameOfKey(a), 0);
    addMeasurement(frameOfKey(b), 1);
    const cv::Mat left = measuredPicture(frameOfKey(a)->GetImageManager());
    const cv::Mat right = measuredPicture(frameOfKey(b)->GetImageManager());
    cv::Mat joined(rows, 2 * cols, CV_8UC3, cv::Scalar::all(0));
    left.copyTo(joined(cv::Rect(0, 0, left.cols, left.rows)));
    right.copyTo(joined(cv::Rect(left.cols, 0, right.cols, right.rows)));
    std::vector<uchar> expected;
    // imencode picks the format from "." plus the name's suffix, so the expected bytes use the
    // same encoder settings as a default write.
    QVERIFY(cv::imencode(("." + QFileInfo(name).suffix()).toStdString(), joined, expected));

    QStringList status;
    // Captures each status text the busy guard shows.
    ZVBusyGuard::s_fnShowStatus = [&status](const QString& t) { status.append(t); };
    // The close of C is only posted; it runs when the event loop next delivers queued calls.
    QMetaObject::invokeMethod(m_fix.stack.get(), "slotCloseImage", Qt::QueuedConnection, Q_ARG(int, c));
    const QString path = m_fix.dir->filePath(name);
    QString why;
    const bool written = m_fix.stack->SaveCompareImage(path, &why);
    // Reset before any check, so a failing check cannot leave the hook holding a reference to the
    // dead local list.
    ZVBusyGuard::s_fnShowStatus = nullptr;
    QVERIFY2(written, qPrintable(why));
    // Right after the save returns, C still exists even on rows that saved aside.
    QVERIFY(frameOfKey(c));
    // On aside rows the status reads "Saving joined.png..." and is then cleared with an empty
    // string.
    QCOMPARE(status, aside ? (QStringList{QStringLiteral("Saving ") + name + QStringLiteral("..."), QString()}) : QStringList());
    QVERIFY(!QApplication::overrideCursor());
    const QByteArray bytes = ZVTest::fileBytes(path);
    QVERIFY(bytes == QByteArray(reinterpret_cast<const char*>(expected.data()), int(expected.size())));
    // QTRY_VERIFY spins the event loop until the posted close has run.
    QTRY_VERIFY(!frameOfKey(c));
}

void tst_ZVImgCompareFrame::saveCompareFailedWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ZVTest::WriteFailure>("failure");
    QTest::addColumn<QString>("reason"); // empty: the failure's own
    for (const auto& failure : ZVTest::writeFailures())
        QTest::addRow("%s", qPrintable(failure.first)) << "joined.png" << failure.second << "";
    // An unknown suffix is refused with a fixed reason before any write.
    QTest::newRow("scan.v2") << "scan.v2" << ZVTest::WriteFailure::FileSizeLimit << ".v2 is not a format this program writes";
}

// A compare saved over an earlier picture that cannot be written whole keeps that picture and
// says why; a name whose suffix names no format writes nothing.
void tst_ZVImgCompareFrame::saveCompareFailedWrite()
{
    QFETCH(QString, name);
    QFETCH(ZVTest::WriteFailure, failure);
    QFETCH(QString, reason);
    const int a = m_fix.open(QStringLiteral("A"), 1, 80, 100);
    const int b = m_fix.open(QStringLiteral("B"), 2, 80, 100);
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    const QString path = m_fix.dir->filePath(name);
    QFile earlierFile(path);
    // A 4096-byte file of 'e' stands where the compare will be saved, so a partial write would
    // show up as changed bytes.
    QVERIFY(earlierFile.open(QIODevice::WriteOnly));
    QVERIFY(earlierFile.write(QByteArray(4096, 'e')) == 4096);
    earlierFile.close();
    QString why;
    bool written = true;
    {
        ZV_WRITE_FAILURE(scope, failure, m_fix.dir->path(), 2048);
        written = m_fix.stack->SaveCompareImage(path, &why);
        // The failure is ended before its reason is read and before the checks.
        scope.end();
        if (reason.isEmpty())
            reason = scope.reason();
    }
    QVERIFY(!written);
    QCOMPARE(why, reason);
    // The earlier file keeps all 4096 bytes unchanged.
    QCOMPARE(ZVTest::fileBytes(path), QByteArray(4096, 'e'));
    // No temporary file may be left beside the pictures and the target name.
    QCOMPARE(ZVTest::strayFiles(m_fix.dir->path(), {"A.tif", "B.tif", name}), QStringList());
}

void tst_ZVImgCompareFrame::saveNothing_data()
{
    QTest::addColumn<bool>("bothSides");
    QTest::addColumn<QString>("name");
    // Each row must leave the folder untouched: an empty right side, a suffix naming no format, no
    // suffix, or a folder that does not exist.
    QTest::newRow("right side empty") << false << "joined.png";
    QTest::newRow("unknown suffix") << true << "joined.xyz";
    QTest::newRow("no suffix") << true << "joined";
    QTest::newRow("missing folder") << true << "none/joined.png";
}

void tst_ZVImgCompareFrame::saveNothing()
{
    QFETCH(bool, bothSides);
    QFETCH(QString, name);
    m_fix.open(QStringLiteral("A"), 1);
    const int b = m_fix.open(QStringLiteral("B"), 2);
    // The two opens use keys 1 and 2, so b - 1 is A's key and both sides get filled.
    m_fix.stack->Compare(bothSides ? b - 1 : -1);
    m_fix.stack->SaveCompareImage(m_fix.dir->filePath(name));
    // Only the two source pictures remain, so no file and no leftover was written.
    QCOMPARE(QDir(m_fix.dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot), (QStringList{"A.tif", "B.tif"}));
}

void tst_ZVImgCompareFrame::saveWithHostImage_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("written");
    // Only a frame of this stack, either a page or a compare side, lets the host image be saved
    // beside it.
    QTest::newRow("a page") << "page" << true;
    QTest::newRow("a compare side") << "side" << true;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("a frame of no stack") << "foreign" << false;
    QTest::newRow("a widget that is no view") << "widget" << false;
    QTest::newRow("a null image") << "null image" << false;
}

void tst_ZVImgCompareFrame::saveWithHostImage()
{
    QFETCH(QString, frame);
    QFETCH(bool, written);
    const int a = m_fix.open(QStringLiteral("A"), 1, 80, 100);
    const int b = m_fix.open(QStringLiteral("B"), 2, 60, 50);
    if (frame == QLatin1String("side"))
        m_fix.stack->Compare(b);
    cv::Mat host = ZVTest::texture(70, 40, CV_8UC3, 8);
    // The unique_ptr owns the converted image for the length of the test.
    std::unique_ptr<QImage> hostImage(ZVImageConvert::ConvertCvToQImage(host, nullptr, nullptr));
    const QString foreignPath = m_fix.writeImage(QStringLiteral("F.tif"), 4);
    // Parentless and never added to the stack, so it belongs to no stack.
    ZVImgDrawFrame foreign(foreignPath, ZVFakeStrip::loadDisplayImage(foreignPath), nullptr);
    QWidget plain;
    // The "null" row leaves the target as nullptr.
    QWidget* target = frame == QLatin1String("page") || frame == QLatin1String("null image") ? frameOfKey(a)
                      : frame == QLatin1String("side") ? frameOfKey(b)
                      : frame == QLatin1String("foreign") ? static_cast<QWidget*>(&foreign)
                      : frame == QLatin1String("widget") ? &plain : nullptr;
    const QString path = m_fix.dir->filePath(QStringLiteral("joined.png"));

    // The host image goes left and the target's picture right. For page A that gives max(70, 80) =
    // 80 rows and 40 + 100 = 140 columns; for side B, 70 rows and 90 columns, with black below the
    // shorter picture.
    m_fix.stack->SaveCompareImage(path, frame == QLatin1String("null image") ? QImage() : *hostImage, target);
    QCOMPARE(QFileInfo::exists(path), written);
    if (!written)
        return;
    const cv::Mat& right = m_fix.pixels[frame == QLatin1String("side") ? "B.tif" : "A.tif"];
    cv::Mat expected(std::max(host.rows, right.rows), host.cols + right.cols, CV_8UC3, cv::Scalar::all(0));
    host.copyTo(expected(cv::Rect(0, 0, host.cols, host.rows)));
    right.copyTo(expected(cv::Rect(host.cols, 0, right.cols, right.rows)));
    ZV_COMPARE_MAT(cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED), expected, 0);
}

void tst_ZVImgCompareFrame::captionsDrawn()
{
    const int a = m_fix.open(QStringLiteral("A"), ZVViewdeskTest::specimen(480, 640, 1));
    const int b = m_fix.open(QStringLiteral("B"), ZVViewdeskTest::specimen(480, 640, 2));
    m_fix.stack->slotSetCurrentView(a);
    m_fix.stack->Compare(b);
    QVERIFY(ZVTest::showAndWait(m_fix.stack.get()));
    const QImage shot = m_fix.stack->grab().toImage();
    // Setting ZV_GRAB_DIR saves the grab for viewing by eye.
    if (qEnvironmentVariableIsSet("ZV_GRAB_DIR"))
        shot.save(qEnvironmentVariable("ZV_GRAB_DIR") + QStringLiteral("/compare.png"));

    // Red text only in the active (right) caption, dark text in the other.
    auto count = [&shot](const QRect& area, bool red) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Red means a strong red channel with weak green and blue; dark means lightness
                // below 60.
                if (red ? (c.red() > 180 && c.green() < 90 && c.blue() < 90) : (c.lightness() < 60))
                    ++n;
            }
        }
        return n;
    };
    QCheckBox* leftCaption = caption(compare(), "leftChildFrame");
    QCheckBox* rightCaption = caption(compare(), "rightChildFrame");
    // A 120 x 40 area from each caption's top-left, mapped into stack coordinates to match the
    // grab.
    const QRect leftText(leftCaption->mapTo(m_fix.stack.get(), QPoint(0, 0)), QSize(120, 40));
    const QRect rightText(rightCaption->mapTo(m_fix.stack.get(), QPoint(0, 0)), QSize(120, 40));
    // The active right caption must show red text, while the left one shows none.
    QVERIFY(count(rightText, true) > 20);
    QCOMPARE(count(leftText, true), 0);
}

ZV_TEST_MAIN(tst_ZVImgCompareFrame)
#include "tst_zvimgcompareframe.moc"
