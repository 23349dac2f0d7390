#ifndef CZVGRAPHICSSCENE_H
#define CZVGRAPHICSSCENE_H

#include "stagekit_export.h"

#include <QGraphicsScene>

class QGraphicsView;

// The graphics scene of one image view: its rectangle is the image's, fixed, and its QObject
// parent is the view that shows it.
class STAGEKIT_EXPORT CZVGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // Creates a scene over @p image, parented to @p view (which is not told to show it).
    CZVGraphicsScene(const QRectF& image, QGraphicsView* view);
    ~CZVGraphicsScene() override;

    // Returns the view given at construction.
    QGraphicsView* GetView() const;
};

#endif // CZVGRAPHICSSCENE_H
