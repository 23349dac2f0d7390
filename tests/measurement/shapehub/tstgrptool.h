/*
 * Declares a Qt plug-in that a loader can find through the ZVGrpInterface IID and the metadata in
 * tstgrptool.json. Q_INTERFACES lets qobject_cast reach ZVGrpInterface from the loaded QObject.
 */
#ifndef TSTGRPTOOL_H
#define TSTGRPTOOL_H

#include "ZVGrpInterface.h"

#include <QObject>

// A graphics plug-in for the loader tests: a tool without items.
class TstGrpTool : public QObject, public ZVGrpInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZVGrpInterface_iid FILE "tstgrptool.json")
    Q_INTERFACES(ZVGrpInterface)

public:
    QString GetPluginDescription() const override;
    int GetCounterIndex() override;
    _tagZVGRAPH_PLUGIN_INFO GetPluginInfo() override;
    ZVMeaGraphItem* CreateGraphicsItem(int kind) override;
    QMap<_tagZVGRAPH_DATA_TYPE, bool>* GetDataTypeMap() override;
    void SetDataTypeVisible(int dataType, bool visible) override;
};

#endif // TSTGRPTOOL_H
