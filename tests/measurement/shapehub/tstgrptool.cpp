/*
 * Implements a minimal graphics plug-in for the loader tests: fixed plug-in info, counter index 0,
 * no items for any kind, no data-type map, and visibility changes ignored.
 */
#include "tstgrptool.h"

QString TstGrpTool::GetPluginDescription() const
{
    return QStringLiteral("test tool");
}

int TstGrpTool::GetCounterIndex()
{
    return 0;
}

_tagZVGRAPH_PLUGIN_INFO TstGrpTool::GetPluginInfo()
{
    _tagZVGRAPH_PLUGIN_INFO info;
    info.eGraphType = _tagZVGRAPH_TYPE(9);
    info.iRow = 1;
    info.iColumn = 0;
    info.strName = QStringLiteral("Test tool");
    return info;
}

ZVMeaGraphItem* TstGrpTool::CreateGraphicsItem(int)
{
    // Returning null for every kind lets the tests load a tool that never draws.
    return nullptr;
}

QMap<_tagZVGRAPH_DATA_TYPE, bool>* TstGrpTool::GetDataTypeMap()
{
    return nullptr;
}

void TstGrpTool::SetDataTypeVisible(int, bool)
{
}

#include "moc_tstgrptool.cpp"
