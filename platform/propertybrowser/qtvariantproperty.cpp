/*
 * Keeps the value and attributes of every variant property in a Row and makes colour and font
 * properties editable part by part. Each colour or font row gets sub-rows, one per channel or font
 * attribute, linked by owner, part and parts. setValue converts the input to the row's kind, drops
 * unchanged values, pushes the new value down into the sub-rows, reports it, then pushes a
 * sub-row's change up into its owner. addProperty stores the requested kind in creatingKind around
 * the base call, and initializeProperty reads it to build the Row. QtVariantProperty forwards each
 * call to its manager and returns empty values when it has none.
 */
#include "qtvariantproperty.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include <climits>

// Empty tag types. They exist only to give enum and group kinds metatype ids of their own.
struct QtEnumPropertyType
{
};
struct QtGroupPropertyType
{
};
Q_DECLARE_METATYPE(QtEnumPropertyType)
Q_DECLARE_METATYPE(QtGroupPropertyType)

namespace
{
enum ColorPart { Red, Green, Blue, Alpha, ColorPartCount };
enum FontPart { Family, PointSize, Bold, Italic, Underline, Strikeout, Kerning, FontPartCount };

// Every colour part is an int. Font parts are a string for Family, an int for PointSize and a bool
// for the rest.
int partKind(int kind, int part)
{
    if (kind == QVariant::Color)
        return QVariant::Int;
    if (part == Family)
        return QVariant::String;
    return part == PointSize ? QVariant::Int : QVariant::Bool;
}

// Indexed directly by part, so part must lie within the kind's part count.
const char* partName(int kind, int part)
{
    static const char* const colorNames[] = {"Red", "Green", "Blue", "Alpha"};
    static const char* const fontNames[] = {"Family", "Point Size", "Bold", "Italic", "Underline", "Strikeout", "Kerning"};
    return kind == QVariant::Color ? colorNames[part] : fontNames[part];
}

// For example, the colour (10, 20, 30, 255) with part Blue gives 30. The default case covers
// Kerning.
QVariant partValue(int kind, const QVariant& value, int part)
{
    if (kind == QVariant::Color) {
        const QColor c = value.value<QColor>();
        const int channels[] = {c.red(), c.green(), c.blue(), c.alpha()};
        return channels[part];
    }
    const QFont f = value.value<QFont>();
    switch (part) {
    case Family: return f.family();
    case PointSize: return f.pointSize();
    case Bold: return f.bold();
    case Italic: return f.italic();
    case Underline: return f.underline();
    case Strikeout: return f.strikeOut();
    default: return f.kerning();
    }
}

// Returns a copy of the value with one part replaced. For example, Red = 200 on (10, 20, 30, 255)
// gives (200, 20, 30, 255).
QVariant withPart(int kind, const QVariant& value, int part, const QVariant& v)
{
    if (kind == QVariant::Color) {
        QColor c = value.value<QColor>();
        switch (part) {
        case Red: c.setRed(v.toInt()); break;
        case Green: c.setGreen(v.toInt()); break;
        case Blue: c.setBlue(v.toInt()); break;
        default: c.setAlpha(v.toInt()); break;
        }
        return c;
    }
    QFont f = value.value<QFont>();
    switch (part) {
    case Family: f.setFamily(v.toString()); break;
    case PointSize: f.setPointSize(v.toInt()); break;
    case Bold: f.setBold(v.toBool()); break;
    case Italic: f.setItalic(v.toBool()); break;
    case Underline: f.setUnderline(v.toBool()); break;
    case Strikeout: f.setStrikeOut(v.toBool()); break;
    default: f.setKerning(v.toBool()); break;
    }
    return f;
}

bool sameValue(int kind, const QVariant& a, const QVariant& b)
{
    if (kind == QVariant::Color) {
        // Compared by what is shown: a colour given as HSV equals its RGB twin.
        const QColor ca = a.value<QColor>();
        const QColor cb = b.value<QColor>();
        // Two invalid colours compare equal. A valid colour never equals an invalid one.
        return ca.isValid() == cb.isValid() && (!ca.isValid() || ca.rgba64() == cb.rgba64());
    }
    if (kind == QVariant::Font)
        return a.value<QFont>() == b.value<QFont>();
    return a == b;
}
} // namespace

class QtVariantPropertyManagerPrivate
{
public:
    // kind is the property type id. minimum and maximum apply to int rows and default to the full
    // int range. part is the row's index in its owner's parts, and -1 for rows without an owner.
    struct Row
    {
        int kind = 0;
        QVariant value;
        QStringList enumNames;
        int minimum = INT_MIN;
        int maximum = INT_MAX;
        QtVariantProperty* owner = nullptr;  // the colour or font row this is a sub-row of
        int part = -1;
        QList<QtVariantProperty*> parts;     // sub-rows made for this row
    };

    explicit QtVariantPropertyManagerPrivate(QtVariantPropertyManager* manager)
        : q(manager)
    {
    }

    // Returns a pointer into the hash. Inserting into or erasing from rows can move the stored
    // values, so callers look the row up again after anything that may add or remove properties.
    Row* row(const QtProperty* property)
    {
        auto it = rows.find(property);
        return it == rows.end() ? nullptr : &it.value();
    }
    bool convert(const Row& r, const QVariant& in, QVariant* out) const;
    bool syncParts(QtProperty* property, const QVariant& value);
    void report(QtProperty* property, const QVariant& value);

    QtVariantPropertyManager* q;
    QHash<const QtProperty*, Row> rows;
    // Set by addProperty only while the base call runs.
    int creatingKind = 0;
};

// Returns false when the input cannot become the row's kind. Ints are clamped: with bounds 0..255,
// an input of 300 is stored as 255. Colours accept anything convertible that yields a valid
// colour. Fonts accept a QFont or a string that QFont::fromString parses. An enum index must lie
// within the names, so an enum with no names accepts nothing. Groups and unknown kinds accept
// nothing.
bool QtVariantPropertyManagerPrivate::convert(const Row& r, const QVariant& in, QVariant* out) const
{
    bool ok = false;
    switch (r.kind) {
    case QVariant::String:
    case QVariant::Bool: {
        QVariant v = in;
        if (!v.convert(r.kind))
            return false;
        *out = v;
        return true;
    }
    case QVariant::Int: {
        const int i = in.toInt(&ok);
        if (!ok)
            return false;
        *out = qBound(r.minimum, i, r.maximum);
        return true;
    }
    case QVariant::Color: {
        if (in.userType() == QMetaType::QColor) {
            *out = in;
            return true;
        }
        if (!in.canConvert<QColor>())
            return false;
        const QColor c = qvariant_cast<QColor>(in);
        if (!c.isValid())
            return false;
        *out = c;
        return true;
    }
    case QVariant::Font: {
        if (in.userType() == QMetaType::QFont) {
            *out = in;
            return true;
        }
        QFont f;
        if (in.userType() != QMetaType::QString || !f.fromString(in.toString()))
            return false;
        *out = f;
        return true;
    }
    default:
        if (r.kind != QtVariantPropertyManager::enumTypeId())
            return false;
        {
            const int index = in.toInt(&ok);
            if (!ok || index < 0 || index >= r.enumNames.size())
                return false;
            *out = index;
            return true;
        }
    }
}

// Only sub-rows whose part actually changes are written and reported. A null slot left by
// uninitializeProperty has no row and is skipped. A false return tells setValue that the row
// changed during a report, so the newer nested call has already reported and the stale value must
// not be.
bool QtVariantPropertyManagerPrivate::syncParts(QtProperty* property, const QVariant& value)
{
    const Row* r = row(property);
    if (!r)
        return false;
    const int kind = r->kind;
    const QList<QtVariantProperty*> parts = r->parts;
    for (int i = 0; i < parts.size(); ++i) {
        Row* pr = row(parts.at(i));
        if (!pr)
            continue;
        const QVariant v = partValue(kind, value, i);
        if (sameValue(pr->kind, pr->value, v))
            continue;
        pr->value = v;
        report(parts.at(i), v);
        // A slot may have set the row again; that nested call has reported the rest.
        r = row(property);
        if (!r || !sameValue(kind, r->value, value))
            return false;
    }
    return true;
}

void QtVariantPropertyManagerPrivate::report(QtProperty* property, const QVariant& value)
{
    // propertyChanged is emitted before valueChanged for every reported value.
    emit q->propertyChanged(property);
    emit q->valueChanged(property, value);
}

QtVariantProperty::QtVariantProperty(QtVariantPropertyManager* manager)
    : QtProperty(manager)
    , m_variantManager(manager)
{
}

QtVariantProperty::~QtVariantProperty() = default;

// Without a manager it returns an invalid value.
QVariant QtVariantProperty::value() const
{
    return propertyManager() ? m_variantManager->value(this) : QVariant();
}

QVariant QtVariantProperty::attributeValue(const QString& attribute) const
{
    return propertyManager() ? m_variantManager->attributeValue(this, attribute) : QVariant();
}

int QtVariantProperty::valueType() const
{
    // Without a manager it returns 0, and propertyType below does the same.
    return propertyManager() ? m_variantManager->valueType(this) : 0;
}

int QtVariantProperty::propertyType() const
{
    return propertyManager() ? m_variantManager->propertyType(this) : 0;
}

// Without a manager the call does nothing, and setAttribute below does the same.
void QtVariantProperty::setValue(const QVariant& value)
{
    if (propertyManager())
        m_variantManager->setValue(this, value);
}

void QtVariantProperty::setAttribute(const QString& attribute, const QVariant& value)
{
    if (propertyManager())
        m_variantManager->setAttribute(this, attribute, value);
}

QtVariantPropertyManager::QtVariantPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent)
    , d(new QtVariantPropertyManagerPrivate(this))
{
}

QtVariantPropertyManager::~QtVariantPropertyManager()
{
    // Rows are deleted here, while their values can still be forgotten.
    clear();
    delete d;
}

int QtVariantPropertyManager::enumTypeId()
{
    return qMetaTypeId<QtEnumPropertyType>();
}

int QtVariantPropertyManager::groupTypeId()
{
    return qMetaTypeId<QtGroupPropertyType>();
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int propertyType) const
{
    switch (propertyType) {
    case QVariant::String:
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::Color:
    case QVariant::Font:
        return true;
    default:
        return propertyType == enumTypeId() || propertyType == groupTypeId();
    }
}

// Unsupported types return null. The previous kind is saved and restored because
// initializeProperty calls addProperty again for each sub-row while the outer property is still
// being created.
QtVariantProperty* QtVariantPropertyManager::addProperty(int propertyType, const QString& name)
{
    if (!isPropertyTypeSupported(propertyType))
        return nullptr;
    const int previous = d->creatingKind;
    d->creatingKind = propertyType;
    QtProperty* property = QtAbstractPropertyManager::addProperty(name);
    d->creatingKind = previous;
    return static_cast<QtVariantProperty*>(property);
}

// Returns null for properties this manager holds no row for. Every row belongs to a
// QtVariantProperty made by createProperty, so the cast holds.
QtVariantProperty* QtVariantPropertyManager::variantProperty(const QtProperty* property) const
{
    return d->rows.contains(property) ? static_cast<QtVariantProperty*>(const_cast<QtProperty*>(property)) : nullptr;
}

QVariant QtVariantPropertyManager::value(const QtProperty* property) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    return r ? r->value : QVariant();
}

int QtVariantPropertyManager::valueType(const QtProperty* property) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    return r ? valueType(r->kind) : 0;
}

// Enum rows store an int index. Groups and unsupported types have no value type, and every other
// supported type is its own value type.
int QtVariantPropertyManager::valueType(int propertyType) const
{
    if (propertyType == enumTypeId())
        return QVariant::Int;
    if (propertyType == groupTypeId() || !isPropertyTypeSupported(propertyType))
        return QVariant::Invalid;
    return propertyType;
}

int QtVariantPropertyManager::propertyType(const QtProperty* property) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    return r ? r->kind : 0;
}

// Only enumNames on enum rows and minimum and maximum on int rows are answered. Any other pair
// gives an invalid value.
QVariant QtVariantPropertyManager::attributeValue(const QtProperty* property, const QString& attribute) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    if (!r)
        return QVariant();
    if (r->kind == enumTypeId() && attribute == QLatin1String("enumNames"))
        return r->enumNames;
    if (r->kind == QVariant::Int && attribute == QLatin1String("minimum"))
        return r->minimum;
    if (r->kind == QVariant::Int && attribute == QLatin1String("maximum"))
        return r->maximum;
    return QVariant();
}

// For example, setting a colour's Red sub-row to 300 clamps it to 255, stores it and reports it.
// The owner is then set to its colour with red replaced, which syncs its parts and reports the
// owner after the sub-row. Input that fails to convert or equals the stored value changes nothing.
void QtVariantPropertyManager::setValue(QtProperty* property, const QVariant& val)
{
    QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    QVariant v;
    if (!r || !d->convert(*r, val, &v) || sameValue(r->kind, r->value, v))
        return;
    const int kind = r->kind;
    r->value = v;
    if (!d->syncParts(property, v))
        return;
    d->report(property, v);
    // A slot may have removed the row or set a different value. The owner is updated only while
    // this value still stands.
    r = d->row(property);
    if (!r || !r->owner || !sameValue(kind, r->value, v))
        return;
    // A sub-row edit reaches its row, which reports after it.
    QtVariantProperty* owner = r->owner;
    const int part = r->part;
    if (const QtVariantPropertyManagerPrivate::Row* o = d->row(owner))
        setValue(owner, withPart(o->kind, o->value, part, v));
}

// Unknown attributes, or attributes on the wrong kind, are ignored.
void QtVariantPropertyManager::setAttribute(QtProperty* property, const QString& attribute, const QVariant& value)
{
    QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    if (!r)
        return;
    if (r->kind == enumTypeId() && attribute == QLatin1String("enumNames")) {
        if (!value.canConvert<QStringList>())
            return;
        const QStringList names = value.toStringList();
        const bool namesChanged = names != r->enumNames;
        r->enumNames = names;
        // Setting the names always resets the selection: to 0, or to -1 when the list is empty.
        // This happens even when the names are unchanged.
        const int index = names.isEmpty() ? -1 : 0;
        const bool indexChanged = r->value.toInt() != index;
        r->value = index;
        if (namesChanged)
            emit attributeChanged(property, attribute, names);
        if (indexChanged)
            d->report(property, index);
        return;
    }
    if (r->kind == QVariant::Int && (attribute == QLatin1String("minimum") || attribute == QLatin1String("maximum"))) {
        bool ok = false;
        const int bound = value.toInt(&ok);
        if (!ok)
            return;
        // Raising the minimum above the maximum pulls the maximum up, and the reverse pulls the
        // minimum down. For example, minimum 10 with maximum 5 gives the range 10..10.
        if (attribute == QLatin1String("minimum")) {
            r->minimum = bound;
            r->maximum = qMax(r->maximum, bound);
        } else {
            r->maximum = bound;
            r->minimum = qMin(r->minimum, bound);
        }
        // attributeChanged is emitted even when the bound did not change. A value outside the new
        // range is then clamped through the normal setValue path, which reports it.
        const int clamped = qBound(r->minimum, r->value.toInt(), r->maximum);
        const bool valueChanged = clamped != r->value.toInt();
        emit attributeChanged(property, attribute, bound);
        if (valueChanged)
            setValue(property, clamped);
    }
}

// Group rows have no value. The tree browser shows such rows as headings.
bool QtVariantPropertyManager::hasValue(const QtProperty* property) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    return r && r->kind != groupTypeId();
}

// For example, opaque red reads "[255, 0, 0] (255)". An enum reads the name at its index, or an
// empty string at -1.
QString QtVariantPropertyManager::valueText(const QtProperty* property) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    if (!r)
        return QString();
    switch (r->kind) {
    case QVariant::String:
        return r->value.toString();
    case QVariant::Int:
        return QString::number(r->value.toInt());
    case QVariant::Bool:
        return r->value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QVariant::Color: {
        const QColor c = r->value.value<QColor>();
        return QStringLiteral("[%1, %2, %3] (%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    }
    case QVariant::Font: {
        const QFont f = r->value.value<QFont>();
        return QStringLiteral("[%1, %2]").arg(f.family()).arg(f.pointSize());
    }
    default:
        return r->kind == enumTypeId() ? r->enumNames.value(r->value.toInt()) : QString();
    }
}

// Only colour rows get an icon: a 16-pixel swatch over white with a grey border.
QIcon QtVariantPropertyManager::valueIcon(const QtProperty* property) const
{
    const QtVariantPropertyManagerPrivate::Row* r = d->row(property);
    if (!r || r->kind != QVariant::Color)
        return QIcon();
    QPixmap swatch(16, 16);
    swatch.fill(Qt::white);
    QPainter painter(&swatch);
    painter.fillRect(swatch.rect(), r->value.value<QColor>());
    painter.setPen(Qt::gray);
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

// Each kind starts from its empty default. An enum starts at -1, meaning no selection until names
// are set. Colour and font rows then get one sub-row per part through addProperty, which re-enters
// this method. Colour channels are bounded to 0..255, and a font's point size has a minimum of 1.
// Each sub-row starts from the part value of the owner's default.
void QtVariantPropertyManager::initializeProperty(QtProperty* property)
{
    QtVariantPropertyManagerPrivate::Row r;
    r.kind = d->creatingKind;
    switch (r.kind) {
    case QVariant::String: r.value = QString(); break;
    case QVariant::Bool: r.value = false; break;
    case QVariant::Int: r.value = 0; break;
    case QVariant::Color: r.value = QColor(); break;
    case QVariant::Font: r.value = QFont(); break;
    default:
        if (r.kind == enumTypeId())
            r.value = -1;
        break;
    }
    d->rows.insert(property, r);
    if (r.kind != QVariant::Color && r.kind != QVariant::Font)
        return;
    const int count = r.kind == QVariant::Color ? int(ColorPartCount) : int(FontPartCount);
    for (int i = 0; i < count; ++i) {
        QtVariantProperty* part = addProperty(partKind(r.kind, i), QString::fromLatin1(partName(r.kind, i)));
        QtVariantPropertyManagerPrivate::Row* pr = d->row(part);
        pr->owner = static_cast<QtVariantProperty*>(property);
        pr->part = i;
        if (r.kind == QVariant::Color) {
            pr->minimum = 0;
            pr->maximum = 255;
        } else if (i == PointSize) {
            pr->minimum = 1;
        }
        pr->value = partValue(r.kind, r.value, i);
        // The owner's row is looked up again on each pass, because inserting the sub-row's own row
        // can move entries in the hash.
        d->row(property)->parts.append(part);
        property->addSubProperty(part);
    }
}

void QtVariantPropertyManager::uninitializeProperty(QtProperty* property)
{
    auto it = d->rows.find(property);
    if (it == d->rows.end())
        return;
    // The row is copied before it is erased, so its links stay readable. The owner's slot is set
    // to null rather than removed, so the other sub-rows keep their part indexes. Deleting the
    // sub-rows here brings each of them back through this method.
    const QtVariantPropertyManagerPrivate::Row r = it.value();
    d->rows.erase(it);
    if (QtVariantPropertyManagerPrivate::Row* owner = d->row(r.owner))
        owner->parts.replace(r.part, nullptr);
    for (QtVariantProperty* part : r.parts)
        delete part;
}

// Every property this manager creates is a QtVariantProperty, which the static casts in
// addProperty and variantProperty rely on.
QtProperty* QtVariantPropertyManager::createProperty()
{
    return new QtVariantProperty(this);
}

#include "moc_qtvariantproperty.cpp"
