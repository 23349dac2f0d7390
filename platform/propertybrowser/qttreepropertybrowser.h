#ifndef QTTREEPROPERTYBROWSER_H
#define QTTREEPROPERTYBROWSER_H

#include "qtpropertybrowser.h"

class QtTreePropertyBrowserPrivate;

// A property browser drawn as a two-column tree (Property, Value). Group rows show as
// headings; each row with an editor keeps it in the value column for as long as it is shown;
// disabled rows and their editors are greyed.
class PROPERTYBROWSER_EXPORT QtTreePropertyBrowser : public QtAbstractPropertyBrowser
{
    Q_OBJECT
public:
    // Creates an empty browser.
    explicit QtTreePropertyBrowser(QWidget* parent = nullptr);
    ~QtTreePropertyBrowser() override;

    // Returns whether the sub-rows of @p item are shown.
    bool isExpanded(QtBrowserItem* item) const;
    // Shows (@p expanded true) or hides the sub-rows of @p item.
    void setExpanded(QtBrowserItem* item, bool expanded);
    // Makes @p item current, scrolls to it and gives its editor the focus.
    void editItem(QtBrowserItem* item);
    // Returns the editor shown for @p item, or null when it has none.
    QWidget* editorOf(QtBrowserItem* item) const;

Q_SIGNALS:
    // Emitted when the sub-rows of @p item were hidden.
    void collapsed(QtBrowserItem* item);
    // Emitted when the sub-rows of @p item were shown.
    void expanded(QtBrowserItem* item);

protected:
    void itemInserted(QtBrowserItem* item, QtBrowserItem* preceding) override;
    void itemRemoved(QtBrowserItem* item) override;
    void itemChanged(QtBrowserItem* item) override;

private:
    friend class QtTreePropertyBrowserPrivate;
    QtTreePropertyBrowserPrivate* d;
};

#endif // QTTREEPROPERTYBROWSER_H
