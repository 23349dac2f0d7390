#ifndef ZVGRPINTERFACE_H
#define ZVGRPINTERFACE_H

#include "ZVMeaRecords.h"

#include <QMap>
#include <QString>
#include <QtPlugin>

class ZVMeaGraphItem;

// A drawing tool: the interface of a graphics plug-in, found in "plugins/measure/graphics"
// below the application folder. Plug-ins stay loaded until the process ends.
class ZVGrpInterface
{
public:
    virtual ~ZVGrpInterface() {}
    // Returns a short description of the tool; not used by the system.
    virtual QString GetPluginDescription() const { return QString(); }
    // Returns the index of this tool's creation counter in every layer, unique among the tools.
    virtual int GetCounterIndex() = 0;
    // Translates the tool's texts again; not used by the system.
    virtual void RetranslatePlugin() {}
    // Returns the tool's graph type, tool-button cell and name.
    virtual _tagZVGRAPH_PLUGIN_INFO GetPluginInfo() = 0;
    // Returns a new item of this tool that belongs to no scene yet; the caller owns it.
    virtual ZVMeaGraphItem* CreateGraphicsItem(int kind) = 0;
    // Returns the tool's data types, each with whether its values are shown; null without choices.
    virtual QMap<_tagZVGRAPH_DATA_TYPE, bool>* GetDataTypeMap() = 0;
    // Shows or hides values of data type @p dataType in this tool's items.
    virtual void SetDataTypeVisible(int dataType, bool visible) = 0;
};

#define ZVGrpInterface_iid "org.zelvor-interface.ZVGrpInterface/1.0"
Q_DECLARE_INTERFACE(ZVGrpInterface, ZVGrpInterface_iid)

#endif // ZVGRPINTERFACE_H
