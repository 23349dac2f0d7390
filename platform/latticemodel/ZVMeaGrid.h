#ifndef ZVMEAGRID_H
#define ZVMEAGRID_H

#include "latticemodel_export.h"

#include <QColor>
#include <QGraphicsItem>
#include <QVector>

#include <memory>

class QGraphicsScene;
class ZVMeaSceneArea;

// Settings of the grid overlay, shared by every view.
struct _tagZVMEA_GRID_PROP
{
    int iType = 0;      // 0: given by rows and columns; 1: by a line interval
    int iRows = 10;     // 1 to 500
    int iColumns = 10;  // 1 to 500
    int iInterval = 100; // pixels between lines, at least 1
    int iLineStyle = 0; // Qt::SolidLine + index: solid, dash, dot, dash-dot, dash-dot-dot
    QColor colorLine;
};

// The grid overlay of one view, drawn over the whole scene rectangle from s_property with a
// one-pixel line on screen. Only the segments inside the exposed rectangle are drawn. It covers
// the rectangle of the scene it was made for, or of the scene it was added to, and follows it.
class LATTICEMODEL_EXPORT ZVMeaGrid : public QGraphicsItem
{
public:
    // Creates a hidden grid for @p scene (not added to it).
    explicit ZVMeaGrid(QGraphicsScene* scene);
    ~ZVMeaGrid() override;

    QRectF boundingRect() const override;
    // Draws only the lines inside the exposed rectangle.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Loads s_property from its ini file; values out of range give the defaults.
    static void InitGridProperty();
    // Saves s_property to its ini file.
    static void SaveGridProperty();
    // Sets s_property to the defaults and saves it.
    static void SetDefaultGridProperty();
    // Returns the default settings: ten rows and columns of solid translucent white lines.
    static _tagZVMEA_GRID_PROP DefaultGridProperty();
    // Returns the path of the ini file.
    static QString GetSettingsPath();
    // Appends to @p lines the grid segments of @p prop over @p area that lie in @p exposed, each
    // starting on a whole period @p dashPeriod (scene units) from the area's edge; interior lines
    // only. Returns false (nothing appended) for counts or an interval of 0 or less.
    static bool GridLines(const _tagZVMEA_GRID_PROP& prop, const QRectF& area, const QRectF& exposed,
                          qreal dashPeriod, QVector<QLineF>* lines);

    static _tagZVMEA_GRID_PROP s_property; // the settings every grid draws with
    static int s_iSaveCount;               // saves, for tests

protected:
    // Follows the rectangle of the scene the grid joins.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    std::unique_ptr<ZVMeaSceneArea> m_pArea; // the rectangle of the scene the grid covers
    QVector<QLineF> m_vecLines; // reused between paints
};

#endif // ZVMEAGRID_H
