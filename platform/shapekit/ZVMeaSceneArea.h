#ifndef ZVMEASCENEAREA_H
#define ZVMEASCENEAREA_H

#include "shapekit_export.h"

#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include <functional>

class QGraphicsScene;

// The rectangle of the scene that an overlay item covers, followed for the item: it is read when
// the item follows a scene and taken again whenever the scene's rectangle changes. The item's
// geometry reads the copy and never the scene, whose rectangle may be computed from the bounds
// of its items (the overlay's own included).
class SHAPEKIT_EXPORT ZVMeaSceneArea
{
public:
    // Creates an area following no scene; @p changed is called with the new rectangle before the
    // area takes it (the item prepares its geometry change there).
    explicit ZVMeaSceneArea(std::function<void(const QRectF&)> changed);
    // Stops following the scene.
    ~ZVMeaSceneArea();
    ZVMeaSceneArea(const ZVMeaSceneArea&) = delete;
    ZVMeaSceneArea& operator=(const ZVMeaSceneArea&) = delete;

    // Follows @p scene from now on (null: none, an empty rectangle); following the same scene
    // again changes nothing.
    void Follow(QGraphicsScene* scene);
    // Returns the scene's rectangle as last taken.
    QRectF Rect() const { return m_rcArea; }

private:
    void take(const QRectF& rect);

    std::function<void(const QRectF&)> m_fnChanged;
    QPointer<QGraphicsScene> m_pScene;
    QMetaObject::Connection m_connection;
    QRectF m_rcArea;
};

#endif // ZVMEASCENEAREA_H
