/*
 * Shows the items of a property browser as rows of a two-column tree, with the name in the first
 * column and the value in the second. Each item gets an Entry that holds its tree row, a container
 * widget placed in the value column and the editor that createEditor builds inside it. itemOf maps
 * rows back to items, and the two maps are filled in itemInserted and emptied in itemRemoved.
 * itemChanged refreshes a row's name, editor or value text, and its enabled state. Signal
 * connections keep expansion and the current row in step in both directions, and focus moving into
 * an editor makes that editor's row current.
 */
#include "qttreepropertybrowser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Marks rows whose property has no value. itemInserted sets it, and both the tree and the delegate
// read it to draw those rows as headings.
constexpr int GroupRole = Qt::UserRole + 1;

// Group rows are headings across the whole row, branch area included.
class PropertyTree : public QTreeWidget
{
public:
    explicit PropertyTree(QWidget* parent)
        : QTreeWidget(parent)
    {
    }

protected:
    // The fill comes before the base draw, so the branch indicator and the text are painted on top
    // of the heading colour. option.rect covers the whole row, branch area included.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(GroupRole).toBool()) {
            QColor heading = palette().color(QPalette::Button);
            painter->fillRect(option.rect, heading);
        }
        QTreeWidget::drawRow(painter, option, index);
    }
};

// Rows of one fixed height, separated by thin grid lines.
class PropertyDelegate : public QStyledItemDelegate
{
public:
    PropertyDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_rowHeight(rowHeight)
    {
    }

    // Only the height is replaced, so every row is m_rowHeight tall, the same value the
    // constructor gives the container widgets and the header.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_rowHeight);
        return size;
    }

    // Group rows get a bold font on a copy of the option. The grid lines are drawn after the base
    // paint, so they stay visible over any selection fill.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const bool group = index.data(GroupRole).toBool();
        if (group)
            opt.font.setBold(true);
        QStyledItemDelegate::paint(painter, opt, index);
        const QColor line = option.palette.color(QPalette::Midlight).darker(108);
        painter->save();
        painter->setPen(line);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        // The column divider is drawn only on value rows, because a group row spans the first
        // column across the whole width.
        if (index.column() == 0 && !group)
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    int m_rowHeight;
};
} // namespace

class QtTreePropertyBrowserPrivate
{
public:
    // treeItem is owned by the tree. container and editor are guarded pointers, so they read null
    // once their widget is deleted elsewhere.
    struct Entry
    {
        QTreeWidgetItem* treeItem = nullptr;
        QPointer<QWidget> container;
        QPointer<QWidget> editor;
    };

    explicit QtTreePropertyBrowserPrivate(QtTreePropertyBrowser* browser)
        : q(browser)
    {
    }

    void makeContainer(Entry& entry);
    void makeEditor(QtBrowserItem* item, Entry& entry);
    void applyEnabled(QtBrowserItem* item);
    bool effectiveEnabled(QtBrowserItem* item) const;
    void updateRootDecoration();
    QtBrowserItem* itemOfWidget(QWidget* widget) const;

    QtTreePropertyBrowser* q;
    PropertyTree* tree = nullptr;
    int rowHeight = 0;
    // Kept in step with itemOf: both are written together in itemInserted and cleared together in
    // itemRemoved.
    QHash<QtBrowserItem*, Entry> entries;
    QHash<QTreeWidgetItem*, QtBrowserItem*> itemOf;
};

// The container is fixed to the row height. Its 1-pixel bottom margin keeps the editor off the
// grid line that the delegate draws along the row's bottom edge.
void QtTreePropertyBrowserPrivate::makeContainer(Entry& entry)
{
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(2, 0, 1, 1);
    layout->setSpacing(0);
    container->setFixedHeight(rowHeight);
    entry.container = container;
    tree->setItemWidget(entry.treeItem, 1, container);
}

// createEditor may return null, and the row then shows the value text instead. The height limit of
// rowHeight - 1 and the vertical Ignored policy stop an editor's own size hint from making the row
// taller than the fixed row height.
void QtTreePropertyBrowserPrivate::makeEditor(QtBrowserItem* item, Entry& entry)
{
    QWidget* editor = q->createEditor(item->property(), entry.container);
    if (!editor)
        return;
    editor->setMaximumHeight(rowHeight - 1);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    entry.container->layout()->addWidget(editor);
    editor->show();
    entry.editor = editor;
    // A row whose factory went away falls back to its value text.
    QObject::connect(editor, &QObject::destroyed, q, [this, item]() {
        // A widget reports its end before its guards are cleared.
        auto it = entries.find(item);
        if (it == entries.end())
            return;
        // Clearing the entry here lets the itemChanged call below see no editor. That call then
        // tries makeEditor again and shows the value text if no editor comes back.
        it->editor = nullptr;
        q->itemChanged(item);
    });
}

// A row counts as enabled only when its own property and every ancestor's property are enabled.
// For example, an enabled child under a disabled group returns false.
bool QtTreePropertyBrowserPrivate::effectiveEnabled(QtBrowserItem* item) const
{
    for (QtBrowserItem* i = item; i; i = i->parent()) {
        if (!i->property()->isEnabled())
            return false;
    }
    return true;
}

// Disabled rows lose ItemIsSelectable as well, so a click cannot make them current. Flags and the
// container state are written only when they differ. The walk covers the whole subtree, but it
// stops at any item that has no entry.
void QtTreePropertyBrowserPrivate::applyEnabled(QtBrowserItem* item)
{
    auto it = entries.find(item);
    if (it == entries.end())
        return;
    const bool enabled = effectiveEnabled(item);
    QTreeWidgetItem* treeItem = it->treeItem;
    const Qt::ItemFlags flags = enabled ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemFlags();
    if (treeItem->flags() != flags)
        treeItem->setFlags(flags);
    if (it->container && it->container->isEnabled() != enabled)
        it->container->setEnabled(enabled);
    const QList<QtBrowserItem*> children = item->children();
    for (QtBrowserItem* child : children)
        applyEnabled(child);
}

// Branch indicators are shown only when at least one top-level row has children. The loop stops at
// the first such row.
void QtTreePropertyBrowserPrivate::updateRootDecoration()
{
    bool nested = false;
    for (int i = 0; i < tree->topLevelItemCount() && !nested; ++i)
        nested = tree->topLevelItem(i)->childCount() > 0;
    if (tree->rootIsDecorated() != nested)
        tree->setRootIsDecorated(nested);
}

// A linear scan over all entries. It returns the item whose container is the widget or an ancestor
// of it, and null for widgets outside every container.
QtBrowserItem* QtTreePropertyBrowserPrivate::itemOfWidget(QWidget* widget) const
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->container && (it->container == widget || it->container->isAncestorOf(widget)))
            return it.key();
    }
    return nullptr;
}

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget* parent)
    : QtAbstractPropertyBrowser(parent)
    , d(new QtTreePropertyBrowserPrivate(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->tree = new PropertyTree(this);
    d->tree->setObjectName(QStringLiteral("propertyTree"));
    layout->addWidget(d->tree);
    // The row height is the font height plus 3; for a 16-pixel font that gives 19. The delegate,
    // the containers and the header all use this value.
    const int fontHeight = d->tree->fontMetrics().height();
    d->rowHeight = fontHeight + 3;
    d->tree->setItemDelegate(new PropertyDelegate(d->rowHeight, d->tree));
    d->tree->setColumnCount(2);
    d->tree->setHeaderLabels({tr("Property"), tr("Value")});
    d->tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    d->tree->header()->setSectionsMovable(false);
    d->tree->header()->setFixedHeight(d->rowHeight);
    // Out of the tab chain, so that showing the panel does not select its first row; the
    // editors take the focus instead.
    d->tree->setFocusPolicy(Qt::ClickFocus);
    d->tree->setUniformRowHeights(true);
    d->tree->setRootIsDecorated(false);
    d->tree->setAllColumnsShowFocus(true);
    d->tree->setSelectionMode(QAbstractItemView::SingleSelection);
    d->tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A new current row must not scroll: scrolling to a row under a collapsed heading would
    // expand the heading again.
    d->tree->setAutoScroll(false);
    // The indent is three quarters of the font height; for a 16-pixel font that is 12 pixels.
    d->tree->setIndentation(fontHeight * 3 / 4);
    // Both columns stretch to the width, so there is never anything to scroll sideways.
    d->tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(d->tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* treeItem) {
        if (QtBrowserItem* item = d->itemOf.value(treeItem))
            emit expanded(item);
    });
    connect(d->tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* treeItem) {
        if (QtBrowserItem* item = d->itemOf.value(treeItem))
            emit collapsed(item);
    });
    connect(d->tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* treeItem) { setCurrentItem(d->itemOf.value(treeItem)); });
    connect(this, &QtAbstractPropertyBrowser::currentItemChanged, this, [this](QtBrowserItem* item) {
        QTreeWidgetItem* treeItem = item ? d->entries.value(item).treeItem : nullptr;
        // The comparison ends the round trip between the tree's current row and the browser's
        // current item, which would otherwise feed back through the connection above.
        if (d->tree->currentItem() != treeItem)
            d->tree->setCurrentItem(treeItem);
    });
    // A click into an editor makes its row the current one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only widgets that are visible and lie inside the tree's viewport are considered, which
        // means editors inside row containers.
        if (now && now->isVisible() && d->tree->viewport()->isAncestorOf(now)) {
            if (QtBrowserItem* item = d->itemOfWidget(now))
                setCurrentItem(item);
        }
    });
}

// The focus hook and the editors' destroyed handlers are cut first. Otherwise the deletion of the
// tree would run them against entries and a d that are being torn down.
QtTreePropertyBrowser::~QtTreePropertyBrowser()
{
    // The tree goes first, with the editors in it, while the entries still describe it.
    disconnect(qApp, nullptr, this, nullptr);
    for (const auto& entry : qAsConst(d->entries)) {
        if (entry.editor)
            disconnect(entry.editor, nullptr, this, nullptr);
    }
    disconnect(d->tree, nullptr, this, nullptr);
    delete d->tree;
    delete d;
    d = nullptr;
}

// Items without an entry get a default Entry with a null row, so they report false.
bool QtTreePropertyBrowser::isExpanded(QtBrowserItem* item) const
{
    QTreeWidgetItem* treeItem = d->entries.value(item).treeItem;
    return treeItem && treeItem->isExpanded();
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem* item, bool expanded)
{
    if (QTreeWidgetItem* treeItem = d->entries.value(item).treeItem)
        treeItem->setExpanded(expanded);
}

// Does nothing for unknown items. The focus goes to the editor only when the row has one; a row
// showing plain text just becomes current and visible.
void QtTreePropertyBrowser::editItem(QtBrowserItem* item)
{
    QTreeWidgetItem* treeItem = d->entries.value(item).treeItem;
    if (!treeItem)
        return;
    setCurrentItem(item);
    d->tree->scrollToItem(treeItem);
    if (QWidget* editor = d->entries.value(item).editor)
        editor->setFocus(Qt::OtherFocusReason);
}

QWidget* QtTreePropertyBrowser::editorOf(QtBrowserItem* item) const
{
    return d->entries.value(item).editor;
}

// The new row goes right after preceding among its siblings, or first when there is no preceding
// item. For example, a preceding row at index 2 places the new row at 3. If the parent item has no
// entry, the row becomes top-level. New rows start expanded. Rows with a value get a container;
// the others become spanning headings. itemChanged then fills in the text, the editor and the
// enabled state.
void QtTreePropertyBrowser::itemInserted(QtBrowserItem* item, QtBrowserItem* preceding)
{
    auto* treeItem = new QTreeWidgetItem;
    QTreeWidgetItem* parentItem = item->parent() ? d->entries.value(item->parent()).treeItem : nullptr;
    QTreeWidgetItem* precedingItem = preceding ? d->entries.value(preceding).treeItem : nullptr;
    if (parentItem) {
        parentItem->insertChild(precedingItem ? parentItem->indexOfChild(precedingItem) + 1 : 0, treeItem);
    } else {
        d->tree->insertTopLevelItem(precedingItem ? d->tree->indexOfTopLevelItem(precedingItem) + 1 : 0, treeItem);
    }
    treeItem->setExpanded(true);
    QtTreePropertyBrowserPrivate::Entry& entry = d->entries[item];
    entry.treeItem = treeItem;
    d->itemOf.insert(treeItem, item);
    if (item->property()->hasValue()) {
        d->makeContainer(entry);
    } else {
        treeItem->setData(0, GroupRole, true);
        treeItem->setFirstColumnSpanned(true);
    }
    itemChanged(item);
    d->updateRootDecoration();
}

void QtTreePropertyBrowser::itemRemoved(QtBrowserItem* item)
{
    // take removes the entry, so any later itemChanged for this item returns early. Cutting the
    // editor's destroyed handler stops it from building a new editor for a row that is gone.
    const QtTreePropertyBrowserPrivate::Entry entry = d->entries.take(item);
    d->itemOf.remove(entry.treeItem);
    if (entry.editor)
        disconnect(entry.editor, nullptr, this, nullptr);
    // The view hands the row's editor to deleteLater, so it never dies inside its own signal;
    // until then it takes no more input.
    if (entry.container)
        entry.container->setEnabled(false);
    // Deleting the tree row removes it from the view along with its item widget.
    delete entry.treeItem;
    d->updateRootDecoration();
}

// The name and value text are written only when they differ, which avoids needless repaints.
void QtTreePropertyBrowser::itemChanged(QtBrowserItem* item)
{
    auto it = d->entries.find(item);
    if (it == d->entries.end())
        return;
    QtProperty* property = item->property();
    QTreeWidgetItem* treeItem = it->treeItem;
    if (treeItem->text(0) != property->propertyName())
        treeItem->setText(0, property->propertyName());
    // This runs on every change while a valued row has no editor, so an editor is tried again each
    // time, for example after an earlier one was destroyed.
    if (it->container && !it->editor)
        d->makeEditor(item, *it);
    // With an editor present the value column's text is empty, so the editor alone shows the
    // value.
    const QString text = it->editor ? QString() : property->valueText();
    if (treeItem->text(1) != text)
        treeItem->setText(1, text);
    if (!it->editor)
        treeItem->setIcon(1, property->valueIcon());
    d->applyEnabled(item);
}

#include "moc_qttreepropertybrowser.cpp"
