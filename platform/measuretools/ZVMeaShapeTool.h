#ifndef ZVMEASHAPETOOL_H
#define ZVMEASHAPETOOL_H

#include "ZVGrpInterface.h"

#include <initializer_list>

// What the drawing-tool plug-ins share: their information record, counter index and data-type
// map. A plug-in class derives from QObject and from this, and creates its items.
class ZVMeaShapeTool : public ZVGrpInterface
{
public:
    // Describes a tool of graph type @p type with the creation counter @p counterIndex, its
    // button in grid cell (@p row, @p column), the name @p name (translated in the context
    // QObject when asked for) and the data types @p dataTypes, all shown.
    ZVMeaShapeTool(_tagZVGRAPH_TYPE type, int counterIndex, int row, int column, const char* name,
                    std::initializer_list<_tagZVGRAPH_DATA_TYPE> dataTypes);

    QString GetPluginDescription() const override;
    int GetCounterIndex() override;
    _tagZVGRAPH_PLUGIN_INFO GetPluginInfo() override;
    QMap<_tagZVGRAPH_DATA_TYPE, bool>* GetDataTypeMap() override;
    // Shows or hides @p dataType in the labels and data rows of this tool's items; types the
    // tool does not measure are ignored.
    void SetDataTypeVisible(int dataType, bool visible) override;

protected:
    // Returns the tool's name, translated.
    QString ToolName() const;

    QMap<_tagZVGRAPH_DATA_TYPE, bool> m_mapDataTypes;

private:
    _tagZVGRAPH_TYPE m_eType;
    int m_iCounterIndex;
    int m_iRow;
    int m_iColumn;
    const char* m_pName;
};

#endif // ZVMEASHAPETOOL_H
