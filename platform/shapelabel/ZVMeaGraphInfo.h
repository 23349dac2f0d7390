#ifndef ZVMEAGRAPHINFO_H
#define ZVMEAGRAPHINFO_H

#include "shapelabel_export.h"
#include "ZVMeaRecords.h"

#include <QGraphicsItem>
#include <QStringList>

// The data label of a measurement graphic: a child item that shows the graphic's name (while
// names are visible) and its value lines in a framed box.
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

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static _tagZVDATAINFO_DRAW_PROP s_tCurDataInfoDrawProp; // the style new labels get
    static bool s_graphNameVisible;                         // names are drawn

private:
    void layout();

    _tagZVDATAINFO_DRAW_PROP m_tDrawProp;
    QString m_strName;
    QStringList m_lstValues;
    bool m_bNameShown = false;
    QRectF m_rcBox;
    int m_iLayoutCount = 0;
};

#endif // ZVMEAGRAPHINFO_H
