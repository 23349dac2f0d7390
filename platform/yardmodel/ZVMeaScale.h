#ifndef ZVMEASCALE_H
#define ZVMEASCALE_H

#include "yardmodel_export.h"
#include "ZVObserver.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QString>

#include <memory>

class ZVMeaSceneArea;

// Draw property of the scale bar, shared by every view.
struct _tagZVMEA_SCALE_DRAWPROP
{
    QColor colorText;
    QColor colorBackground;
    bool bNoBackground = false;
    QColor colorScale;
    int iScaleWidth = 2;  // bar line width
    int iBorderWidth = 2;
    QColor colorBorder;
    QString strName;      // caption above the bar
    QFont fontText;
    int iLength = 0;      // bar length in calibrated units; 0 or less draws nothing, nor does a
                          // bar longer than ZVMeaScale::MaxBarPixels() on the scene
};

// The scale-bar overlay of one view: a bar of a calibrated length with its caption, in the
// lower right corner of the scene. The bar spans m_tDrawProp.iLength units of the applied
// calibration (pixels without one), taking the view's scale factor into account; a length,
// bar width or scale factor of 0 or less draws nothing. It covers the rectangle of the scene it
// joins and follows it.
class YARDMODEL_EXPORT ZVMeaScale : public QGraphicsItem
{
public:
    // Creates a hidden scale bar (the manager adds it to its scene).
    ZVMeaScale();
    ~ZVMeaScale() override;

    // Sets the factor between this view's pixels and the calibration's pixels.
    void SetScaleFactor(float factor);
    // Returns the factor set last (1.0 at first).
    float GetScaleFactor() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Returns a copy of m_tDrawProp.
    static inline _tagZVMEA_SCALE_DRAWPROP GetScaleDrawProperty() { return m_tDrawProp; }
    // Returns the default record.
    static _tagZVMEA_SCALE_DRAWPROP initScaleDrawProperty();
    // Sets m_tDrawProp to the default record and saves it.
    static void SetDefaultScaleDrawProperty();
    // Loads m_tDrawProp from its ini file (defaults for a missing or broken file).
    static void LoadScaleDrawProperty();
    // Saves m_tDrawProp to its ini file.
    static void SaveScaleDrawProperty();
    // Removes every occurrence of @p observer from s_lstObserver.
    static void DetachObserver(ZVObserver* observer);
    // Returns the path of the ini file.
    static QString GetSettingsPath();
    // Returns the rectangle the bar with its captions takes in a scene of @p sceneRect for a
    // view scale factor @p factor; empty when nothing is drawn.
    static QRectF ScaleBarRect(const QRectF& sceneRect, float factor);
    // Returns the longest bar that is drawn, in scene pixels.
    static double MaxBarPixels();

    static _tagZVMEA_SCALE_DRAWPROP m_tDrawProp; // the style every scale bar draws with
    static QList<ZVObserver*> s_lstObserver;     // panels registered by the measurement manager
    static int s_iSaveCount;                     // saves, for tests

protected:
    // Follows the rectangle of the scene the scale bar joins.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    float m_fScaleFactor = 1.0f;
    std::unique_ptr<ZVMeaSceneArea> m_pArea; // the rectangle of the scene the bar covers
};

#endif // ZVMEASCALE_H
