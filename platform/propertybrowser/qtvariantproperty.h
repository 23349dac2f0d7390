#ifndef QTVARIANTPROPERTY_H
#define QTVARIANTPROPERTY_H

#include "qtpropertybrowser.h"

#include <QVariant>

#include <functional>

class QtVariantPropertyManager;

// A row whose value is a QVariant of its manager's kind.
class PROPERTYBROWSER_EXPORT QtVariantProperty : public QtProperty
{
public:
    ~QtVariantProperty() override;

    // Returns the row's value.
    QVariant value() const;
    // Returns the value of the attribute @p attribute (as "enumNames").
    QVariant attributeValue(const QString& attribute) const;
    // Returns the type of the row's value.
    int valueType() const;
    // Returns the kind the row was created with.
    int propertyType() const;

    // Sets the row's value (see QtVariantPropertyManager::setValue).
    void setValue(const QVariant& value);
    // Sets the attribute @p attribute (see QtVariantPropertyManager::setAttribute).
    void setAttribute(const QString& attribute, const QVariant& value);

protected:
    // Creates a row of @p manager.
    explicit QtVariantProperty(QtVariantPropertyManager* manager);

private:
    friend class QtVariantPropertyManager;
    QtVariantPropertyManager* m_variantManager;
};

class QtVariantPropertyManagerPrivate;

// Creates and holds typed rows: groups, texts, bools, ints, enumerations, colours and fonts.
// A colour row has the int sub-rows Red, Green, Blue and Alpha; a font row the sub-rows
// Family, Point Size, Bold, Italic, Underline, Strikeout and Kerning. A changed value is
// reported synchronously and once: each changed sub-row, then the row.
class PROPERTYBROWSER_EXPORT QtVariantPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    // Creates a manager without rows.
    explicit QtVariantPropertyManager(QObject* parent = nullptr);
    ~QtVariantPropertyManager() override;

    // Returns a new row of kind @p propertyType labelled @p name, or null for a kind not supported.
    virtual QtVariantProperty* addProperty(int propertyType, const QString& name = QString());

    // Returns @p property as a row of this manager, or null.
    QtVariantProperty* variantProperty(const QtProperty* property) const;
    // Returns the value of @p property (invalid for a group or a foreign row).
    QVariant value(const QtProperty* property) const;
    // Returns the type of the value of @p property.
    int valueType(const QtProperty* property) const;
    // Returns the type of the values of kind @p propertyType.
    int valueType(int propertyType) const;
    // Returns the kind of @p property, or 0 for a foreign row.
    int propertyType(const QtProperty* property) const;
    // Returns the value of the attribute @p attribute of @p property.
    QVariant attributeValue(const QtProperty* property, const QString& attribute) const;
    // Returns whether rows of kind @p propertyType can be created.
    bool isPropertyTypeSupported(int propertyType) const;

    // Returns the kind of enumeration rows (value: the 0-based index into "enumNames").
    static int enumTypeId();
    // Returns the kind of group rows (no value).
    static int groupTypeId();

public Q_SLOTS:
    // Sets the value of @p property to @p value converted to the row's type; an unconvertible
    // value, an enumeration index outside the names or an equal value changes nothing.
    void setValue(QtProperty* property, const QVariant& value);
    // Sets the attribute @p attribute: "enumNames" of enumerations (puts the index at 0),
    // "minimum" and "maximum" of ints.
    void setAttribute(QtProperty* property, const QString& attribute, const QVariant& value);

Q_SIGNALS:
    // Emitted when the value of @p property changed to @p val.
    void valueChanged(QtProperty* property, const QVariant& val);
    // Emitted when the attribute @p attribute of @p property changed to @p val.
    void attributeChanged(QtProperty* property, const QString& attribute, const QVariant& val);

protected:
    bool hasValue(const QtProperty* property) const override;
    QString valueText(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;
    QtProperty* createProperty() override;

private:
    friend class QtVariantPropertyManagerPrivate;
    QtVariantPropertyManagerPrivate* d;
};

class QtVariantEditorFactoryPrivate;

// Makes the editors of variant rows: a line edit for texts (committing on every keystroke),
// a check box, a combo box, a spin box, and for colours and fonts a button that opens Qt's
// dialog and commits on confirm. Editors follow their row's value without reporting it back.
class PROPERTYBROWSER_EXPORT QtVariantEditorFactory : public QtAbstractEditorFactory<QtVariantPropertyManager>
{
    Q_OBJECT
public:
    // Asks for a new value for a row of kind @p propertyType showing @p current; returns an
    // invalid QVariant when the user cancels.
    using ValueDialog = std::function<QVariant(int propertyType, const QVariant& current, QWidget* parent)>;

    // Creates a factory serving no manager.
    explicit QtVariantEditorFactory(QObject* parent = nullptr);
    // Deletes the editors it made.
    ~QtVariantEditorFactory() override;

    // Replaces the colour and font dialogs of every factory with @p dialog; an empty one
    // restores QColorDialog and QFontDialog.
    static void setValueDialog(const ValueDialog& dialog);

protected:
    void connectPropertyManager(QtVariantPropertyManager* manager) override;
    QWidget* createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void disconnectPropertyManager(QtVariantPropertyManager* manager) override;

private:
    friend class QtVariantEditorFactoryPrivate;
    QtVariantEditorFactoryPrivate* d;
};

#endif // QTVARIANTPROPERTY_H
