/*
 * Tests for CZVGraphicsScene. The scene takes the given view as its QObject parent, so deleting
 * the view deletes the scene, yet it does not install itself as that view's scene. Its rectangle
 * stays fixed at the image rectangle passed in, including fractional and offset ones.
 */
#include "CZVGraphicsScene.h"

#include "zvtest.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QPointer>

class tst_CZVGraphicsScene : public QObject
{
    Q_OBJECT

private slots:
    void parentedToItsView();
    void fixedRectangle_data();
    void fixedRectangle();
};

void tst_CZVGraphicsScene::parentedToItsView()
{
    auto* view = new QGraphicsView;
    QPointer<CZVGraphicsScene> scene = new CZVGraphicsScene(QRectF(0, 0, 640, 480), view);
    QCOMPARE(scene->parent(), view);
    QCOMPARE(scene->GetView(), view);
    // Construction does not call setScene on the view.
    QVERIFY(!view->scene());
    delete view;
    // The QPointer becomes null once the view's deletion takes the scene with it.
    QVERIFY(scene.isNull());

    CZVGraphicsScene alone(QRectF(0, 0, 10, 10), nullptr);
    QCOMPARE(alone.GetView(), nullptr);
}

void tst_CZVGraphicsScene::fixedRectangle_data()
{
    QTest::addColumn<QRectF>("image");
    QTest::newRow("2592x1944") << QRectF(0, 0, 2592, 1944);
    QTest::newRow("fractional") << QRectF(0, 0, 800.6, 600.2);
    QTest::newRow("offset") << QRectF(-10, 5, 100, 50);
}

// Items beyond the image do not grow the scene.
void tst_CZVGraphicsScene::fixedRectangle()
{
    QFETCH(QRectF, image);
    QGraphicsView view;
    auto* scene = new CZVGraphicsScene(image, &view);
    QCOMPARE(scene->sceneRect(), image);
    // An item well below and right of the image would normally grow a computed scene rect; the
    // fixed one stays put.
    scene->addItem(new QGraphicsRectItem(QRectF(image.right() + 100, image.bottom() + 100, 50, 50)));
    QCOMPARE(scene->sceneRect(), image);
}

ZV_TEST_MAIN(tst_CZVGraphicsScene)
#include "tst_czvgraphicsscene.moc"
