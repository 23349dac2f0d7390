#ifndef SHAPEHUB_SCENE_P_H
#define SHAPEHUB_SCENE_P_H

#include <QPointF>

class QGraphicsScene;
class QGraphicsView;
class QMouseEvent;
class ZVMeaGraphItem;

// Helpers shared by the source files of the measurement manager; not part of its interface.
namespace shapehub_p
{
// Returns the view that shows @p scene: its QObject parent, or null.
QGraphicsView* viewOf(const QGraphicsScene* scene);
// Asks the viewport of @p scene's view to repaint.
void repaint(const QGraphicsScene* scene);
// Returns the scene point of @p e: its position in whole pixels, mapped by @p scene's view.
QPointF scenePoint(const QGraphicsScene* scene, const QMouseEvent* e);
// Remembers @p item as the item being drawn when the hit mode says an item is being drawn.
void noteDrawingItem(ZVMeaGraphItem* item);
// Forgets @p item as the item being drawn; when it was, the hit mode goes back to an armed tool
// (or to none when no tool is armed).
void forgetItem(ZVMeaGraphItem* item);
// Destroys @p item; when it was the item being drawn, the hit mode goes back to an armed tool
// (or to none when no tool is armed).
void destroyItem(ZVMeaGraphItem* item);
}

#endif // SHAPEHUB_SCENE_P_H
