#include "ZVMeaSceneArea.h"

#include <QGraphicsScene>

ZVMeaSceneArea::ZVMeaSceneArea(std::function<void(const QRectF&)> changed)
    : m_fnChanged(std::move(changed))
{
}

ZVMeaSceneArea::~ZVMeaSceneArea()
{
    QObject::disconnect(m_connection);
}

void ZVMeaSceneArea::Follow(QGraphicsScene* scene)
{
    if (scene && scene == m_pScene)
        return;
    QObject::disconnect(m_connection);
    m_connection = QMetaObject::Connection();
    m_pScene = scene;
    if (!scene) {
        take(QRectF());
        return;
    }
    m_connection = QObject::connect(scene, &QGraphicsScene::sceneRectChanged, scene,
                                    [this](const QRectF& rect) { take(rect); });
    // Read here, outside any geometry: a scene without a rectangle of its own computes it from
    // its items, whose overlays answer with their copies.
    take(scene->sceneRect());
}

void ZVMeaSceneArea::take(const QRectF& rect)
{
    if (rect == m_rcArea)
        return;
    if (m_fnChanged)
        m_fnChanged(rect);
    m_rcArea = rect;
}
