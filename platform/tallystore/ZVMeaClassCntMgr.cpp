#include "ZVMeaClassCntMgr.h"

#include "ZVGlobalClass.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace
{
constexpr qreal kDotRadius = 5.0; // scene pixels
constexpr qreal kZValue = 950.0;  // above the graphics, below the ruler and the scale bar

QString tr(const char* text)
{
    return QCoreApplication::translate("ZVMeaClassCntMgr", text);
}
} // namespace

// Draws the count points of one class-count manager as dots in their classes' colours.
class ZVMeaClassCntItem : public QGraphicsItem
{
public:
    ZVMeaClassCntItem(const QList<_tagZVCLASS_CNT>* classes, const QRectF& area)
        : m_pClasses(classes)
        , m_rcArea(area.adjusted(-kDotRadius - 1, -kDotRadius - 1, kDotRadius + 1, kDotRadius + 1))
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemUsesExtendedStyleOption);
        setZValue(kZValue);
    }

    // The whole scene, fixed: a new dot then repaints only its own rectangle.
    QRectF boundingRect() const override { return m_rcArea; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        Q_UNUSED(widget)
        const QRectF exposed = option->exposedRect.adjusted(-kDotRadius - 1, -kDotRadius - 1, kDotRadius + 1, kDotRadius + 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor(0, 0, 0, 200), 1.0));
        for (const _tagZVCLASS_CNT& cls : *m_pClasses) {
            painter->setBrush(cls.color);
            for (const QPointF& p : cls.vecPoints) {
                if (exposed.contains(p))
                    painter->drawEllipse(p, kDotRadius, kDotRadius);
            }
        }
        painter->restore();
    }

private:
    const QList<_tagZVCLASS_CNT>* m_pClasses;
    QRectF m_rcArea;
};

bool ZVMeaClassCntMgr::s_bStartCount = false;

ZVMeaClassCntMgr::ZVMeaClassCntMgr(QGraphicsScene* scene)
    : m_iCurClass(0)
    , m_pScene(scene)
    , m_pItem(nullptr)
{
    if (scene) {
        m_pItem = new ZVMeaClassCntItem(&m_lstClass, scene->sceneRect());
        scene->addItem(m_pItem);
    }
}

ZVMeaClassCntMgr::~ZVMeaClassCntMgr()
{
    // A scene destroyed first has deleted the item with itself.
    if (m_pScene)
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
    const bool hadPoints = !m_lstClass.at(row).vecPoints.isEmpty();
    m_lstClass.removeAt(row);
    if (row < m_iCurClass)
        --m_iCurClass;
    m_iCurClass = std::max(0, std::min(m_iCurClass, m_lstClass.size() - 1));
    if (hadPoints && m_pScene && m_pItem)
        m_pItem->update();
}

void ZVMeaClassCntMgr::DeleteAll()
{
    m_lstClass.clear();
    m_iCurClass = 0;
    if (m_pScene && m_pItem)
        m_pItem->update();
}

void ZVMeaClassCntMgr::SetClassColor(int row, QColor color)
{
    if (row < 0 || row >= m_lstClass.size())
        return;
    m_lstClass[row].color = color;
    if (!m_lstClass.at(row).vecPoints.isEmpty() && m_pScene && m_pItem)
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
    m_lstClass[m_iCurClass].vecPoints.append(point);
    if (m_pScene && m_pItem)
        m_pItem->update(DotRect(point));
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
    QList<QStringList> rows;
    GetClassCountTableString(rows);
    ZVGlobalClass::SaveToExcel(path, rows);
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
