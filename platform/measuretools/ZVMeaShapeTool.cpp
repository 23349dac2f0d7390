/*
 * Describes one measurement drawing tool to the host: its graph type, creation counter, button
 * cell, translated name and the data types it measures, each with a shown flag. A derived plug-in
 * passes all of these to the constructor and hands m_mapDataTypes to every item it creates.
 * SetDataTypeVisible changes a flag in that map and then invalidates the shared graph info.
 */
#include "ZVMeaShapeTool.h"

#include "ZVMeaGraphItem.h"

#include <QCoreApplication>

ZVMeaShapeTool::ZVMeaShapeTool(_tagZVGRAPH_TYPE type, int counterIndex, int row, int column, const char* name,
                                 std::initializer_list<_tagZVGRAPH_DATA_TYPE> dataTypes)
    : m_eType(type)
    , m_iCounterIndex(counterIndex)
    , m_iRow(row)
    , m_iColumn(column)
    , m_pName(name)
{
    // Every listed type starts shown; a type listed twice keeps a single entry.
    for (const _tagZVGRAPH_DATA_TYPE dataType : dataTypes)
        m_mapDataTypes.insert(dataType, true);
}

QString ZVMeaShapeTool::GetPluginDescription() const
{
    return QCoreApplication::translate("QObject", "Measurement tool: %1").arg(ToolName());
}

int ZVMeaShapeTool::GetCounterIndex()
{
    return m_iCounterIndex;
}

_tagZVGRAPH_PLUGIN_INFO ZVMeaShapeTool::GetPluginInfo()
{
    _tagZVGRAPH_PLUGIN_INFO info;
    info.eGraphType = m_eType;
    info.iRow = m_iRow;
    info.iColumn = m_iColumn;
    info.strName = ToolName();
    return info;
}

QMap<_tagZVGRAPH_DATA_TYPE, bool>* ZVMeaShapeTool::GetDataTypeMap()
{
    return &m_mapDataTypes;
}

void ZVMeaShapeTool::SetDataTypeVisible(int dataType, bool visible)
{
    const auto it = m_mapDataTypes.find(static_cast<_tagZVGRAPH_DATA_TYPE>(dataType));
    // Unknown types and unchanged flags return early, so the shared graph info is invalidated only
    // on a real change.
    if (it == m_mapDataTypes.end() || it.value() == visible)
        return;
    it.value() = visible;
    ZVMeaGraphItem::InvalidateGraphInfo();
}

QString ZVMeaShapeTool::ToolName() const
{
    // The name is translated on each call, so whichever translator is installed at that moment
    // applies.
    return QCoreApplication::translate("QObject", m_pName);
}
