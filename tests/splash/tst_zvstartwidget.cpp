/*
 * Qt Test cases for the start window ZVStartWidget. centredPosition is tested as a pure function
 * of desktop and window sizes. The constructed widget is checked to show itself frameless, with a
 * borderless label playing :/start.gif in a loop at the picture's size, placed centred on the
 * whole desktop. The embedded resource is checked directly as an uncompressed GIF of six 1000x424
 * frames.
 */
#include "ZVStartWidget.h"

#include "zvtest.h"

#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QResource>

class tst_ZVStartWidget : public QObject
{
    Q_OBJECT

private slots:
    void centredPosition_data();
    void centredPosition();
    void playsStartPicture();
    void centresOnWholeDesktop();
    void pictureResource();
};

void tst_ZVStartWidget::centredPosition_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");

    const QSize picture(1000, 424);
    // The expected point is (desktop − window) / 2 per axis: (1920 − 1000)/2 = 460 and (1080 −
    // 424)/2 = 328.
    QTest::addRow("1920x1080") << QSize(1920, 1080) << picture << QPoint(460, 328);
    QTest::addRow("1366x768") << QSize(1366, 768) << picture << QPoint(183, 172);
    QTest::addRow("two 1920x1080 screens side by side") << QSize(3840, 1080) << picture << QPoint(1420, 328);
    // A desktop narrower than the window gives a negative x: (801 − 1000)/2 truncates toward zero
    // to −99.
    QTest::addRow("desktop narrower than the window") << QSize(801, 600) << picture << QPoint(-99, 88);
}

void tst_ZVStartWidget::centredPosition()
{
    QFETCH(QSize, desktop);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);

    QCOMPARE(ZVStartWidget::centredPosition(desktop, window), expected);
}

void tst_ZVStartWidget::playsStartPicture()
{
    ZVStartWidget widget(nullptr);

    // No show() call is made, so the constructor must make the widget visible itself.
    QVERIFY(widget.isVisible());
    QVERIFY(widget.windowFlags().testFlag(Qt::FramelessWindowHint));

    auto* label = widget.findChild<QLabel*>();
    QVERIFY(label);
    QVERIFY(label->text().isEmpty());
    QVERIFY(label->hasScaledContents());
    auto* layout = qobject_cast<QHBoxLayout*>(widget.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->indexOf(label), 0);

    QMovie* movie = label->movie();
    QVERIFY(movie);
    QCOMPARE(movie->parent(), &widget);
    QCOMPARE(movie->fileName(), QStringLiteral(":/start.gif"));
    QVERIFY(movie->isValid());
    QCOMPARE(movie->format(), QByteArray("gif"));
    QCOMPARE(movie->state(), QMovie::Running);
    QCOMPARE(movie->frameCount(), 6);
    // QMovie reports -1 for a movie that loops forever.
    QCOMPARE(movie->loopCount(), -1);
    QCOMPARE(movie->frameRect().size(), QSize(1000, 424));
    QCOMPARE(widget.size(), QSize(1000, 424));

    QSignalSpy frames(movie, SIGNAL(frameChanged(int)));
    QVERIFY(frames.isValid());
    // Waiting for one frameChanged shows the animation really advances.
    QVERIFY(frames.wait());
    QCOMPARE(movie->currentPixmap().size(), QSize(1000, 424));
}

void tst_ZVStartWidget::centresOnWholeDesktop()
{
    ZVStartWidget widget(nullptr);

    // QDesktopWidget's size spans every screen, so two screens centre across both, as the
    // side-by-side data row expects.
    QCOMPARE(widget.pos(), ZVStartWidget::centredPosition(QApplication::desktop()->size(), widget.size()));
}

void tst_ZVStartWidget::pictureResource()
{
    QResource resource(QStringLiteral(":/start.gif"));
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    // A GIF must begin with the six-byte GIF89a signature. An uncompressed resource exposes those
    // bytes directly.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(resource.data()), 6), QByteArray("GIF89a"));

    QImageReader reader(QStringLiteral(":/start.gif"));
    QCOMPARE(reader.imageCount(), 6);
    QCOMPARE(reader.loopCount(), -1);
    for (int i = 0; i < 6; ++i) {
        const QImage frame = reader.read();
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(frame.size(), QSize(1000, 424));
        // Each of the six frames must be shown for 250 ms.
        QCOMPARE(reader.nextImageDelay(), 250);
    }
}

ZV_TEST_MAIN(tst_ZVStartWidget)

#include "tst_zvstartwidget.moc"
