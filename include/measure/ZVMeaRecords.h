#ifndef ZVMEARECORDS_H
#define ZVMEARECORDS_H

#include <QBrush>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QtGlobal>

class ZVGrpInterface;
class ZVMeaGraphItem;

// Draw property of one graphics item. Only penLine is edited by the panels; the other fields
// belong to the graphics library and are carried unchanged.
struct _tagZVGRAPH_DRAW_PROP
{
    QPen penLine;
    QBrush brushLine;
    QPen penAux;
    QBrush brushAux;
    qint32 iAux = 0;
    quint16 usAux = 0;
};

// Draw property of the data label that every graphics item shows.
struct _tagZVDATAINFO_DRAW_PROP
{
    QPen penBorder;         // border and text line
    QBrush brushBackground; // background style and colour
    QFont fontText;         // label text font
    bool bNoBackground = false;
};

// One calibration: dLength units of strUnit span dPixels image pixels.
struct _tagZVCALIBRATION
{
    QString strName;
    QString strUnit;             // "nm", "μm", "mm", "inch", "1/10inch", "1/100inch" or "mil"
    double dLength = 0.0;
    double dPixels = 0.0;
    double dLengthPerPixel = 0.0; // dLength / dPixels
    QString strImageSize;        // "<width>x<height>" of the scene it was drawn on; empty when typed
};

// A copy of one layer's state, as the layer panel shows it.
struct _tagZVMEA_LAYER_PROP
{
    bool bVisible = true;
    bool bCurrent = false;
    uint uiLayerId = 0; // equal to the layer's index
    QString strName;
};

// Graph (drawing tool) type of a graphics plug-in. The values are the plug-ins' own; type 0 is
// the calibration line, the one tool without a tool button. The icon of a tool is
// ":/iconEx/measure/<type>.png".
enum _tagZVGRAPH_TYPE : int
{
    ZVGRAPH_TYPE_CALIBRATION = 0,
    ZVGRAPH_TYPE_LINE = 1,
    ZVGRAPH_TYPE_RECTANGLE = 2,
    ZVGRAPH_TYPE_ELLIPSE = 3,
    ZVGRAPH_TYPE_POLYGON = 4
};

// Kind of a measured value. The system only compares and sorts these values; their display
// names are ZVMeaGraphItem::s_mapDataTypeString.
enum _tagZVGRAPH_DATA_TYPE : int
{
    ZVGRAPH_DATA_LENGTH = 0,
    ZVGRAPH_DATA_ANGLE = 1,
    ZVGRAPH_DATA_AREA = 2,
    ZVGRAPH_DATA_PERIMETER = 3,
    ZVGRAPH_DATA_WIDTH = 4,
    ZVGRAPH_DATA_HEIGHT = 5,
    ZVGRAPH_DATA_RADIUS = 6,
    ZVGRAPH_DATA_PIXELS = 7,
    ZVGRAPH_DATA_TEMPLATE = 8 // the data type of metrics-flow template rows
};

// What a graphics plug-in says about itself.
struct _tagZVGRAPH_PLUGIN_INFO
{
    _tagZVGRAPH_TYPE eGraphType = ZVGRAPH_TYPE_CALIBRATION;
    int iRow = 1;    // row of its tool button, counted from 1
    int iColumn = 0; // column of its tool button
    QString strName; // unique tool name: tool tip and look-up key
};

// Drawing state of one measurement manager: its current item and the deleted items kept for
// undelete (the last one comes back first). The current drawing tool is shared by all managers.
struct _tagZVGRAPH_OPERATE
{
    ZVMeaGraphItem* pCurGrpItem = nullptr;
    QList<ZVMeaGraphItem*> lstDelGrpItems;

    // The current drawing tool, null until one is chosen; defined by the measurement manager's
    // library and shared by every library of the process.
    Q_DECL_EXPORT static ZVGrpInterface* pCurGrpPlugin;
};

// Metrics-flow record of one graphics item (owned by the item) or of a template row (owned by
// the metrics-flow panel, pGrpItem null).
struct ZVMEAMetricsFlowData
{
    ZVMeaGraphItem* pGrpItem = nullptr;
    QString strType;    // name of the tool that measures it
    int iTypeNo = 0;    // its _tagZVGRAPH_TYPE
    int eDataType = 0;  // the _tagZVGRAPH_DATA_TYPE compared
    QString strValue;   // measured value; in a template, the standard
    double dTolerance = 0.0;
};

// Tool, select, delete and overlay flags shared by all views. At most one of bTool, bSelect
// and bDelete is set after any operation of the manager that sets one of them.
struct _tagZVMEA_TOOL_STATE
{
    bool bTool = false;
    bool bSelect = false;
    bool bDelete = false;
    bool bShowRuler = false;
    bool bShowScale = false;
    bool bShowGrid = false;
    bool bCombined = true;
    qint32 iReserved[4] = {}; // kept for the host; never touched by the system
};

// Hit modes of the graphics items, shared by all managers, layers, items and the tool panel.
enum ZVMEA_HIT_MODE
{
    ZVMEA_HIT_NONE = 0,    // nothing armed
    ZVMEA_HIT_TOOL = 1,    // a tool is armed: the next left press creates an item
    ZVMEA_HIT_DRAWING = 2, // an item is being drawn; set and ended by the items
    ZVMEA_HIT_SELECT = 3,  // select mode
    ZVMEA_HIT_DELETE = 4   // delete mode
};

// Class-wide hit state of the graphics items.
struct _tagZVGRAPH_HIT_INFO
{
    int iHitPoint = -1;   // graphics library: index of the control point under the press
    QPointF ptStart;      // scene point of the last press or double-click
    QPointF ptCurrent;    // latest scene point of a press, double-click or move while drawing
    int iHitPart = 0;     // graphics library: the part of the item that was hit
    int iHitMode = ZVMEA_HIT_NONE;
};

// Codes of the measurement channel ZVMeaGraphItem::sNotify. Every payload belongs to its sender
// and lives only for the broadcast; no receiver keeps or frees it.
enum ZVMEA_NOTIFY_CODE
{
    ZVMEA_NOTIFY_GRAPHICS_PICKED = 0,           // ZVMeaGraphItem*: the item picked
    ZVMEA_NOTIFY_CALIBRATION_PIXELS = 1,        // double*: the calibration line's length in pixels
    ZVMEA_NOTIFY_CALIBRATION_CHANGED = 2,       // null
    ZVMEA_NOTIFY_CALIBRATION_LINE = 3,          // ZVMeaGraphItem*: the new calibration line
    ZVMEA_NOTIFY_REDRAW = 4,                    // null
    ZVMEA_NOTIFY_TOOL_BUTTON = 5,               // QPushButton*: a Draw button pressed
    ZVMEA_NOTIFY_ACTIVATE_TOOL = 6,             // QString*: a tool name
    ZVMEA_NOTIFY_CALIBRATION_LINE_DELETE = 7,   // null
    ZVMEA_NOTIFY_CALIBRATION_ADDED = 8,         // null
    ZVMEA_NOTIFY_PRECISION_CHANGED = 9,         // null
    ZVMEA_NOTIFY_RELEASE_TOOL = 10,             // null
    ZVMEA_NOTIFY_SELECT_MODE = 11,              // null
    ZVMEA_NOTIFY_GRAPHICS_SELECTED = 12,        // null
    ZVMEA_NOTIFY_GRAPHICS_CHANGED = 13,         // null
    ZVMEA_NOTIFY_COUNT_POINT = 14,              // null
    ZVMEA_NOTIFY_TOOL_CHOSEN = 15               // null
};

// Name of the dynamic property through which a measurement manager leaves its view's scale
// factor (float) on its scene, for items that join the scene later.
#define ZVMEA_SCALE_FACTOR_PROPERTY "zvMeaScaleFactor"

#endif // ZVMEARECORDS_H
