#include "ZVMeaClassCntMgr.h"

#include "ZVGlobalClass.h"
#include "ZVMeaSceneArea.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace
{
constexpr qreal kDotRadius = 5.0; // scene pixels
constexpr qreal kZValue = 950.0;  // above the graphics, below the ruler and the scale bar

QString tr(const char* text)
{
    return QCoreApplication::translate("ZVMeaClassCntMgr", text);
}
} // namespace

// Draws the count points of one class-count manager as dots in their classes' colours. A grid of
// cells over the scene lists the points by position, so that repainting a small part (a new
// dot) looks at the points nearby only.
class ZVMeaClassCntItem : public QGraphicsItem
{
public:
    // Draws @p classes over the rectangle of @p scene, which it follows; @p owner is cleared when
    // the item is destroyed, also by its scene (QGraphicsScene::clear or the scene's own end).
    ZVMeaClassCntItem(const QList<_tagZVCLASS_CNT>* classes, QGraphicsScene* scene, ZVMeaClassCntItem** owner)
        : m_pClasses(classes)
        , m_ppOwner(owner)
        , m_tArea([this](const QRectF& area) { setArea(area); })
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemUsesExtendedStyleOption);
        setZValue(kZValue);
        m_tArea.Follow(scene);
    }

    ~ZVMeaClassCntItem() override
    {
        if (m_ppOwner)
            *m_ppOwner = nullptr;
    }

    // The whole scene: a new dot then repaints only its own rectangle.
    QRectF boundingRect() const override { return m_rcArea; }

    // Lists the point @p index of class @p cls, just appended at @p point.
    void PointAdded(int cls, int index, const QPointF& point)
    {
        if (m_bIndexed && cls <= kMaxIndexedClass) {
            m_vecCells[cellOf(point)].append(Entry{static_cast<quint16>(cls), static_cast<quint32>(index)});
            ++m_iIndexedPoints;
        }
        update(ZVMeaClassCntMgr::DotRect(point));
    }

    // Forgets the cell lists after classes were removed; they are made again when needed.
    void ClassesChanged()
    {
        m_bIndexed = false;
        m_vecCells.clear();
        update();
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        Q_UNUSED(widget)
        // QGraphicsScene::render() exposes the whole item and clips the painter instead.
        QRectF exposed = option->exposedRect;
        if (painter->hasClipping())
            exposed &= painter->clipBoundingRect();
        exposed.adjust(-kDotRadius - 1, -kDotRadius - 1, kDotRadius + 1, kDotRadius + 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor(0, 0, 0, 200), 1.0));
        const QRect cells = cellRange(exposed);
        if (cells.width() * cells.height() * 4 < m_iColumns * m_iRows && ensureIndexed())
            paintNearby(painter, exposed, cells);
        else
            paintAll(painter, exposed);
        painter->restore();
    }

private:
    // Covers @p area from now on; the cells follow it, so that dots are drawn wherever the
    // scene reaches (a turned image changes its scene).
    void setArea(const QRectF& area)
    {
        prepareGeometryChange();
        m_rcScene = area;
        m_rcArea = area.adjusted(-kDotRadius - 1, -kDotRadius - 1, kDotRadius + 1, kDotRadius + 1);
        m_iColumns = std::max(1, static_cast<int>(std::ceil(area.width() / kCell)));
        m_iRows = std::max(1, static_cast<int>(std::ceil(area.height() / kCell)));
        ClassesChanged();
    }

    struct Entry
    {
        quint16 cls;
        quint32 index;
    };

    static constexpr qreal kCell = 64.0;
    static constexpr int kMaxIndexedClass = 0xffff;

    int cellOf(const QPointF& point) const
    {
        const int column = std::clamp(static_cast<int>(std::floor((point.x() - m_rcScene.left()) / kCell)), 0, m_iColumns - 1);
        const int row = std::clamp(static_cast<int>(std::floor((point.y() - m_rcScene.top()) / kCell)), 0, m_iRows - 1);
        return row * m_iColumns + column;
    }

    // Returns the cells a dot centred in @p rect may sit in (points outside the scene are listed
    // in the border cells).
    QRect cellRange(const QRectF& rect) const
    {
        const QPoint first(cellOf(rect.topLeft()) % m_iColumns, cellOf(rect.topLeft()) / m_iColumns);
        const QPoint last(cellOf(rect.bottomRight()) % m_iColumns, cellOf(rect.bottomRight()) / m_iColumns);
        return QRect(first, last);
    }

    int pointCount() const
    {
        int total = 0;
        for (const _tagZVCLASS_CNT& cls : *m_pClasses)
            total += cls.vecPoints.size();
        return total;
    }

    // Makes the cell lists when they are missing or no longer match the classes (points changed
    // in the public list directly); false when there are too many classes to list.
    bool ensureIndexed()
    {
        if (m_pClasses->size() > kMaxIndexedClass + 1)
            return false;
        if (m_bIndexed && m_iIndexedPoints == pointCount())
            return true;
        m_vecCells = QVector<QVector<Entry>>(m_iColumns * m_iRows);
        m_iIndexedPoints = 0;
        for (int c = 0; c < m_pClasses->size(); ++c) {
            const QVector<QPointF>& points = m_pClasses->at(c).vecPoints;
            for (int i = 0; i < points.size(); ++i)
                m_vecCells[cellOf(points.at(i))].append(Entry{static_cast<quint16>(c), static_cast<quint32>(i)});
            m_iIndexedPoints += points.size();
        }
        m_bIndexed = true;
        return true;
    }

    void paintAll(QPainter* painter, const QRectF& exposed) const
    {
        for (const _tagZVCLASS_CNT& cls : *m_pClasses) {
            painter->setBrush(cls.color);
            for (const QPointF& p : cls.vecPoints) {
                if (exposed.contains(p))
                    painter->drawEllipse(p, kDotRadius, kDotRadius);
            }
        }
    }

    // Draws the points of the cells in @p cells that lie in @p exposed, in the order paintAll()
    // draws them, so that overlapping dots stack the same way.
    void paintNearby(QPainter* painter, const QRectF& exposed, const QRect& cells) const
    {
        QVector<Entry> found;
        for (int row = cells.top(); row <= cells.bottom(); ++row) {
            for (int column = cells.left(); column <= cells.right(); ++column) {
                for (const Entry& e : m_vecCells.at(row * m_iColumns + column)) {
                    if (exposed.contains(m_pClasses->at(e.cls).vecPoints.at(static_cast<int>(e.index))))
                        found.append(e);
                }
            }
        }
        std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
            return a.cls != b.cls ? a.cls < b.cls : a.index < b.index;
        });
        int brush = -1;
        for (const Entry& e : qAsConst(found)) {
            if (e.cls != brush) {
                brush = e.cls;
                painter->setBrush(m_pClasses->at(e.cls).color);
            }
            painter->drawEllipse(m_pClasses->at(e.cls).vecPoints.at(static_cast<int>(e.index)), kDotRadius, kDotRadius);
        }
    }

    const QList<_tagZVCLASS_CNT>* m_pClasses;
    ZVMeaClassCntItem** m_ppOwner;
    QRectF m_rcScene;
    QRectF m_rcArea;
    int m_iColumns = 1;
    int m_iRows = 1;
    QVector<QVector<Entry>> m_vecCells;
    int m_iIndexedPoints = 0;
    bool m_bIndexed = false;
    ZVMeaSceneArea m_tArea;
};

bool ZVMeaClassCntMgr::s_bStartCount = false;

ZVMeaClassCntMgr::ZVMeaClassCntMgr(QGraphicsScene* scene)
    : m_iCurClass(0)
    , m_pItem(nullptr)
{
    if (scene) {
        m_pItem = new ZVMeaClassCntItem(&m_lstClass, scene, &m_pItem);
        scene->addItem(m_pItem);
    }
}

ZVMeaClassCntMgr::~ZVMeaClassCntMgr()
{
    // An item its scene deleted has cleared m_pItem.
    delete m_pItem;
}

void ZVMeaClassCntMgr::NewClassType()
{
    const QString stem = tr("Class");
    int n = 1;
    while (IsClassNameExist(stem + QString::number(n)) >= 0)
        ++n;
    _tagZVCLASS_CNT cls;
    cls.strName = stem + QString::number(n);
    cls.color = PaletteColor(n);
    m_lstClass.append(cls);
}

void ZVMeaClassCntMgr::DeleteClass(int row)
{
    if (row < 0 || row >= m_lstClass.size())
        return;
    m_lstClass.removeAt(row);
    if (row < m_iCurClass)
        --m_iCurClass;
    m_iCurClass = std::max(0, std::min(m_iCurClass, m_lstClass.size() - 1));
    if (m_pItem)
        m_pItem->ClassesChanged();
}

void ZVMeaClassCntMgr::DeleteAll()
{
    m_lstClass.clear();
    m_iCurClass = 0;
    if (m_pItem)
        m_pItem->ClassesChanged();
}

void ZVMeaClassCntMgr::SetClassColor(int row, QColor color)
{
    if (row < 0 || row >= m_lstClass.size())
        return;
    m_lstClass[row].color = color;
    if (!m_lstClass.at(row).vecPoints.isEmpty() && m_pItem)
        m_pItem->update();
}

int ZVMeaClassCntMgr::IsClassNameExist(const QString& name)
{
    for (int i = 0; i < m_lstClass.size(); ++i) {
        if (m_lstClass.at(i).strName == name)
            return i;
    }
    return -1;
}

void ZVMeaClassCntMgr::AddPoint(const QPointF& point)
{
    if (m_iCurClass < 0 || m_iCurClass >= m_lstClass.size())
        return;
    QVector<QPointF>& points = m_lstClass[m_iCurClass].vecPoints;
    points.append(point);
    if (m_pItem)
        m_pItem->PointAdded(m_iCurClass, points.size() - 1, point);
}

void ZVMeaClassCntMgr::TransformPoints(const QTransform& transform)
{
    bool moved = false;
    for (_tagZVCLASS_CNT& cls : m_lstClass) {
        for (QPointF& point : cls.vecPoints) {
            point = transform.map(point);
            moved = true;
        }
    }
    if (moved && m_pItem)
        m_pItem->ClassesChanged();
}

int ZVMeaClassCntMgr::GetTotalCount()
{
    int total = 0;
    for (const _tagZVCLASS_CNT& cls : qAsConst(m_lstClass))
        total += cls.vecPoints.size();
    return total;
}

void ZVMeaClassCntMgr::GetClassCountTableString(QList<QStringList>& rows)
{
    rows.append(QStringList{tr("Name"), tr("Count"), tr("Percentage")});
    const int total = GetTotalCount();
    for (const _tagZVCLASS_CNT& cls : qAsConst(m_lstClass)) {
        const int count = cls.vecPoints.size();
        const double percent = total > 0 ? 100.0 * count / total : 0.0;
        rows.append(QStringList{cls.strName, QString::number(count), QString::number(percent, 'f', 2) + QLatin1Char('%')});
    }
}

void ZVMeaClassCntMgr::SaveToExcel(const QString& path)
{
    SaveToExcel(path, nullptr);
}

bool ZVMeaClassCntMgr::SaveToExcel(const QString& path, QString* reason)
{
    QList<QStringList> rows;
    GetClassCountTableString(rows);
    return ZVGlobalClass::SaveToExcel(path, rows, reason);
}

QColor ZVMeaClassCntMgr::PaletteColor(int n)
{
    static const QRgb palette[] = {0xffe6194b, 0xff3cb44b, 0xffffe119, 0xff4363d8, 0xfff58231, 0xff911eb4,
                                   0xff46f0f0, 0xfff032e6, 0xffbcf60c, 0xfffabebe, 0xff008080, 0xffe6beff};
    constexpr int size = sizeof palette / sizeof palette[0];
    const int index = ((n - 1) % size + size) % size;
    return QColor::fromRgba(palette[index]);
}

QRectF ZVMeaClassCntMgr::DotRect(const QPointF& point)
{
    const qreal r = kDotRadius + 1;
    return QRectF(point.x() - r, point.y() - r, 2 * r, 2 * r);
}
