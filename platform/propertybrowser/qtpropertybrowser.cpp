/*
 * Keeps a tree of property rows, each owned by the manager that created it, and mirrors that tree
 * in browsers as item trees. Rows link both ways through m_subProperties and m_parents. A manager
 * keeps its row list and emits signals when a row is inserted, removed, changed or about to be
 * destroyed. A browser connects to a manager the first time one of its rows is shown, then updates
 * its items from those signals. The browser maps each row to every item showing it, and keeps one
 * editor factory per manager. The destroyed signals of managers and factories prune those maps.
 */
#include "qtpropertybrowser.h"

QtProperty::QtProperty(QtAbstractPropertyManager* manager)
    : m_manager(manager)
{
}

QtProperty::~QtProperty()
{
    // Browsers and factories forget the row first, while it is whole.
    if (m_manager)
        m_manager->forget(this);
    // Iterates a copy: each parent's removeSubProperty takes this row out of m_parents while the
    // loop runs, and emits propertyRemoved through the parent's manager.
    const QList<QtProperty*> parents = m_parents;
    for (QtProperty* parent : parents)
        parent->removeSubProperty(this);
    // Sub-rows are not deleted; they only drop their back-link, so none keeps a pointer to this
    // freed row.
    for (QtProperty* sub : qAsConst(m_subProperties))
        sub->m_parents.removeOne(this);
}

QList<QtProperty*> QtProperty::subProperties() const
{
    return m_subProperties;
}

QtAbstractPropertyManager* QtProperty::propertyManager() const
{
    return m_manager;
}

QString QtProperty::propertyName() const
{
    return m_name;
}

bool QtProperty::isEnabled() const
{
    return m_enabled;
}

bool QtProperty::hasValue() const
{
    // After forget() the manager pointer is null, so a detached row reports no value and, below,
    // empty text and icon.
    return m_manager && m_manager->hasValue(this);
}

QString QtProperty::valueText() const
{
    return m_manager ? m_manager->valueText(this) : QString();
}

QIcon QtProperty::valueIcon() const
{
    return m_manager ? m_manager->valueIcon(this) : QIcon();
}

void QtProperty::setPropertyName(const QString& text)
{
    // Equal text returns early, so propertyChanged fires only on a real change; setEnabled follows
    // the same rule.
    if (m_name == text)
        return;
    m_name = text;
    if (m_manager)
        emit m_manager->propertyChanged(this);
}

void QtProperty::setEnabled(bool enable)
{
    if (m_enabled == enable)
        return;
    m_enabled = enable;
    if (m_manager)
        emit m_manager->propertyChanged(this);
}

void QtProperty::addSubProperty(QtProperty* property)
{
    // Inserting after the current last sub-row appends: with sub-rows [A, B], the new row goes
    // after B, at index 2.
    insertSubProperty(property, m_subProperties.isEmpty() ? nullptr : m_subProperties.last());
}

void QtProperty::insertSubProperty(QtProperty* property, QtProperty* afterProperty)
{
    // Refuses null, self, a duplicate, or a row whose subtree already holds this one. For example,
    // with A parent of B, B->insertSubProperty(A, …) is ignored because A->isAncestorOf(B) is
    // true.
    if (!property || property == this || m_subProperties.contains(property) || property->isAncestorOf(this))
        return;
    // An afterProperty that is not a sub-row gives indexOf -1, so index 0: the row goes first.
    const int index = afterProperty ? m_subProperties.indexOf(afterProperty) + 1 : 0;
    m_subProperties.insert(index, property);
    property->m_parents.append(this);
    if (m_manager)
        emit m_manager->propertyInserted(property, this, index > 0 ? m_subProperties.at(index - 1) : nullptr);
}

void QtProperty::removeSubProperty(QtProperty* property)
{
    // A row that is not a sub-row of this one changes nothing and emits no signal.
    if (!m_subProperties.removeOne(property))
        return;
    property->m_parents.removeOne(this);
    if (m_manager)
        emit m_manager->propertyRemoved(property, this);
}

// Depth-first search of the subtree, not counting this row itself. It terminates because
// insertSubProperty never lets a cycle form.
bool QtProperty::isAncestorOf(const QtProperty* other) const
{
    for (const QtProperty* sub : m_subProperties) {
        if (sub == other || sub->isAncestorOf(other))
            return true;
    }
    return false;
}

QtAbstractPropertyManager::QtAbstractPropertyManager(QObject* parent)
    : QObject(parent)
{
}

QtAbstractPropertyManager::~QtAbstractPropertyManager()
{
    // Deletes every row before QObject emits destroyed, so browsers have dropped the rows' items
    // by the time they hear the manager is gone.
    clear();
}

QList<QtProperty*> QtAbstractPropertyManager::properties() const
{
    return m_properties;
}

void QtAbstractPropertyManager::clear()
{
    // The last row first: rows a row made for itself come after it and go with it.
    while (!m_properties.isEmpty())
        delete m_properties.last();
}

QtProperty* QtAbstractPropertyManager::addProperty(const QString& name)
{
    QtProperty* property = createProperty();
    // createProperty is virtual, and a null result registers nothing.
    if (!property)
        return nullptr;
    // Writes the name directly, so no propertyChanged is emitted for a row nobody has seen yet.
    property->m_name = name;
    // Registered before initializeProperty, so the subclass already finds the row in properties().
    m_properties.append(property);
    initializeProperty(property);
    return property;
}

bool QtAbstractPropertyManager::hasValue(const QtProperty*) const
{
    return true;
}

QIcon QtAbstractPropertyManager::valueIcon(const QtProperty*) const
{
    return QIcon();
}

QString QtAbstractPropertyManager::valueText(const QtProperty*) const
{
    return QString();
}

void QtAbstractPropertyManager::uninitializeProperty(QtProperty*)
{
}

QtProperty* QtAbstractPropertyManager::createProperty()
{
    return new QtProperty(this);
}

void QtAbstractPropertyManager::forget(QtProperty* property)
{
    // Unregistered rows are skipped, so a second call, or a row of another manager, does nothing.
    if (!m_properties.contains(property))
        return;
    // Browsers drop their items first, while the row still has its manager and value; only then is
    // the value forgotten.
    emit propertyDestroyed(property);
    uninitializeProperty(property);
    m_properties.removeOne(property);
    // With the pointer null, the row's later setters emit nothing and its value getters fall back
    // to defaults.
    property->m_manager = nullptr;
}

QtAbstractEditorFactoryBase::QtAbstractEditorFactoryBase(QObject* parent)
    : QObject(parent)
{
}

// Does not link itself into the parent's children; createItem inserts it.
QtBrowserItem::QtBrowserItem(QtAbstractPropertyBrowser* browser, QtProperty* property, QtBrowserItem* parent)
    : m_browser(browser)
    , m_property(property)
    , m_parent(parent)
{
}

QtBrowserItem::~QtBrowserItem() = default;

QtProperty* QtBrowserItem::property() const
{
    return m_property;
}

QtBrowserItem* QtBrowserItem::parent() const
{
    return m_parent;
}

QList<QtBrowserItem*> QtBrowserItem::children() const
{
    return m_children;
}

QtAbstractPropertyBrowser* QtBrowserItem::browser() const
{
    return m_browser;
}

class QtAbstractPropertyBrowserPrivate
{
public:
    explicit QtAbstractPropertyBrowserPrivate(QtAbstractPropertyBrowser* browser)
        : q(browser)
    {
    }

    QtBrowserItem* createItem(QtProperty* property, QtBrowserItem* parent, QtBrowserItem* preceding);
    void removeItem(QtBrowserItem* item);
    void deleteSilently(QtBrowserItem* item);
    void connectManager(QtAbstractPropertyManager* manager);
    void propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void propertyRemoved(QtProperty* property, QtProperty* parent);
    void propertyChanged(QtProperty* property);
    void propertyDestroyed(QtProperty* property);

    QtAbstractPropertyBrowser* q;
    QList<QtBrowserItem*> topItems;
    // An entry is erased when its last item goes, so contains() means "shown at least once".
    QHash<QtProperty*, QList<QtBrowserItem*>> itemsOf;
    QHash<QtAbstractPropertyManager*, QtAbstractEditorFactoryBase*> factories;
    // Managers already connected, each only once.
    QList<QtAbstractPropertyManager*> managers;
    // Factories whose destroyed signal is connected, each only once, even when one serves several
    // managers.
    QList<QtAbstractEditorFactoryBase*> watchedFactories;
    QtBrowserItem* current = nullptr;
};

QtBrowserItem* QtAbstractPropertyBrowserPrivate::createItem(QtProperty* property, QtBrowserItem* parent,
                                                            QtBrowserItem* preceding)
{
    auto* item = new QtBrowserItem(q, property, parent);
    QList<QtBrowserItem*>& siblings = parent ? parent->m_children : topItems;
    // A preceding item that is not among the siblings gives indexOf -1, so the item goes first.
    siblings.insert(preceding ? siblings.indexOf(preceding) + 1 : 0, item);
    itemsOf[property].append(item);
    connectManager(property->propertyManager());
    // The subclass shows the item before its children are built, so each child's parent is already
    // shown.
    q->itemInserted(item, preceding);
    QtBrowserItem* last = nullptr;
    const QList<QtProperty*> subs = property->subProperties();
    // Each child goes after the previous one: for sub-rows [A, B], A is inserted with null (index
    // 0) and B after A (index 1).
    for (QtProperty* sub : subs)
        last = createItem(sub, item, last);
    return item;
}

void QtAbstractPropertyBrowserPrivate::removeItem(QtBrowserItem* item)
{
    // Children are removed last to first from a copy, because removeItem edits m_children;
    // itemRemoved thus sees an item whose children are already gone.
    const QList<QtBrowserItem*> children = item->m_children;
    for (int i = children.size() - 1; i >= 0; --i)
        removeItem(children.at(i));
    // The subclass is told while the item is still in its sibling list and in itemsOf.
    q->itemRemoved(item);
    (item->m_parent ? item->m_parent->m_children : topItems).removeOne(item);
    auto it = itemsOf.find(item->m_property);
    if (it != itemsOf.end()) {
        it->removeOne(item);
        if (it->isEmpty())
            itemsOf.erase(it);
    }
    // Compared before the delete, and the signal carries null, so listeners never get the freed
    // item.
    const bool wasCurrent = current == item;
    delete item;
    if (wasCurrent) {
        current = nullptr;
        emit q->currentItemChanged(nullptr);
    }
}

// Only the browser destructor uses this: the subclass part is already destroyed there, so
// itemRemoved cannot be reached, and itemsOf is left as it is.
void QtAbstractPropertyBrowserPrivate::deleteSilently(QtBrowserItem* item)
{
    for (QtBrowserItem* child : qAsConst(item->m_children))
        deleteSilently(child);
    delete item;
}

void QtAbstractPropertyBrowserPrivate::connectManager(QtAbstractPropertyManager* manager)
{
    if (!manager || managers.contains(manager))
        return;
    managers.append(manager);
    QObject::connect(manager, &QtAbstractPropertyManager::propertyInserted, q,
                     [this](QtProperty* p, QtProperty* parent, QtProperty* after) { propertyInserted(p, parent, after); });
    QObject::connect(manager, &QtAbstractPropertyManager::propertyRemoved, q,
                     [this](QtProperty* p, QtProperty* parent) { propertyRemoved(p, parent); });
    QObject::connect(manager, &QtAbstractPropertyManager::propertyChanged, q, [this](QtProperty* p) { propertyChanged(p); });
    QObject::connect(manager, &QtAbstractPropertyManager::propertyDestroyed, q,
                     [this](QtProperty* p) { propertyDestroyed(p); });
    // Only the lists are pruned. The manager's destructor has already deleted its rows, and each
    // deletion removed that row's items through propertyDestroyed.
    QObject::connect(manager, &QObject::destroyed, q, [this, manager]() {
        managers.removeOne(manager);
        factories.remove(manager);
    });
}

void QtAbstractPropertyBrowserPrivate::propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after)
{
    // The parent row may be shown by several items, so a new child item is made under each one. A
    // parent that is not shown yields an empty list and nothing happens.
    const QList<QtBrowserItem*> parents = itemsOf.value(parent);
    for (QtBrowserItem* parentItem : parents) {
        QtBrowserItem* preceding = nullptr;
        if (after) {
            for (QtBrowserItem* child : qAsConst(parentItem->m_children)) {
                if (child->m_property == after)
                    preceding = child;
            }
        }
        // If after is not found among the children, preceding stays null and the item goes first.
        createItem(property, parentItem, preceding);
    }
}

void QtAbstractPropertyBrowserPrivate::propertyRemoved(QtProperty* property, QtProperty* parent)
{
    const QList<QtBrowserItem*> parents = itemsOf.value(parent);
    for (QtBrowserItem* parentItem : parents) {
        // A copy, because removeItem edits parentItem's m_children.
        const QList<QtBrowserItem*> children = parentItem->m_children;
        for (QtBrowserItem* child : children) {
            if (child->m_property == property)
                removeItem(child);
        }
    }
}

void QtAbstractPropertyBrowserPrivate::propertyChanged(QtProperty* property)
{
    // A copy, because itemChanged slots may add or remove items of this row.
    const QList<QtBrowserItem*> shown = itemsOf.value(property);
    for (QtBrowserItem* item : shown) {
        // A slot run by an earlier item may have removed this one.
        if (itemsOf.value(property).contains(item))
            q->itemChanged(item);
    }
}

void QtAbstractPropertyBrowserPrivate::propertyDestroyed(QtProperty* property)
{
    // Ends because removeItem erases the row's entry with its last item.
    while (itemsOf.contains(property))
        removeItem(itemsOf.value(property).last());
}

QtAbstractPropertyBrowser::QtAbstractPropertyBrowser(QWidget* parent)
    : QWidget(parent)
    , d(new QtAbstractPropertyBrowserPrivate(this))
{
}

QtAbstractPropertyBrowser::~QtAbstractPropertyBrowser()
{
    // The lambdas capture d. Qt only cuts context connections in ~QObject, which runs after d is
    // deleted below, so they are cut here first.
    for (QtAbstractPropertyManager* manager : qAsConst(d->managers))
        disconnect(manager, nullptr, this, nullptr);
    for (QtAbstractEditorFactoryBase* factory : qAsConst(d->watchedFactories))
        disconnect(factory, nullptr, this, nullptr);
    for (QtBrowserItem* item : qAsConst(d->topItems))
        d->deleteSilently(item);
    delete d;
}

QList<QtProperty*> QtAbstractPropertyBrowser::properties() const
{
    QList<QtProperty*> result;
    // Only top-level items are read; a row shown only as a sub-item is not listed.
    for (QtBrowserItem* item : qAsConst(d->topItems))
        result.append(item->property());
    return result;
}

QList<QtBrowserItem*> QtAbstractPropertyBrowser::items(QtProperty* property) const
{
    return d->itemsOf.value(property);
}

QtBrowserItem* QtAbstractPropertyBrowser::topLevelItem(QtProperty* property) const
{
    for (QtBrowserItem* item : qAsConst(d->topItems)) {
        if (item->property() == property)
            return item;
    }
    return nullptr;
}

QList<QtBrowserItem*> QtAbstractPropertyBrowser::topLevelItems() const
{
    return d->topItems;
}

void QtAbstractPropertyBrowser::clear()
{
    // removeItem takes the item off topItems, which ends the loop; the rows themselves are not
    // deleted.
    while (!d->topItems.isEmpty())
        d->removeItem(d->topItems.last());
}

void QtAbstractPropertyBrowser::unsetFactoryForManager(QtAbstractPropertyManager* manager)
{
    d->factories.remove(manager);
}

QtBrowserItem* QtAbstractPropertyBrowser::currentItem() const
{
    return d->current;
}

void QtAbstractPropertyBrowser::setCurrentItem(QtBrowserItem* item)
{
    // Null clears the current item; an item of another browser is ignored.
    if (item == d->current || (item && item->browser() != this))
        return;
    d->current = item;
    emit currentItemChanged(item);
}

QtBrowserItem* QtAbstractPropertyBrowser::addProperty(QtProperty* property)
{
    // A row may be top-level only once, though it may also appear as a sub-item elsewhere.
    if (!property || topLevelItem(property))
        return nullptr;
    return d->createItem(property, nullptr, d->topItems.isEmpty() ? nullptr : d->topItems.last());
}

QtBrowserItem* QtAbstractPropertyBrowser::insertProperty(QtProperty* property, QtProperty* afterProperty)
{
    if (!property || topLevelItem(property))
        return nullptr;
    // An afterProperty that is not top-level gives a null preceding item, so the row goes first.
    return d->createItem(property, nullptr, afterProperty ? topLevelItem(afterProperty) : nullptr);
}

void QtAbstractPropertyBrowser::removeProperty(QtProperty* property)
{
    if (QtBrowserItem* item = topLevelItem(property))
        d->removeItem(item);
}

QWidget* QtAbstractPropertyBrowser::createEditor(QtProperty* property, QWidget* parent)
{
    // The factory is looked up by the row's manager; with no factory set, there is no editor.
    QtAbstractEditorFactoryBase* factory = d->factories.value(property->propertyManager());
    return factory ? factory->createEditor(property, parent) : nullptr;
}

bool QtAbstractPropertyBrowser::addFactory(QtAbstractPropertyManager* manager, QtAbstractEditorFactoryBase* factory)
{
    // The same pair returns false, so setFactoryForManager neither re-adds the manager to the
    // factory nor refreshes the items again.
    if (!manager || !factory || d->factories.value(manager) == factory)
        return false;
    // Replaces any earlier factory of this manager.
    d->factories.insert(manager, factory);
    d->connectManager(manager);
    if (!d->watchedFactories.contains(factory)) {
        d->watchedFactories.append(factory);
        // When the factory dies, every manager entry pointing at it is removed, so createEditor
        // never calls a freed factory.
        connect(factory, &QObject::destroyed, this, [this, factory]() {
            d->watchedFactories.removeOne(factory);
            for (auto it = d->factories.begin(); it != d->factories.end();) {
                if (it.value() == factory)
                    it = d->factories.erase(it);
                else
                    ++it;
            }
        });
    }
    return true;
}

void QtAbstractPropertyBrowser::factoryAttached(QtAbstractPropertyManager* manager)
{
    // Iterates a copy and re-checks each item, because itemChanged may remove items. Only rows of
    // the given manager are refreshed.
    const QHash<QtProperty*, QList<QtBrowserItem*>> shown = d->itemsOf;
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        if (it.key()->propertyManager() != manager)
            continue;
        for (QtBrowserItem* item : it.value()) {
            if (d->itemsOf.value(it.key()).contains(item))
                itemChanged(item);
        }
    }
}

#include "moc_qtpropertybrowser.cpp"
