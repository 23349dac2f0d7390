#include "CZVGraphicsScene.h"

#include <QGraphicsView>

CZVGraphicsScene::CZVGraphicsScene(const QRectF& image, QGraphicsView* view)
    : QGraphicsScene(image, view)
{
}

CZVGraphicsScene::~CZVGraphicsScene() = default;

QGraphicsView* CZVGraphicsScene::GetView() const
{
    return qobject_cast<QGraphicsView*>(parent());
}

#include "moc_CZVGraphicsScene.cpp"
