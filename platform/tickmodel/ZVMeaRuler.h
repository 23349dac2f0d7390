#ifndef ZVMEARULER_H
#define ZVMEARULER_H

#include "tickmodel_export.h"
#include "ZVObserver.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>

#include <memory>

class QGraphicsScene;
class ZVMeaSceneArea;

// Draw property of the ruler, shared by every view.
struct _tagZVMEA_RULER_DRAWPROP
{
    QColor colorRuler;      // ticks and numbers
    QColor colorBackground; // band behind them
    bool bNoBackground = true;
};

// The ruler overlay of one view: calibrated ticks along the top and left edges of the scene, in
// the applied calibration's unit (pixels without one) times the view's scale factor. Bands,
// ticks and numbers keep their size on screen whatever the zoom. A view's measurement manager
// creates it with the view's scene and adds it to the scene; it covers the rectangle of the
// scene it was made for, or of the scene it was added to, and follows that rectangle.
class TICKMODEL_EXPORT ZVMeaRuler : public QGraphicsItem
{
public:
    // Creates a hidden ruler for @p scene (not added to it).
    explicit ZVMeaRuler(QGraphicsScene* scene);
    ~ZVMeaRuler() override;

    // Sets the factor between this view's pixels and the calibration's pixels.
    void SetScaleFactor(float factor);
    // Returns the factor set last (1.0 at first).
    float GetScaleFactor() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Loads m_tDrawProp from its ini file (defaults for a missing or broken file).
    static void InitRulerDrawProperty();
    // Returns the default record: black ticks, white band, no band drawn.
    static _tagZVMEA_RULER_DRAWPROP DefaultRulerDrawProperty();
    // Returns the path of the ini file.
    static QString GetSettingsPath();
    // Returns the tick step in calibrated units for @p unitsPerPixel and a least gap of
    // @p minPixels pixels between ticks: 1, 2 or 5 times a power of ten.
    static double NiceStep(double unitsPerPixel, double minPixels);
    // Saves m_tDrawProp to its ini file.
    static void SaveRulerDrawProperty();
    // Removes every occurrence of @p observer from s_lstObserver.
    static void DetachObserver(ZVObserver* observer);

    static _tagZVMEA_RULER_DRAWPROP m_tDrawProp; // the style every ruler draws with
    static QList<ZVObserver*> s_lstObserver;     // panels registered by the measurement manager
    static int s_iSaveCount;                     // saves, for tests

protected:
    // Follows the rectangle of the scene the ruler joins.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    float m_fScaleFactor = 1.0f;
    std::unique_ptr<ZVMeaSceneArea> m_pArea; // the rectangle of the scene the ruler covers
};

#endif // ZVMEARULER_H
