/*
 * Tests ZVCaptionBar: its optional close button emits sglCloseClicked and widens the size hint,
 * dragging the bar moves its window only when the bar is movable, and a long title leaves the
 * close button's area clear.
 */
#include "ZVCaptionBar.h"

#include "zvtest.h"
#include "zvwidgettest.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QVBoxLayout>

class tst_ZVCaptionBar : public QObject
{
    Q_OBJECT

private slots:
    void closeButton();
    void drag_data();
    void drag();
    void longTitleIsElided();

private:
    static void send(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons);
};

void tst_ZVCaptionBar::send(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    // Moves carry NoButton as the changing button while buttons tells what is held, as real mouse
    // events do.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void tst_ZVCaptionBar::closeButton()
{
    ZVCaptionBar caption;
    caption.setTitle(QStringLiteral("Layer"));
    caption.resize(200, caption.sizeHint().height());
    QSignalSpy closed(&caption, SIGNAL(sglCloseClicked()));
    QVERIFY(closed.isValid());
    // The close button starts hidden; showing it must widen the size hint.
    QVERIFY(!caption.isCloseButtonVisible());
    QCOMPARE(caption.closeButton()->objectName(), QStringLiteral("captionCloseButton"));
    const int narrow = caption.sizeHint().width();
    caption.setCloseButtonVisible(true);
    QVERIFY(caption.isCloseButtonVisible());
    QVERIFY(caption.sizeHint().width() > narrow);
    QVERIFY(ZVTest::showAndWait(&caption));
    QVERIFY(caption.rect().contains(caption.closeButton()->geometry()));
    QTest::mouseClick(caption.closeButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
}

void tst_ZVCaptionBar::drag_data()
{
    QTest::addColumn<bool>("movable");
    QTest::addColumn<bool>("moves");
    QTest::newRow("movable") << true << true;
    QTest::newRow("fixed") << false << false;
}

void tst_ZVCaptionBar::drag()
{
    QFETCH(bool, movable);
    QFETCH(bool, moves);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new ZVCaptionBar(&window);
    caption->setTitle(QStringLiteral("Rename"));
    caption->setMovable(movable);
    layout->addWidget(caption);
    layout->addStretch();
    window.resize(240, 120);
    window.move(100, 100);
    QVERIFY(ZVTest::showAndWait(&window));
    const QPoint start = window.frameGeometry().topLeft();
    // Press at (20,5), move to (50,25): a movable bar must shift the window's frame by the same
    // (30,20).
    send(caption, QEvent::MouseButtonPress, QPoint(20, 5), Qt::LeftButton);
    send(caption, QEvent::MouseMove, QPoint(50, 25), Qt::LeftButton);
    send(caption, QEvent::MouseButtonRelease, QPoint(50, 25), Qt::NoButton);
    const QPoint end = window.frameGeometry().topLeft();
    QCOMPARE(end - start, moves ? QPoint(30, 20) : QPoint(0, 0));
    // A move without the button pressed does nothing.
    send(caption, QEvent::MouseMove, QPoint(90, 90), Qt::NoButton);
    QCOMPARE(window.frameGeometry().topLeft(), end);
}

void tst_ZVCaptionBar::longTitleIsElided()
{
    ZVCaptionBar caption;
    caption.setTitle(QString(200, QLatin1Char('W')));
    caption.setCloseButtonVisible(true);
    caption.resize(160, caption.sizeHint().height());
    QVERIFY(ZVTest::showAndWait(&caption));
    const QImage image = caption.grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    // The close button's area keeps its own background: no title text runs under it.
    const QRect button = caption.closeButton()->geometry();
    // Samples two pixels left of the button at mid-height, scaled by the device pixel ratio
    // because grab() returns a high-DPI image; a light pixel means the 200 W's did not run into
    // the button.
    const QPoint left(int((button.left() - 2) * dpr), int(caption.height() / 2 * dpr));
    QCOMPARE(image.pixelColor(left).lightness() > 200, true);
}

ZV_TEST_MAIN(tst_ZVCaptionBar)
#include "tst_zvcaptionbar.moc"
