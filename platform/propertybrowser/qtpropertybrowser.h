#ifndef QTPROPERTYBROWSER_H
#define QTPROPERTYBROWSER_H

#include "propertybrowser_export.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class QtAbstractPropertyBrowser;
class QtAbstractPropertyManager;
class QtBrowserItem;

// One row of a property tree: a name, an enabled state and sub-rows. Its value lives in the
// manager that created it, which also owns it.
class PROPERTYBROWSER_EXPORT QtProperty
{
public:
    // Removes the row from its parents, its browsers and its manager.
    virtual ~QtProperty();

    // Returns the sub-rows in display order.
    QList<QtProperty*> subProperties() const;
    // Returns the manager that created the row.
    QtAbstractPropertyManager* propertyManager() const;
    // Returns the row's label.
    QString propertyName() const;
    // Returns whether the row is enabled.
    bool isEnabled() const;
    // Returns whether the row carries a value (a group does not).
    bool hasValue() const;
    // Returns the value as the browser shows it without an editor.
    QString valueText() const;
    // Returns the small picture shown beside the value text, if any.
    QIcon valueIcon() const;

    // Sets the row's label to @p text.
    void setPropertyName(const QString& text);
    // Enables or disables the row; its browsers grey it and its editors, no value is reported.
    void setEnabled(bool enable);
    // Appends @p property to the sub-rows (ignored when already there or when it would make a cycle).
    void addSubProperty(QtProperty* property);
    // Inserts @p property after @p afterProperty (first when null) among the sub-rows.
    void insertSubProperty(QtProperty* property, QtProperty* afterProperty);
    // Takes @p property off the sub-rows; it keeps existing and keeps its manager's links.
    void removeSubProperty(QtProperty* property);

protected:
    // Creates a row owned by @p manager.
    explicit QtProperty(QtAbstractPropertyManager* manager);

private:
    friend class QtAbstractPropertyManager;
    Q_DISABLE_COPY(QtProperty)
    bool isAncestorOf(const QtProperty* other) const;

    QtAbstractPropertyManager* m_manager;
    QString m_name;
    bool m_enabled = true;
    QList<QtProperty*> m_subProperties;
    QList<QtProperty*> m_parents;
};

// Creates rows, holds their values and reports what changes. Deleting the manager deletes
// its rows.
class PROPERTYBROWSER_EXPORT QtAbstractPropertyManager : public QObject
{
    Q_OBJECT
public:
    // Creates a manager without rows.
    explicit QtAbstractPropertyManager(QObject* parent = nullptr);
    ~QtAbstractPropertyManager() override;

    // Returns the rows of this manager in creation order.
    QList<QtProperty*> properties() const;
    // Deletes every row of this manager.
    void clear();

Q_SIGNALS:
    // Emitted when @p property was inserted among the sub-rows of @p parent after @p after.
    void propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    // Emitted when the label, enabled state or value of @p property changed.
    void propertyChanged(QtProperty* property);
    // Emitted when @p property was taken off the sub-rows of @p parent.
    void propertyRemoved(QtProperty* property, QtProperty* parent);
    // Emitted when @p property is about to be deleted.
    void propertyDestroyed(QtProperty* property);

protected:
    // Returns a new row registered with this manager, or null when createProperty() gives none.
    QtProperty* addProperty(const QString& name = QString());
    // Returns whether @p property carries a value.
    virtual bool hasValue(const QtProperty* property) const;
    // Returns the picture shown beside the value of @p property.
    virtual QIcon valueIcon(const QtProperty* property) const;
    // Returns the text shown for the value of @p property.
    virtual QString valueText(const QtProperty* property) const;
    // Sets up the value of a row just created.
    virtual void initializeProperty(QtProperty* property) = 0;
    // Forgets the value of a row about to be deleted.
    virtual void uninitializeProperty(QtProperty* property);
    // Returns a new row object for addProperty().
    virtual QtProperty* createProperty();

private:
    friend class QtProperty;
    void forget(QtProperty* property);

    QList<QtProperty*> m_properties;
};

// Makes editor widgets for rows of the managers it serves.
class PROPERTYBROWSER_EXPORT QtAbstractEditorFactoryBase : public QObject
{
    Q_OBJECT
public:
    // Returns a new editor for @p property as a child of @p parent, or null when it has none.
    virtual QWidget* createEditor(QtProperty* property, QWidget* parent) = 0;

protected:
    // Creates a factory serving no manager.
    explicit QtAbstractEditorFactoryBase(QObject* parent = nullptr);
};

// An editor factory for the rows of managers of type PropertyManager.
template <class PropertyManager>
class QtAbstractEditorFactory : public QtAbstractEditorFactoryBase
{
public:
    using QtAbstractEditorFactoryBase::createEditor;

    // Creates a factory serving no manager.
    explicit QtAbstractEditorFactory(QObject* parent = nullptr)
        : QtAbstractEditorFactoryBase(parent)
    {
    }

    // Returns a new editor for @p property when its manager is served, otherwise null.
    QWidget* createEditor(QtProperty* property, QWidget* parent) override
    {
        PropertyManager* manager = propertyManager(property);
        return manager ? createEditor(manager, property, parent) : nullptr;
    }

    // Serves @p manager from now on.
    void addPropertyManager(PropertyManager* manager)
    {
        if (!manager || m_managers.contains(manager))
            return;
        m_managers.append(manager);
        connectPropertyManager(manager);
        QObject::connect(manager, &QObject::destroyed, this, [this, manager]() { m_managers.removeOne(manager); });
    }

    // Stops serving @p manager.
    void removePropertyManager(PropertyManager* manager)
    {
        if (!m_managers.removeOne(manager))
            return;
        QObject::disconnect(manager, &QObject::destroyed, this, nullptr);
        disconnectPropertyManager(manager);
    }

    // Returns the managers served.
    QList<PropertyManager*> propertyManagers() const { return m_managers; }

    // Returns the served manager of @p property, or null.
    PropertyManager* propertyManager(QtProperty* property) const
    {
        if (!property)
            return nullptr;
        QtAbstractPropertyManager* owner = property->propertyManager();
        for (PropertyManager* manager : m_managers) {
            if (static_cast<QtAbstractPropertyManager*>(manager) == owner)
                return manager;
        }
        return nullptr;
    }

protected:
    // Starts following the values of @p manager.
    virtual void connectPropertyManager(PropertyManager* manager) = 0;
    // Returns a new editor for @p property of @p manager.
    virtual QWidget* createEditor(PropertyManager* manager, QtProperty* property, QWidget* parent) = 0;
    // Stops following the values of @p manager.
    virtual void disconnectPropertyManager(PropertyManager* manager) = 0;

private:
    QList<PropertyManager*> m_managers;
};

// One appearance of a row in a browser; a row shown twice has two items.
class PROPERTYBROWSER_EXPORT QtBrowserItem
{
public:
    // Returns the row shown by this item.
    QtProperty* property() const;
    // Returns the item of the parent row, or null for a top-level item.
    QtBrowserItem* parent() const;
    // Returns the items of the sub-rows in display order.
    QList<QtBrowserItem*> children() const;
    // Returns the browser showing this item.
    QtAbstractPropertyBrowser* browser() const;

private:
    friend class QtAbstractPropertyBrowser;
    friend class QtAbstractPropertyBrowserPrivate;
    QtBrowserItem(QtAbstractPropertyBrowser* browser, QtProperty* property, QtBrowserItem* parent);
    ~QtBrowserItem();
    Q_DISABLE_COPY(QtBrowserItem)

    QtAbstractPropertyBrowser* m_browser;
    QtProperty* m_property;
    QtBrowserItem* m_parent;
    QList<QtBrowserItem*> m_children;
};

class QtAbstractPropertyBrowserPrivate;

// A widget showing rows and their sub-rows, with editors made by the factory set for each
// manager. Browser, factories and managers may be deleted in any order.
class PROPERTYBROWSER_EXPORT QtAbstractPropertyBrowser : public QWidget
{
    Q_OBJECT
public:
    // Creates an empty browser.
    explicit QtAbstractPropertyBrowser(QWidget* parent = nullptr);
    ~QtAbstractPropertyBrowser() override;

    // Returns the top-level rows in display order.
    QList<QtProperty*> properties() const;
    // Returns every item showing @p property.
    QList<QtBrowserItem*> items(QtProperty* property) const;
    // Returns the top-level item of @p property, or null.
    QtBrowserItem* topLevelItem(QtProperty* property) const;
    // Returns the top-level items in display order.
    QList<QtBrowserItem*> topLevelItems() const;
    // Removes every top-level row.
    void clear();

    // Makes @p factory the editor factory of the rows of @p manager and has it serve @p manager.
    template <class PropertyManager>
    void setFactoryForManager(PropertyManager* manager, QtAbstractEditorFactory<PropertyManager>* factory)
    {
        if (addFactory(manager, factory)) {
            factory->addPropertyManager(manager);
            factoryAttached(manager);
        }
    }
    // Removes the editor factory of @p manager; editors already shown stay.
    void unsetFactoryForManager(QtAbstractPropertyManager* manager);

    // Returns the current item, or null.
    QtBrowserItem* currentItem() const;
    // Makes @p item the current item.
    void setCurrentItem(QtBrowserItem* item);

Q_SIGNALS:
    // Emitted when the current item changed to @p current.
    void currentItemChanged(QtBrowserItem* current);

public Q_SLOTS:
    // Appends @p property as a top-level row; returns its item, or null when it is one already.
    QtBrowserItem* addProperty(QtProperty* property);
    // Inserts @p property as a top-level row after @p afterProperty (first when null); returns its item.
    QtBrowserItem* insertProperty(QtProperty* property, QtProperty* afterProperty);
    // Removes the top-level row @p property and its items.
    void removeProperty(QtProperty* property);

protected:
    // Shows the new @p item after its sibling @p preceding (first when null).
    virtual void itemInserted(QtBrowserItem* item, QtBrowserItem* preceding) = 0;
    // Stops showing @p item, whose children are already removed.
    virtual void itemRemoved(QtBrowserItem* item) = 0;
    // Shows the changed label, value or enabled state of @p item.
    virtual void itemChanged(QtBrowserItem* item) = 0;
    // Returns a new editor for @p property from the factory of its manager, or null.
    QWidget* createEditor(QtProperty* property, QWidget* parent);

private:
    friend class QtAbstractPropertyBrowserPrivate;
    bool addFactory(QtAbstractPropertyManager* manager, QtAbstractEditorFactoryBase* factory);
    void factoryAttached(QtAbstractPropertyManager* manager);

    QtAbstractPropertyBrowserPrivate* d;
};

#endif // QTPROPERTYBROWSER_H
