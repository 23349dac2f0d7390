#ifndef ZVMEAGRAPHINFO_H
#define ZVMEAGRAPHINFO_H

#include "shapelabel_export.h"
#include "ZVMeaRecords.h"

#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QStaticText>
#include <QStringList>

// The data label of a measurement graphic: a child item that shows the graphic's name (while
// names are visible) and its value lines in a framed box. Fonts are measured and drawn at the
// application's font resolution, so a label keeps its size on screen and in exported images.
class SHAPELABEL_EXPORT ZVMeaGraphInfo : public QGraphicsItem
{
public:
    // Creates an empty label with the current label style, as a child of @p parent.
    explicit ZVMeaGraphInfo(QGraphicsItem* parent = nullptr);
    ~ZVMeaGraphInfo() override;

    // Sets the name and the value lines; the label is laid out again only when they change.
    void SetInfo(const QString& name, const QStringList& values);
    // Returns the name shown (while names are visible).
    QString GetName() const;
    // Returns the value lines shown.
    QStringList GetValues() const;
    // Returns the label's own style.
    _tagZVDATAINFO_DRAW_PROP GetDataInfoDrawProperty() const;
    // Restyles the label with @p prop.
    void SetDataInfoDrawProperty(const _tagZVDATAINFO_DRAW_PROP& prop);
    // Returns how many times the label was laid out (for tests).
    int GetLayoutCount() const;
    // Returns the lines drawn: the name first while it is shown, then the values.
    QStringList GetLines() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Returns the label style used when none was saved: light text on a translucent dark box.
    static _tagZVDATAINFO_DRAW_PROP DefaultDataInfoDrawProperty();
    // Returns @p font at the application's font resolution, which views and exported images
    // draw with (fonts made before the application object carry a guess).
    static QFont ResolvedFont(const QFont& font);
    // Returns the metrics of ResolvedFont(@p font).
    static QFontMetricsF FontMetrics(const QFont& font);

    static _tagZVDATAINFO_DRAW_PROP s_tCurDataInfoDrawProp; // the style new labels get
    static bool s_graphNameVisible;                         // names are drawn

protected:
    // Called before the label is drawn, so that its owner can bring the texts up to date with
    // values that changed behind its back (calibration, precision, name visibility).
    virtual void RefreshInfo();

private:
    void layout();

    _tagZVDATAINFO_DRAW_PROP m_tDrawProp;
    QString m_strName;
    QStringList m_lstValues;
    bool m_bNameShown = false;
    bool m_bRefreshing = false;
    QRectF m_rcBox;
    QStaticText m_staticText;
    int m_iLayoutCount = 0;
};

#endif // ZVMEAGRAPHINFO_H
