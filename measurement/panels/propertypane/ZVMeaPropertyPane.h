#ifndef ZVMEAPROPERTYPANE_H
#define ZVMEAPROPERTYPANE_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QVBoxLayout;

// The base of the measurement panels that show their settings as rows of a property tree: the
// tree, its editor factory and the manager that owns the rows, every editable row registered
// under a text key, and the conversions the panels share. A panel builds its rows, connects the
// manager last (ConnectPropertyManager) and handles each edit in its own slot
// valueChanged(QtProperty*, const QVariant&).
class ZVMeaPropertyPane : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates a pane without tree.
    explicit ZVMeaPropertyPane(QWidget* parent = nullptr);
    // Stops the edits of the rows, which are deleted with the panel's children.
    ~ZVMeaPropertyPane() override;

    // Returns the row registered under @p key, or null.
    QtVariantProperty* GetProperty(const QString& key) const;
    // Returns the key of @p property, or an empty string for a row without one.
    QString GetPropertyKey(QtProperty* property) const;
    // Returns the property tree.
    QtTreePropertyBrowser* GetPropertyBrowser() const { return m_pPropertyBrowser; }

    // Returns the texts of the line-width entries: "1" to "5", "10" and "15".
    static QStringList LineWidthNames();
    // Returns the width that line-width entry @p index stands for, or 0 outside the entries.
    static int LineWidthOfEntry(int index);
    // Returns the line-width entry that shows @p width, or -1 when no entry does.
    static int EntryOfLineWidth(int width);
    // Returns the texts of the line-style entries, solid to dash-dot-dot: entry i is the pen style
    // Qt::SolidLine + i.
    static QStringList LineStyleNames();
    // Returns the whole number the text of @p value gives, or 0 when it is not one.
    static int TextToInt(const QVariant& value);
    // Returns @p value as a colour, converted where possible; an invalid colour otherwise.
    static QColor ToColor(const QVariant& value);

protected:
    // Creates the tree, the editor factory and the row manager, in this order, as children of
    // the panel, and makes the factory the manager's editor factory in the tree. The panel's event
    // filter watches every editor the factory makes.
    void CreatePropertyBrowser();
    // Returns a new group row labelled @p label.
    QtProperty* AddGroup(const QString& label);
    // Returns a new row of @p type labelled @p label, registered under @p key below @p group: an
    // enumeration gets @p enumNames as its texts, a colour or font row loses its sub-rows.
    QtVariantProperty* AddRow(QtProperty* group, int type, const QString& label, const QString& key,
                              const QStringList& enumNames = QStringList());
    // Registers @p property under @p key in both maps, then adds it to @p group.
    void AddPropertyMap(QtProperty* group, QtVariantProperty* property, const QString& key);
    // Takes every sub-row off @p property, the last first, reading the sub-rows anew each time.
    void removeAllSubProperty(QtVariantProperty* property);
    // Connects the manager's valueChanged to the panel's slot of the same signature.
    void ConnectPropertyManager();
    // Inserts the tree at @p index of @p layout, hands @p layout to the pane frame under @p title
    // and fixes the tree's height to @p height pixels at 96 DPI, scaled to the screen.
    void PlacePropertyBrowser(QVBoxLayout* layout, int index, const QString& title, int height);
    // Sets the row of @p key to @p value; a key without a row is skipped.
    void SetPropertyValue(const QString& key, const QVariant& value);
    // Enables or disables the row of @p key.
    void SetPropertyEnabled(const QString& key, bool enabled);

    QtTreePropertyBrowser* m_pPropertyBrowser = nullptr;
    QtVariantEditorFactory* m_pEditorFactory = nullptr;
    QtVariantPropertyManager* m_pPropertyManager = nullptr;
    QMap<QtProperty*, QString> m_mapPropertyToKey;
    QMap<QString, QtVariantProperty*> m_mapKeyToProperty;
};

#endif // ZVMEAPROPERTYPANE_H
