#ifndef ZVMEACLASSCNTMGR_H
#define ZVMEACLASSCNTMGR_H

#include "tallystore_export.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QGraphicsScene;
class QTransform;
class ZVMeaClassCntItem;

// One class of manual counting: its name, its colour and its count points.
struct _tagZVCLASS_CNT
{
    QString strName;
    QColor color;
    QVector<QPointF> vecPoints; // scene points
};

// Manual class counting of one view: the classes with their points, drawn as dots by one item
// in the view's scene, wherever the scene's rectangle reaches. A new point repaints only its own
// dot; counts are the classes' point counts, so totals and tables never walk the points.
class TALLYSTORE_EXPORT ZVMeaClassCntMgr
{
public:
    // Creates an empty class list for @p scene.
    explicit ZVMeaClassCntMgr(QGraphicsScene* scene);
    // Removes the dots from the scene.
    ~ZVMeaClassCntMgr();
    ZVMeaClassCntMgr(const ZVMeaClassCntMgr&) = delete;
    ZVMeaClassCntMgr& operator=(const ZVMeaClassCntMgr&) = delete;

    // Appends a class named tr("Class") + the first unused number, coloured from a fixed palette.
    void NewClassType();
    // Removes class @p row with its points; rows out of range are ignored.
    void DeleteClass(int row);
    // Removes every class and point.
    void DeleteAll();
    // Sets the colour of class @p row; rows out of range are ignored.
    void SetClassColor(int row, QColor color);
    // Returns the index of the class named exactly @p name, or -1.
    int IsClassNameExist(const QString& name);
    // Appends @p point to the current class and draws its dot; nothing without a current class.
    void AddPoint(const QPointF& point);
    // Maps every count point with @p transform (the view's image was turned or mirrored).
    void TransformPoints(const QTransform& transform);
    // Returns the number of points of all classes.
    int GetTotalCount();
    // Appends the header "Name", "Count", "Percentage", then one row per class: name, count and
    // 100 x count / total with two decimals and "%".
    void GetClassCountTableString(QList<QStringList>& rows);
    // Writes the table rows of GetClassCountTableString to the workbook @p path.
    void SaveToExcel(const QString& path);
    // Writes the workbook as above; returns false, any earlier file whole, and sets *@p reason
    // (the system's words) when it cannot.
    bool SaveToExcel(const QString& path, QString* reason);

    QList<_tagZVCLASS_CNT> m_lstClass; // the classes, in creation order
    int m_iCurClass;                   // index of the current class

    static bool s_bStartCount; // counting is on, in every view

    // Returns the colour of the @p n-th class made (from 1) in the fixed palette.
    static QColor PaletteColor(int n);
    // Returns the rectangle a dot at @p point covers, in scene coordinates.
    static QRectF DotRect(const QPointF& point);

private:
    ZVMeaClassCntItem* m_pItem; // draws every point of this manager; null once its scene deleted it
};

#endif // ZVMEACLASSCNTMGR_H
