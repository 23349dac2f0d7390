#include "ZVMeaGraphItem.h"

#include "ZVMeaSettings.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QSettings>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{

// A pick runs the measurement channel, whose receivers may delete the picked item; a guard on the
// stack learns of that from the item's destructor.
struct DestroyGuard
{
    explicit DestroyGuard(const ZVMeaGraphItem* watched);
    ~DestroyGuard();

    const ZVMeaGraphItem* item;
    bool destroyed = false;
    DestroyGuard* next;
};

DestroyGuard* s_pGuards = nullptr;

DestroyGuard::DestroyGuard(const ZVMeaGraphItem* watched)
    : item(watched)
    , next(s_pGuards)
{
    s_pGuards = this;
}

DestroyGuard::~DestroyGuard()
{
    for (DestroyGuard** link = &s_pGuards; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

ZVMeaGraphItem* s_pDrawingItem = nullptr;

// What the labels were last laid out with; a difference from the class-wide values starts a new
// generation, which every label notices before it is drawn again.
struct InfoSnapshot
{
    double dLengthPerPixel = 0.0;
    QString strUnit;
    uint uiPrecision = 0;
    bool bNameVisible = false;
    quint32 uiGeneration = 1;
};

InfoSnapshot& infoSnapshot()
{
    static InfoSnapshot snapshot;
    return snapshot;
}

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

quint32 currentInfoGeneration()
{
    InfoSnapshot& snap = infoSnapshot();
    const _tagZVCALIBRATION& cal = ZVMeaGraphItem::s_tCalibration;
    if (!sameDouble(snap.dLengthPerPixel, cal.dLengthPerPixel) || snap.strUnit != cal.strUnit
        || snap.uiPrecision != ZVMeaGraphItem::s_uiPrecision || snap.bNameVisible != ZVMeaGraphInfo::s_graphNameVisible) {
        snap.dLengthPerPixel = cal.dLengthPerPixel;
        snap.strUnit = cal.strUnit;
        snap.uiPrecision = ZVMeaGraphItem::s_uiPrecision;
        snap.bNameVisible = ZVMeaGraphInfo::s_graphNameVisible;
        ++snap.uiGeneration;
    }
    return snap.uiGeneration;
}

constexpr uint kDefaultPrecision = 3;

const char* const kGroupGraphics = "Graphics";
const char* const kGroupLabel = "Label";
const char* const kGroupMeasure = "Measure";
const char* const kGroupCalibration = "Calibration";

// The class-wide values as they stand in the ini file, so that a save of unchanged values writes
// nothing (a pick saves the picked item's style).
struct SavedStyle
{
    bool bValid = false;
    _tagZVGRAPH_DRAW_PROP graph;
    _tagZVDATAINFO_DRAW_PROP info;
    bool bNameVisible = false;
};

struct SavedMeasure
{
    bool bValid = false;
    uint uiPrecision = 0;
    _tagZVCALIBRATION calibration;
};

SavedStyle& savedStyle()
{
    static SavedStyle saved;
    return saved;
}

SavedMeasure& savedMeasure()
{
    static SavedMeasure saved;
    return saved;
}

bool sameGraph(const _tagZVGRAPH_DRAW_PROP& a, const _tagZVGRAPH_DRAW_PROP& b)
{
    return a.penLine == b.penLine && a.brushLine == b.brushLine && a.penAux == b.penAux && a.brushAux == b.brushAux
        && a.iAux == b.iAux && a.usAux == b.usAux;
}

bool sameInfo(const _tagZVDATAINFO_DRAW_PROP& a, const _tagZVDATAINFO_DRAW_PROP& b)
{
    return a.penBorder == b.penBorder && a.brushBackground == b.brushBackground && a.fontText == b.fontText
        && a.bNoBackground == b.bNoBackground;
}

bool sameCalibration(const _tagZVCALIBRATION& a, const _tagZVCALIBRATION& b)
{
    return a.strName == b.strName && a.strUnit == b.strUnit && sameDouble(a.dLength, b.dLength)
        && sameDouble(a.dPixels, b.dPixels) && sameDouble(a.dLengthPerPixel, b.dLengthPerPixel)
        && a.strImageSize == b.strImageSize;
}

QPointer<QSettings> s_pLongLivedSettings;

// One settings object lives as long as the application and keeps the file parsed; without an
// application object a short-lived one is used.
class SettingsRef
{
public:
    SettingsRef()
    {
        if (QCoreApplication::instance()) {
            if (!s_pLongLivedSettings)
                s_pLongLivedSettings = open(QCoreApplication::instance());
            m_pSettings = s_pLongLivedSettings;
        } else {
            m_pOwned.reset(open(nullptr));
            m_pSettings = m_pOwned.get();
        }
    }

    QSettings* operator->() const { return m_pSettings; }
    QSettings& operator*() const { return *m_pSettings; }

private:
    static QSettings* open(QObject* parent)
    {
        auto* settings = new QSettings(ZVMeaGraphItem::GetSettingsPath(), QSettings::IniFormat, parent);
        settings->setIniCodec("UTF-8");
        return settings;
    }

    QSettings* m_pSettings = nullptr;
    std::unique_ptr<QSettings> m_pOwned;
};

// Solid to dash-dot-dot: the line styles the panels offer.
Qt::PenStyle readPenStyle(const QSettings& s, const QString& key, int low, Qt::PenStyle fallback)
{
    return static_cast<Qt::PenStyle>(ZVMeaSettings::ReadInt(s, key, low, Qt::DashDotDotLine, fallback));
}

// Plain colour and hatch patterns; gradients and textures are not stored.
Qt::BrushStyle readBrushStyle(const QSettings& s, const QString& key, Qt::BrushStyle fallback)
{
    return static_cast<Qt::BrushStyle>(ZVMeaSettings::ReadInt(s, key, Qt::NoBrush, Qt::DiagCrossPattern, fallback));
}

QPen readPen(const QSettings& s, const QString& prefix, const QPen& fallback, int lowestStyle)
{
    QPen pen = fallback;
    pen.setColor(ZVMeaSettings::ReadColor(s, prefix + QLatin1String("Color"), fallback.color()));
    pen.setWidthF(ZVMeaSettings::ReadDouble(s, prefix + QLatin1String("Width"), 0.0, 100.0, fallback.widthF()));
    pen.setStyle(readPenStyle(s, prefix + QLatin1String("Style"), lowestStyle, fallback.style()));
    const int cap = ZVMeaSettings::ReadInt(s, prefix + QLatin1String("Cap"), Qt::FlatCap, Qt::RoundCap, fallback.capStyle());
    if (cap == Qt::FlatCap || cap == Qt::SquareCap || cap == Qt::RoundCap)
        pen.setCapStyle(static_cast<Qt::PenCapStyle>(cap));
    const int join = ZVMeaSettings::ReadInt(s, prefix + QLatin1String("Join"), Qt::MiterJoin, Qt::RoundJoin, fallback.joinStyle());
    if (join == Qt::MiterJoin || join == Qt::BevelJoin || join == Qt::RoundJoin)
        pen.setJoinStyle(static_cast<Qt::PenJoinStyle>(join));
    return pen;
}

QBrush readBrush(const QSettings& s, const QString& prefix, const QBrush& fallback)
{
    return QBrush(ZVMeaSettings::ReadColor(s, prefix + QLatin1String("Color"), fallback.color()),
                  readBrushStyle(s, prefix + QLatin1String("Style"), fallback.style()));
}

void writePen(QSettings& s, const QString& prefix, const QPen& pen)
{
    s.setValue(prefix + QLatin1String("Color"), ZVMeaSettings::ColorText(pen.color()));
    s.setValue(prefix + QLatin1String("Width"), pen.widthF());
    s.setValue(prefix + QLatin1String("Style"), static_cast<int>(pen.style()));
    s.setValue(prefix + QLatin1String("Cap"), static_cast<int>(pen.capStyle()));
    s.setValue(prefix + QLatin1String("Join"), static_cast<int>(pen.joinStyle()));
}

void writeBrush(QSettings& s, const QString& prefix, const QBrush& brush)
{
    s.setValue(prefix + QLatin1String("Color"), ZVMeaSettings::ColorText(brush.color()));
    s.setValue(prefix + QLatin1String("Style"), static_cast<int>(brush.style()));
}

void writeStyle(QSettings& s, const _tagZVGRAPH_DRAW_PROP& graph, const _tagZVDATAINFO_DRAW_PROP& info, bool names)
{
    s.beginGroup(QLatin1String(kGroupGraphics));
    writePen(s, QStringLiteral("Line"), graph.penLine);
    writeBrush(s, QStringLiteral("Fill"), graph.brushLine);
    writePen(s, QStringLiteral("Aux"), graph.penAux);
    writeBrush(s, QStringLiteral("AuxFill"), graph.brushAux);
    s.setValue(QStringLiteral("HandleSize"), graph.iAux);
    s.setValue(QStringLiteral("TickLength"), graph.usAux);
    s.endGroup();
    s.beginGroup(QLatin1String(kGroupLabel));
    writePen(s, QStringLiteral("Border"), info.penBorder);
    writeBrush(s, QStringLiteral("Background"), info.brushBackground);
    s.setValue(QStringLiteral("Font"), info.fontText.toString());
    s.setValue(QStringLiteral("NoBackground"), info.bNoBackground);
    s.setValue(QStringLiteral("ShowName"), names);
    s.endGroup();
}

void writeMeasure(QSettings& s, uint precision, const _tagZVCALIBRATION& calibration)
{
    s.beginGroup(QLatin1String(kGroupMeasure));
    s.setValue(QStringLiteral("Precision"), precision);
    s.endGroup();
    s.beginGroup(QLatin1String(kGroupCalibration));
    s.setValue(QStringLiteral("Name"), calibration.strName);
    s.setValue(QStringLiteral("Unit"), calibration.strUnit);
    s.setValue(QStringLiteral("Length"), calibration.dLength);
    s.setValue(QStringLiteral("Pixels"), calibration.dPixels);
    s.setValue(QStringLiteral("LengthPerPixel"), calibration.dLengthPerPixel);
    s.setValue(QStringLiteral("ImageSize"), calibration.strImageSize);
    s.endGroup();
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ZVMeaGraphItem", text);
}

void fillDataTypeNames(QMap<_tagZVGRAPH_DATA_TYPE, QString>& names)
{
    names.clear();
    names.insert(ZVGRAPH_DATA_LENGTH, tr("Length"));
    names.insert(ZVGRAPH_DATA_ANGLE, tr("Angle"));
    names.insert(ZVGRAPH_DATA_AREA, tr("Area"));
    names.insert(ZVGRAPH_DATA_PERIMETER, tr("Perimeter"));
    names.insert(ZVGRAPH_DATA_WIDTH, tr("Width"));
    names.insert(ZVGRAPH_DATA_HEIGHT, tr("Height"));
}

QMap<_tagZVGRAPH_DATA_TYPE, QString> initialDataTypeNames()
{
    QMap<_tagZVGRAPH_DATA_TYPE, QString> names;
    fillDataTypeNames(names);
    return names;
}

} // namespace

// The label of a measurement item: it asks its item for fresh texts before it is drawn, and a
// press on it picks the item.
class ZVMeaItemLabel : public ZVMeaGraphInfo
{
public:
    explicit ZVMeaItemLabel(ZVMeaGraphItem* item)
        : ZVMeaGraphInfo(item)
        , m_pItem(item)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }

protected:
    void RefreshInfo() override { m_pItem->refreshGraphInfo(); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { m_pItem->pick(event); }

private:
    ZVMeaGraphItem* m_pItem;
};

_tagZVGRAPH_HIT_INFO ZVMeaGraphItem::s_tGrpHitInfo;
_tagZVGRAPH_DRAW_PROP ZVMeaGraphItem::s_tCurGrpDrawProp = ZVMeaGraphItem::DefaultDrawProperty();
_tagZVCALIBRATION ZVMeaGraphItem::s_tCalibration;
uint ZVMeaGraphItem::s_uiPrecision = kDefaultPrecision;
QMap<_tagZVGRAPH_DATA_TYPE, QString> ZVMeaGraphItem::s_mapDataTypeString = initialDataTypeNames();
QList<ZVObserver*> ZVMeaGraphItem::s_lstObserver;
int ZVMeaGraphItem::s_iSaveCount = 0;

ZVMeaGraphItem::ZVMeaGraphItem()
    : m_pGraphInfo(nullptr)
    , m_tGrpDrawProp(s_tCurGrpDrawProp)
    , m_bSelected(false)
    , m_uiLayerId(0)
    , m_dTolerance(0.0)
    , m_fScaleFactor(1.0f)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    m_pGraphInfo = new ZVMeaItemLabel(this);
}

ZVMeaGraphItem::~ZVMeaGraphItem()
{
    for (DestroyGuard* guard = s_pGuards; guard; guard = guard->next) {
        if (guard->item == this)
            guard->destroyed = true;
    }
    if (s_pDrawingItem == this)
        s_pDrawingItem = nullptr;
}

void ZVMeaGraphItem::SetDrawProperty(_tagZVGRAPH_DRAW_PROP graph, _tagZVDATAINFO_DRAW_PROP info)
{
    prepareGeometryChange();
    m_tGrpDrawProp = graph;
    if (m_pGraphInfo)
        m_pGraphInfo->SetDataInfoDrawProperty(info);
    update();
}

void ZVMeaGraphItem::SetGraphicsDataType(const QString& name)
{
    SelectDataType(name);
}

void ZVMeaGraphItem::UpdateScaleFactor()
{
    float factor = 1.0f;
    if (QGraphicsScene* itemScene = scene()) {
        bool ok = false;
        const float stored = itemScene->property(ZVMEA_SCALE_FACTOR_PROPERTY).toFloat(&ok);
        if (ok && std::isfinite(stored) && stored > 0.0f)
            factor = stored;
    }
    m_fScaleFactor = factor;
}

void ZVMeaGraphItem::AddAllCtrlPoint(const QVector<QPointF>& points)
{
    PlaceAllCtrlPoints(points);
}

void ZVMeaGraphItem::sNotify(int code, void* data)
{
    // Receivers may register or leave while they are called: the walk goes over a copy and calls
    // only those still registered.
    const QList<ZVObserver*> snapshot = s_lstObserver;
    for (int i = snapshot.size() - 1; i >= 0; --i) {
        ZVObserver* observer = snapshot.at(i);
        if (observer && s_lstObserver.contains(observer))
            observer->UpdateObserver(code, data);
    }
}

void ZVMeaGraphItem::AddObserver(ZVObserver* observer)
{
    s_lstObserver.append(observer);
}

void ZVMeaGraphItem::DetachObserver(ZVObserver* observer)
{
    s_lstObserver.removeAll(observer);
}

void ZVMeaGraphItem::InitStaticProperty()
{
    fillDataTypeNames(s_mapDataTypeString);
    bool readable = false;
    {
        SettingsRef s;
        s->sync();
        readable = s->status() == QSettings::NoError;
    }
    if (!readable) {
        // The file cannot be parsed, and QSettings would never write over it: it is replaced by
        // the defaults, and the settings object that failed on it is dropped.
        delete s_pLongLivedSettings.data();
        ZVMeaSettings::WriteIni(GetSettingsPath(), [](QSettings& fresh) {
            writeStyle(fresh, DefaultDrawProperty(), ZVMeaGraphInfo::DefaultDataInfoDrawProperty(), false);
            writeMeasure(fresh, kDefaultPrecision, _tagZVCALIBRATION());
        });
    }
    SettingsRef s;
    const _tagZVGRAPH_DRAW_PROP graphDefault = DefaultDrawProperty();
    const _tagZVDATAINFO_DRAW_PROP infoDefault = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();

    _tagZVGRAPH_DRAW_PROP graph = graphDefault;
    _tagZVDATAINFO_DRAW_PROP info = infoDefault;
    bool names = false;
    uint precision = kDefaultPrecision;
    _tagZVCALIBRATION calibration;
    if (readable) {
        s->beginGroup(QLatin1String(kGroupGraphics));
        graph.penLine = readPen(*s, QStringLiteral("Line"), graphDefault.penLine, Qt::SolidLine);
        graph.brushLine = readBrush(*s, QStringLiteral("Fill"), graphDefault.brushLine);
        graph.penAux = readPen(*s, QStringLiteral("Aux"), graphDefault.penAux, Qt::NoPen);
        graph.brushAux = readBrush(*s, QStringLiteral("AuxFill"), graphDefault.brushAux);
        graph.iAux = ZVMeaSettings::ReadInt(*s, QStringLiteral("HandleSize"), 0, 64, graphDefault.iAux);
        graph.usAux = static_cast<quint16>(ZVMeaSettings::ReadInt(*s, QStringLiteral("TickLength"), 0, 64, graphDefault.usAux));
        s->endGroup();

        s->beginGroup(QLatin1String(kGroupLabel));
        info.penBorder = readPen(*s, QStringLiteral("Border"), infoDefault.penBorder, Qt::NoPen);
        info.brushBackground = readBrush(*s, QStringLiteral("Background"), infoDefault.brushBackground);
        const QString fontText = s->value(QStringLiteral("Font")).toString();
        QFont font;
        info.fontText = !fontText.isEmpty() && font.fromString(fontText) ? font : infoDefault.fontText;
        info.bNoBackground = ZVMeaSettings::ReadBool(*s, QStringLiteral("NoBackground"), infoDefault.bNoBackground);
        names = ZVMeaSettings::ReadBool(*s, QStringLiteral("ShowName"), false);
        s->endGroup();

        s->beginGroup(QLatin1String(kGroupMeasure));
        precision = static_cast<uint>(ZVMeaSettings::ReadInt(*s, QStringLiteral("Precision"), 0, kMaxPrecision, kDefaultPrecision));
        s->endGroup();

        s->beginGroup(QLatin1String(kGroupCalibration));
        const double length = ZVMeaSettings::ReadDouble(*s, QStringLiteral("Length"), 0.0, HUGE_VAL, 0.0);
        const double pixels = ZVMeaSettings::ReadDouble(*s, QStringLiteral("Pixels"), 0.0, HUGE_VAL, 0.0);
        const QString unit = s->value(QStringLiteral("Unit")).toString();
        if (length > 0.0 && pixels > 0.0 && !unit.isEmpty()) {
            calibration.strName = s->value(QStringLiteral("Name")).toString();
            calibration.strUnit = unit;
            calibration.dLength = length;
            calibration.dPixels = pixels;
            calibration.dLengthPerPixel = length / pixels;
            calibration.strImageSize = s->value(QStringLiteral("ImageSize")).toString();
        }
        s->endGroup();
    }

    s_tCurGrpDrawProp = graph;
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = info;
    ZVMeaGraphInfo::s_graphNameVisible = names;
    s_uiPrecision = precision;
    s_tCalibration = calibration;

    // The first save after loading writes the file, which also replaces values that were
    // missing or out of range; later saves of unchanged values write nothing.
    SavedStyle& style = savedStyle();
    style.bValid = false;
    style.graph = graph;
    style.info = info;
    style.bNameVisible = names;
    SavedMeasure& measure = savedMeasure();
    measure.bValid = false;
    measure.uiPrecision = precision;
    measure.calibration = calibration;
    InvalidateGraphInfo();
}

void ZVMeaGraphItem::SaveCurrentDrawProperty()
{
    ++s_iSaveCount;
    SavedStyle& saved = savedStyle();
    if (saved.bValid && sameGraph(saved.graph, s_tCurGrpDrawProp)
        && sameInfo(saved.info, ZVMeaGraphInfo::s_tCurDataInfoDrawProp)
        && saved.bNameVisible == ZVMeaGraphInfo::s_graphNameVisible)
        return;
    SettingsRef s;
    const _tagZVGRAPH_DRAW_PROP& graph = s_tCurGrpDrawProp;
    const _tagZVDATAINFO_DRAW_PROP& info = ZVMeaGraphInfo::s_tCurDataInfoDrawProp;
    writeStyle(*s, graph, info, ZVMeaGraphInfo::s_graphNameVisible);
    s->sync();
    saved.bValid = s->status() == QSettings::NoError;
    saved.graph = graph;
    saved.info = info;
    saved.bNameVisible = ZVMeaGraphInfo::s_graphNameVisible;
}

void ZVMeaGraphItem::SavePrecisionCalibration()
{
    ++s_iSaveCount;
    SavedMeasure& saved = savedMeasure();
    if (saved.bValid && saved.uiPrecision == s_uiPrecision && sameCalibration(saved.calibration, s_tCalibration))
        return;
    SettingsRef s;
    writeMeasure(*s, s_uiPrecision, s_tCalibration);
    s->sync();
    saved.bValid = s->status() == QSettings::NoError;
    saved.uiPrecision = s_uiPrecision;
    saved.calibration = s_tCalibration;
}

void ZVMeaGraphItem::SetDefaultDrawProperty()
{
    s_tCurGrpDrawProp = DefaultDrawProperty();
    ZVMeaGraphInfo::s_tCurDataInfoDrawProp = ZVMeaGraphInfo::DefaultDataInfoDrawProperty();
    SaveCurrentDrawProperty();
}

QStringList ZVMeaGraphItem::GetDataTypeHeaderLabels()
{
    QStringList labels;
    labels << tr("Type") << tr("Name");
    const QString unit = GetLengthUnit();
    for (auto it = s_mapDataTypeString.cbegin(); it != s_mapDataTypeString.cend(); ++it) {
        QString suffix;
        switch (it.key()) {
        case ZVGRAPH_DATA_ANGLE:
            suffix = QStringLiteral("°");
            break;
        case ZVGRAPH_DATA_AREA:
            suffix = unit + QStringLiteral("²");
            break;
        case ZVGRAPH_DATA_PIXELS:
            suffix = QStringLiteral("px");
            break;
        case ZVGRAPH_DATA_TEMPLATE:
            break;
        default:
            suffix = unit;
            break;
        }
        labels << (suffix.isEmpty() ? it.value() : it.value() + QLatin1Char('(') + suffix + QLatin1Char(')'));
    }
    return labels;
}

bool ZVMeaGraphItem::IsCalibrationApplied()
{
    const double lpp = s_tCalibration.dLengthPerPixel;
    return std::isfinite(lpp) && lpp > 0.0 && !s_tCalibration.strUnit.isEmpty();
}

double ZVMeaGraphItem::GetLengthPerPixel()
{
    return IsCalibrationApplied() ? s_tCalibration.dLengthPerPixel : 1.0;
}

QString ZVMeaGraphItem::GetLengthUnit()
{
    return IsCalibrationApplied() ? s_tCalibration.strUnit : QStringLiteral("px");
}

int ZVMeaGraphItem::GetPrecision()
{
    return static_cast<int>(std::min(s_uiPrecision, kMaxPrecision));
}

QString ZVMeaGraphItem::FormatLength(double pixels, float scaleFactor)
{
    return QString::number(pixels * static_cast<double>(scaleFactor) * GetLengthPerPixel(), 'f', GetPrecision());
}

QString ZVMeaGraphItem::FormatArea(double squarePixels, float scaleFactor)
{
    const double side = static_cast<double>(scaleFactor) * GetLengthPerPixel();
    return QString::number(squarePixels * side * side, 'f', GetPrecision());
}

QString ZVMeaGraphItem::GetDataTypeSymbol(_tagZVGRAPH_DATA_TYPE type)
{
    switch (type) {
    case ZVGRAPH_DATA_LENGTH:
        return tr("L");
    case ZVGRAPH_DATA_ANGLE:
        return tr("∠");
    case ZVGRAPH_DATA_AREA:
        return tr("A");
    case ZVGRAPH_DATA_PERIMETER:
        return tr("P");
    case ZVGRAPH_DATA_WIDTH:
        return tr("W");
    case ZVGRAPH_DATA_HEIGHT:
        return tr("H");
    case ZVGRAPH_DATA_RADIUS:
        return tr("R");
    case ZVGRAPH_DATA_PIXELS:
        return tr("N");
    case ZVGRAPH_DATA_TEMPLATE:
        break;
    }
    return s_mapDataTypeString.value(type);
}

QString ZVMeaGraphItem::FormatAngle(double degrees)
{
    return QString::number(degrees, 'f', GetPrecision());
}

_tagZVGRAPH_DRAW_PROP ZVMeaGraphItem::DefaultDrawProperty()
{
    _tagZVGRAPH_DRAW_PROP prop;
    prop.penLine = QPen(QColor(255, 214, 0), 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    prop.brushLine = QBrush(QColor(255, 214, 0, 40), Qt::NoBrush);
    prop.penAux = QPen(QColor(255, 255, 255), 1.0, Qt::SolidLine);
    prop.brushAux = QBrush(QColor(0, 120, 215), Qt::SolidPattern);
    prop.iAux = 7;  // side of a control-point handle, in pixels
    prop.usAux = 6; // half length of the end ticks of lines, in pixels
    return prop;
}

QString ZVMeaGraphItem::GetSettingsPath()
{
    return ZVMeaSettings::ConfigFilePath(QStringLiteral("MeasureGraphics.ini"));
}

void ZVMeaGraphItem::InvalidateGraphInfo()
{
    currentInfoGeneration();
    ++infoSnapshot().uiGeneration;
}

ZVMeaGraphItem* ZVMeaGraphItem::GetDrawingItem()
{
    return s_pDrawingItem;
}

void ZVMeaGraphItem::SetDrawingItem(ZVMeaGraphItem* item)
{
    s_pDrawingItem = item;
}

void ZVMeaGraphItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    pick(event);
}

void ZVMeaGraphItem::pick(QGraphicsSceneMouseEvent* event)
{
    event->ignore();
    const int mode = s_tGrpHitInfo.iHitMode;
    if (event->button() != Qt::LeftButton || (mode != ZVMEA_HIT_SELECT && mode != ZVMEA_HIT_DELETE))
        return;
    // The scene offers an ignored press to the next item under the mouse; without a button it
    // finds none that takes it, so one press picks one item.
    event->setButton(Qt::NoButton);
    const bool hadScene = scene() != nullptr;
    DestroyGuard guard(this);
    sNotify(ZVMEA_NOTIFY_GRAPHICS_PICKED, this);
    sNotify(ZVMEA_NOTIFY_GRAPHICS_SELECTED, nullptr);
    const bool gone = guard.destroyed || (hadScene && !scene());
    // The scene ungrabs an item that leaves it; an ignored press would be ungrabbed once more,
    // which Qt reports as a warning. Taken, the press ends here, as it would anyway.
    if (gone)
        event->accept();
    if (!guard.destroyed && mode == ZVMEA_HIT_DELETE && gone)
        PickedOut();
}

QVariant ZVMeaGraphItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && scene())
        UpdateScaleFactor();
    return QGraphicsItem::itemChange(change, value);
}

void ZVMeaGraphItem::UpdateGraphInfo()
{
    if (m_pGraphInfo)
        m_pGraphInfo->SetInfo(m_strName, QStringList());
}

void ZVMeaGraphItem::PickedOut()
{
}

void ZVMeaGraphItem::SelectDataType(const QString& name)
{
    Q_UNUSED(name)
}

void ZVMeaGraphItem::PlaceAllCtrlPoints(const QVector<QPointF>& points)
{
    m_vecCtrlPoints += points;
    InvalidateOwnGraphInfo();
    update();
}

void ZVMeaGraphItem::InvalidateOwnGraphInfo()
{
    m_uiInfoGeneration = 0;
}

void ZVMeaGraphItem::RefreshGraphInfo()
{
    InvalidateOwnGraphInfo();
    refreshGraphInfo();
}

void ZVMeaGraphItem::refreshGraphInfo()
{
    const quint32 generation = currentInfoGeneration();
    if (generation == m_uiInfoGeneration && m_fInfoScaleFactor == m_fScaleFactor)
        return;
    m_uiInfoGeneration = generation;
    m_fInfoScaleFactor = m_fScaleFactor;
    UpdateGraphInfo();
}
