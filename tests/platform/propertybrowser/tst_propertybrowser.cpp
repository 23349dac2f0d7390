/*
 * Exercises the tree property browser together with the variant property manager and variant
 * editor factory, using Qt Test data-driven slots. Most tests build a Panel, add rows through its
 * manager, and then check three things: stored values, the valueChanged reports captured by
 * Reports or QSignalSpy, and what the editor shows according to shownValue. Interactive tests show
 * the panel first so that editors exist and can take keystrokes, clicks and modal dialogs. init
 * and cleanup clear the static value-dialog hook so that one test's override does not carry into
 * the next. Deferred deletes are flushed so that widget counts and QPointer checks see deletions
 * that have finished.
 */
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"

#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer replaces the allocator, so glibc's mallinfo2 counters would not track the
// test's allocations; the heap-growth check in refreshCyclesReuseEditors is compiled out.
#define ZV_HEAP_MEASURABLE 0
#else
#include <malloc.h>
// mallinfo2 comes from glibc's malloc.h; its uordblks field is read before and after the long
// refresh loop.
#define ZV_HEAP_MEASURABLE 1
#endif

// These declarations let QVariant hold the pointer types, so signal arguments captured by
// QSignalSpy can be read back with value<QtProperty*>(); init also registers them at run time.
Q_DECLARE_METATYPE(QtProperty*)
Q_DECLARE_METATYPE(QtBrowserItem*)

namespace
{
// Seven enumeration entries, indices 0 to 6. Index 2 is "3", the starting index in enumeration,
// and index 5 is "10", which editorsFollowWithoutFeedback expects the combo box to show.
const QStringList kWidths = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15")};

// A browser, its factory and its manager as the panels make them: children of one panel.
struct Panel
{
    // The unique_ptr owns the widget, and browser, factory and manager are its QObject children,
    // so all four are destroyed together when the Panel leaves scope. The factory is linked to the
    // manager before any row exists, so rows added later get editors from it.
    Panel()
        : widget(new QWidget)
    {
        browser = new QtTreePropertyBrowser(widget.get());
        factory = new QtVariantEditorFactory(widget.get());
        manager = new QtVariantPropertyManager(widget.get());
        browser->setFactoryForManager(manager, factory);
        browser->resize(320, 400);
    }

    // Adds a row of @p kind under @p group (or top-level) and shows it in creation order.
    QtVariantProperty* add(int kind, const QString& label, QtProperty* group = nullptr)
    {
        // Callers pass supported kinds only; for other kinds addProperty returns null, as
        // unsupportedKinds checks.
        QtVariantProperty* row = manager->addProperty(kind, label);
        // Enumeration rows start with no entries. Giving every enumeration row kWidths here means
        // all of them offer the same seven entries, and enumNamesResetIndex shows that setting
        // names moves the index to 0.
        if (kind == QtVariantPropertyManager::enumTypeId())
            row->setAttribute(QStringLiteral("enumNames"), kWidths);
        // A grouped row becomes visible through its group, which the caller adds to the browser
        // itself.
        if (group)
            group->addSubProperty(row);
        else
            browser->addProperty(row);
        return row;
    }

    // Takes the first browser item that shows @p row and returns the editor attached to it, or
    // null when the row is not shown. When a row is shown twice, as in rowsDeletedWhileShown, only
    // the first item's editor is returned.
    QWidget* editor(QtProperty* row) const
    {
        const QList<QtBrowserItem*> items = browser->items(row);
        return items.isEmpty() ? nullptr : browser->editorOf(items.first());
    }

    // Raw, non-owning pointers follow. A test that deletes the factory through its pointer leaves
    // factory dangling for the rest of the Panel's life.
    std::unique_ptr<QWidget> widget;
    QtTreePropertyBrowser* browser;
    QtVariantEditorFactory* factory;
    QtVariantPropertyManager* manager;
};

// Takes every sub-row off @p row, the last first, reading the list anew each time.
void removeAllSubProperty(QtProperty* row)
{
    // Does nothing on a row without sub-rows. Removed sub-rows are not deleted:
    // rowsDeletedWhileShown expects the manager to still count them, and to drop them together
    // with their parent when the parent is deleted.
    while (!row->subProperties().isEmpty())
        row->removeSubProperty(row->subProperties().last());
}

// Searches every property the manager holds, not only the children of @p row, and skips @p row
// itself. It returns the first property in manager order whose label matches, or null when none
// does.
QtProperty* subRow(QtProperty* row, const QString& name, QtVariantPropertyManager* manager)
{
    for (QtProperty* p : manager->properties()) {
        if (p->propertyName() == name && p != row)
            return p;
    }
    return nullptr;
}

// Records the manager's reports as "label=value" (the watched row as "row").
struct Reports
{
    // The connection context is this struct's own QObject, so the lambda is disconnected when
    // Reports is destroyed. That QObject member also makes Reports non-copyable, which keeps the
    // captured this valid.
    Reports(QtVariantPropertyManager* manager, QtProperty* row)
        : row(row)
    {
        QObject::connect(manager, &QtVariantPropertyManager::valueChanged, &context,
                         [this](QtProperty* p, const QVariant& v) {
                             // The watched row is recorded without its value, so tests can check
                             // where sub-row reports fall relative to the parent's. For example, a
                             // colour going from (10,20,30) to (40,20,30,128) is expected to give
                             // "Red=40", "Alpha=128", "row".
                             if (p == this->row)
                                 list.append(QStringLiteral("row"));
                             else
                                 list.append(p->propertyName() + QLatin1Char('=') + v.toString());
                         });
    }

    // Counts parent reports only; every sub-row entry contains '=', so it never equals "row".
    int rowCount() const { return int(std::count(list.begin(), list.end(), QStringLiteral("row"))); }

    QObject context;
    QtProperty* row;
    QStringList list;
};

// Tries each editor type in turn and returns, in order: the line edit's text, the check box state
// as "true" or "false", the combo box's current text, or the spin box's number. For any other
// editor it returns the text of its first QLabel child; the colour and font tests expect text such
// as "255, 0, 0" there. A null editor gives "<no editor>", so a failing comparison prints a
// readable value.
QString shownValue(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        return QString::number(spin->value());
    if (editor) {
        if (auto* label = editor->findChild<QLabel*>())
            return label->text();
    }
    return QStringLiteral("<no editor>");
}

int widgetCount()
{
    // Pending deleteLater calls run first, so editors already scheduled for deletion are not
    // counted among the live widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QApplication::allWidgets().size();
}
} // namespace

// Each xxx_data slot fills a table, and Qt Test runs the matching slot once for each of its rows;
// init and cleanup run around every such run.
class tst_PropertyBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void unsupportedKinds_data();
    void unsupportedKinds();
    void textShowsConvertedValue_data();
    void textShowsConvertedValue();
    void enumeration_data();
    void enumeration();
    void enumNamesResetIndex();
    void subRowReports_data();
    void subRowReports();
    void nestedSetDuringSubRowReport();
    void setEnabledIsSilent_data();
    void setEnabledIsSilent();
    void slotActsOnEditedRow_data();
    void slotActsOnEditedRow();
    void editorOutlivesItsSignal_data();
    void editorOutlivesItsSignal();
    void lineEditCommitsEveryKeystroke();
    void editorsFollowWithoutFeedback_data();
    void editorsFollowWithoutFeedback();
    void userEditsCommit_data();
    void userEditsCommit();
    void dialogs_data();
    void dialogs();
    void rowsInCreationOrder_data();
    void rowsInCreationOrder();
    void editItemAndExpansion();
    void deletionOrders_data();
    void deletionOrders();
    void rowsDeletedWhileShown();
    void refreshCyclesReuseEditors();
};

// An empty setValueDialog makes the colour and font buttons open Qt's own dialogs unless a test
// installs a hook, as the non-hook rows of dialogs rely on.
void tst_PropertyBrowser::init()
{
    qRegisterMetaType<QtProperty*>();
    qRegisterMetaType<QtBrowserItem*>();
    QtVariantEditorFactory::setValueDialog({});
}

// The hook is cleared because dialogs installs lambdas that capture locals by reference. Deferred
// deletes then run so that deleteLater calls made during the test complete before the next one
// starts.
void tst_PropertyBrowser::cleanup()
{
    QtVariantEditorFactory::setValueDialog({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each row gives a starting value, a value to set, what the manager should store, and a value it
// cannot convert. In "colour by name", the string "#ff0000" is stored as QColor(255, 0, 0).
void tst_PropertyBrowser::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QVariant>("changed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("unconvertible");

    const QVariant point = QPoint(1, 2);
    QTest::newRow("text") << int(QVariant::String) << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("xyz"))
                          << QVariant(QStringLiteral("xyz")) << point;
    QTest::newRow("bool") << int(QVariant::Bool) << QVariant(false) << QVariant(true) << QVariant(true) << point;
    QTest::newRow("int") << int(QVariant::Int) << QVariant(3) << QVariant(7) << QVariant(7)
                         << QVariant(QStringLiteral("seven"));
    QTest::newRow("enumeration") << QtVariantPropertyManager::enumTypeId() << QVariant(1) << QVariant(5) << QVariant(5)
                                 << QVariant(QStringLiteral("five"));
    QTest::newRow("colour") << int(QVariant::Color) << QVariant(QColor(1, 2, 3)) << QVariant(QColor(4, 5, 6))
                            << QVariant(QColor(4, 5, 6)) << QVariant(QStringLiteral("no colour"));
    QTest::newRow("colour by name") << int(QVariant::Color) << QVariant(QColor(1, 2, 3)) << QVariant(QStringLiteral("#ff0000"))
                                    << QVariant(QColor(255, 0, 0)) << point;
    QTest::newRow("font") << int(QVariant::Font) << QVariant(QFont(QStringLiteral("Alpha"), 9))
                          << QVariant(QFont(QStringLiteral("Beta"), 11)) << QVariant(QFont(QStringLiteral("Beta"), 11)) << point;
}

void tst_PropertyBrowser::kinds()
{
    QFETCH(int, kind);
    QFETCH(QVariant, initial);
    QFETCH(QVariant, changed);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, unconvertible);

    Panel panel;
    // Colour and font rows keep their sub-rows here, so the spy also sees sub-row reports; that is
    // why only its last entry, and not its total, is checked.
    QtVariantProperty* row = panel.add(kind, QStringLiteral("row"));
    QVERIFY(row);
    row->setValue(initial);
    QCOMPARE(row->value(), initial);

    QSignalSpy spy(panel.manager, SIGNAL(valueChanged(QtProperty*, QVariant)));
    QVERIFY(spy.isValid());
    Reports reports(panel.manager, row);

    // Setting the value the row already holds must emit nothing.
    panel.manager->setValue(row, initial);
    QCOMPARE(spy.count(), 0);

    // A real change gives exactly one parent report, and that report carries the stored, converted
    // value rather than the value passed in.
    panel.manager->setValue(row, changed);
    QCOMPARE(row->value(), stored);
    QCOMPARE(reports.rowCount(), 1);
    QCOMPARE(reports.list.last(), QStringLiteral("row"));
    QCOMPARE(spy.last().at(0).value<QtProperty*>(), static_cast<QtProperty*>(row));
    QCOMPARE(spy.last().at(1), stored);

    // Both an unconvertible value and an invalid QVariant are dropped without a report and leave
    // the stored value as it was.
    const int before = spy.count();
    panel.manager->setValue(row, unconvertible);
    panel.manager->setValue(row, QVariant());
    QCOMPARE(spy.count(), before);
    QCOMPARE(row->value(), stored);
}

// Group rows are accepted but hold no value. Double, point, date and an unlisted type number are
// all rejected when the row is created.
void tst_PropertyBrowser::unsupportedKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("supported");
    QTest::newRow("group") << QtVariantPropertyManager::groupTypeId() << true;
    QTest::newRow("double") << int(QVariant::Double) << false;
    QTest::newRow("point") << int(QVariant::Point) << false;
    QTest::newRow("date") << int(QVariant::Date) << false;
    QTest::newRow("unknown number") << 123456 << false;
}

void tst_PropertyBrowser::unsupportedKinds()
{
    QFETCH(int, kind);
    QFETCH(bool, supported);

    // A bare manager is enough because only its type support and value handling are checked, with
    // no browser or factory.
    QtVariantPropertyManager manager;
    QtVariantProperty* row = manager.addProperty(kind, QStringLiteral("row"));
    QCOMPARE(row != nullptr, supported);
    QCOMPARE(manager.isPropertyTypeSupported(kind), supported);
    // A rejected kind yields a null row, so the value checks below apply only to the group row.
    if (!row)
        return;
    QSignalSpy spy(&manager, SIGNAL(valueChanged(QtProperty*, QVariant)));
    // A group ignores setValue: it sends no report, gains no valid value, and hasValue stays
    // false.
    manager.setValue(row, 5);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!row->value().isValid());
    QVERIFY(!row->hasValue());
}

// The text row starts at "5". Other types are converted to text, so int 5 gives the same text and
// no report, while a point cannot be converted and leaves "5".
void tst_PropertyBrowser::textShowsConvertedValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("reports");
    QTest::newRow("int") << QVariant(120) << QStringLiteral("120") << 1;
    QTest::newRow("negative int") << QVariant(-7) << QStringLiteral("-7") << 1;
    QTest::newRow("zero") << QVariant(0) << QStringLiteral("0") << 1;
    QTest::newRow("bool") << QVariant(true) << QStringLiteral("true") << 1;
    QTest::newRow("same text as int") << QVariant(5) << QStringLiteral("5") << 0;
    QTest::newRow("point, ignored") << QVariant(QPoint(3, 4)) << QStringLiteral("5") << 0;
}

void tst_PropertyBrowser::textShowsConvertedValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QFETCH(int, reports);

    Panel panel;
    QtVariantProperty* row = panel.add(QVariant::String, QStringLiteral("Length"));
    row->setValue(QStringLiteral("5"));
    Reports seen(panel.manager, row);

    panel.manager->setValue(row, value);
    // The stored value, valueText and the line edit must all agree after the conversion.
    QCOMPARE(row->value(), QVariant(shown));
    QCOMPARE(row->valueText(), shown);
    QCOMPARE(shownValue(panel.editor(row)), shown);
    QCOMPARE(seen.rowCount(), reports);
}

// The row starts at index 2 of seven entries. Indices 7, 1000 and -1 are out of range and ignored.
// The text "4" converts to index 4, but the text "10" is not matched to the entry with that label
// and leaves the index at 2.
void tst_PropertyBrowser::enumeration_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("reports");
    QTest::newRow("inside") << QVariant(6) << 6 << 1;
    QTest::newRow("first") << QVariant(0) << 0 << 1;
    QTest::newRow("past the end") << QVariant(7) << 2 << 0;
    QTest::newRow("far past the end") << QVariant(1000) << 2 << 0;
    QTest::newRow("negative") << QVariant(-1) << 2 << 0;
    QTest::newRow("number as text") << QVariant(QStringLiteral("4")) << 4 << 1;
    QTest::newRow("entry text") << QVariant(QStringLiteral("10")) << 2 << 0;
    QTest::newRow("same index") << QVariant(2) << 2 << 0;
}

void tst_PropertyBrowser::enumeration()
{
    QFETCH(QVariant, value);
    QFETCH(int, index);
    QFETCH(int, reports);

    Panel panel;
    QtVariantProperty* row = panel.add(QtVariantPropertyManager::enumTypeId(), QStringLiteral("Width"));
    row->setValue(2);
    Reports seen(panel.manager, row);

    panel.manager->setValue(row, value);
    QCOMPARE(row->value().toInt(), index);
    QCOMPARE(seen.rowCount(), reports);
    // The combo box must follow the manager's index, including when a set was ignored and the
    // index stayed where it was.
    auto* combo = qobject_cast<QComboBox*>(panel.editor(row));
    QVERIFY(combo);
    QCOMPARE(combo->count(), kWidths.size());
    QCOMPARE(combo->currentIndex(), index);
}

void tst_PropertyBrowser::enumNamesResetIndex()
{
    Panel panel;
    QtVariantProperty* row = panel.manager->addProperty(QtVariantPropertyManager::enumTypeId(), QStringLiteral("Type"));
    panel.browser->addProperty(row);
    // A new enumeration row without names holds index -1.
    QCOMPARE(row->value().toInt(), -1);
    QSignalSpy attributes(panel.manager, SIGNAL(attributeChanged(QtProperty*, QString, QVariant)));
    QVERIFY(attributes.isValid());
    Reports seen(panel.manager, row);

    // Setting names emits one attributeChanged and also one value report, because the index moves
    // from -1 to 0.
    row->setAttribute(QStringLiteral("enumNames"), QStringList{QStringLiteral("Line Number"), QStringLiteral("Line Interval")});
    QCOMPARE(row->value().toInt(), 0);
    QCOMPARE(seen.rowCount(), 1);
    QCOMPARE(attributes.count(), 1);
    // This is the second row report; it gives the next names change an index other than 0 to
    // reset.
    row->setValue(1);

    // Replacing the names resets the index to 0 even though index 1 is still valid among three
    // names; that reset is the third row report.
    row->setAttribute(QStringLiteral("enumNames"), QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(row->value().toInt(), 0);
    QCOMPARE(seen.rowCount(), 3);
    auto* combo = qobject_cast<QComboBox*>(panel.editor(row));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("a"));
    QCOMPARE(row->attributeValue(QStringLiteral("enumNames")).toStringList().size(), 3);

    // Empty names bring the index back to -1 and empty the combo box.
    row->setAttribute(QStringLiteral("enumNames"), QStringList());
    QCOMPARE(row->value().toInt(), -1);
    QCOMPARE(combo->count(), 0);

    // A point is not a list of names; the index stays at -1.
    row->setAttribute(QStringLiteral("enumNames"), QVariant(QPoint(1, 1)));
    QCOMPARE(row->value().toInt(), -1);
}

// The columns give: whether sub-rows are removed first; an optional sub-row to edit instead of the
// parent; the value to set; the resulting parent value; and the exact report sequence. Only
// changed parts are reported, and they come before the parent. The lists are identical whether
// sub-rows are removed or kept, so detached sub-rows are still updated and reported.
void tst_PropertyBrowser::subRowReports_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("removeSubRows");
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QString>("editedPart");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("reports");

    const QVariant c1 = QColor(10, 20, 30);
    const QVariant c2 = QColor(40, 20, 30, 128);
    const QStringList colourReports = {QStringLiteral("Red=40"), QStringLiteral("Alpha=128"), QStringLiteral("row")};
    QTest::newRow("colour, sub-rows removed") << int(QVariant::Color) << true << c1 << QString() << c2 << c2 << colourReports;
    QTest::newRow("colour, sub-rows kept") << int(QVariant::Color) << false << c1 << QString() << c2 << c2 << colourReports;
    QTest::newRow("colour, one channel") << int(QVariant::Color) << true << c1 << QString() << QVariant(QColor(10, 20, 31))
                                         << QVariant(QColor(10, 20, 31))
                                         << QStringList{QStringLiteral("Blue=31"), QStringLiteral("row")};
    QTest::newRow("colour, sub-row edited") << int(QVariant::Color) << false << c1 << QStringLiteral("Green") << QVariant(99)
                                            << QVariant(QColor(10, 99, 30))
                                            << QStringList{QStringLiteral("Green=99"), QStringLiteral("row")};
    // Red is set to 300 and clamped to 255, both in the sub-row report and in the parent colour.
    QTest::newRow("colour, sub-row clamped") << int(QVariant::Color) << false << c1 << QStringLiteral("Red") << QVariant(300)
                                             << QVariant(QColor(255, 20, 30))
                                             << QStringList{QStringLiteral("Red=255"), QStringLiteral("row")};

    QFont f1(QStringLiteral("Alpha"), 9);
    QFont f2 = f1;
    f2.setFamily(QStringLiteral("Beta"));
    f2.setBold(true);
    // Kerning is flipped from whatever its default is, so the expected report text is built from
    // f2 rather than written out.
    f2.setKerning(!f1.kerning());
    const QStringList fontReports = {QStringLiteral("Family=Beta"), QStringLiteral("Bold=true"),
                                     QStringLiteral("Kerning=") + QVariant(f2.kerning()).toString(), QStringLiteral("row")};
    QTest::newRow("font, sub-rows removed") << int(QVariant::Font) << true << QVariant(f1) << QString() << QVariant(f2)
                                            << QVariant(f2) << fontReports;
    QTest::newRow("font, sub-rows kept") << int(QVariant::Font) << false << QVariant(f1) << QString() << QVariant(f2)
                                         << QVariant(f2) << fontReports;
    QFont f3 = f1;
    f3.setPointSize(14);
    f3.setUnderline(true);
    f3.setStrikeOut(true);
    f3.setItalic(true);
    QTest::newRow("font, size and styles") << int(QVariant::Font) << true << QVariant(f1) << QString() << QVariant(f3)
                                           << QVariant(f3)
                                           << QStringList{QStringLiteral("Point Size=14"), QStringLiteral("Italic=true"),
                                                          QStringLiteral("Underline=true"), QStringLiteral("Strikeout=true"),
                                                          QStringLiteral("row")};
    QFont f4 = f1;
    f4.setPointSize(12);
    QTest::newRow("font, sub-row edited") << int(QVariant::Font) << false << QVariant(f1) << QStringLiteral("Point Size")
                                          << QVariant(12) << QVariant(f4)
                                          << QStringList{QStringLiteral("Point Size=12"), QStringLiteral("row")};
}

void tst_PropertyBrowser::subRowReports()
{
    QFETCH(int, kind);
    QFETCH(bool, removeSubRows);
    QFETCH(QVariant, from);
    QFETCH(QString, editedPart);
    QFETCH(QVariant, to);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, reports);

    Panel panel;
    QtVariantProperty* row = panel.add(kind, QStringLiteral("row"));
    // The four colour parts are Red, Green, Blue and Alpha. The seven font parts are Family, Point
    // Size, Bold, Italic, Underline, Strikeout and Kerning, all of which appear in the data.
    const int parts = kind == QVariant::Color ? 4 : 7;
    QCOMPARE(row->subProperties().size(), parts);
    // Removing sub-rows takes them off both the property and its browser item; when they are kept,
    // the item has one child per part.
    if (removeSubRows) {
        removeAllSubProperty(row);
        QVERIFY(row->subProperties().isEmpty());
        QVERIFY(panel.browser->topLevelItems().first()->children().isEmpty());
    } else {
        QCOMPARE(panel.browser->topLevelItems().first()->children().size(), parts);
    }
    row->setValue(from);
    // Reports is attached after the starting value is set, so only the edit is recorded.
    Reports seen(panel.manager, row);

    // An edit to one sub-row through the manager must be folded back into the parent value and
    // reported after the sub-row's own report.
    if (editedPart.isEmpty())
        row->setValue(to);
    else
        panel.manager->setValue(subRow(row, editedPart, panel.manager), to);

    QCOMPARE(seen.list, reports);
    QCOMPARE(row->value(), stored);
}

void tst_PropertyBrowser::nestedSetDuringSubRowReport()
{
    Panel panel;
    QtVariantProperty* row = panel.add(QVariant::Color, QStringLiteral("row"));
    row->setValue(QColor(10, 20, 30));
    Reports seen(panel.manager, row);
    QObject context;
    // Reacts to the first sub-row report of the outer set by starting a second set from inside the
    // slot. seen was connected earlier, so "Red=40" is recorded before this runs. The inner set
    // then reports Red, Green and Blue as 7, the outer Green=50 is never reported, and a single
    // parent report follows.
    connect(panel.manager, &QtVariantPropertyManager::valueChanged, &context, [&](QtProperty* p, const QVariant& v) {
        if (p->propertyName() == QLatin1String("Red") && v.toInt() == 40)
            row->setValue(QColor(7, 7, 7));
    });

    row->setValue(QColor(40, 50, 30));

    QCOMPARE(row->value(), QVariant(QColor(7, 7, 7)));
    for (const char* part : {"Red", "Green", "Blue"})
        QCOMPARE(panel.manager->value(subRow(row, QLatin1String(part), panel.manager)).toInt(), 7);
    QCOMPARE(seen.list, (QStringList{QStringLiteral("Red=40"), QStringLiteral("Red=7"), QStringLiteral("Green=7"),
                                     QStringLiteral("Blue=7"), QStringLiteral("row")}));
    // The editor's label shows the nested value, not the outer one.
    QCOMPARE(shownValue(panel.editor(row)), QStringLiteral("7, 7, 7"));
}

// The last row disables the group instead of the row, to check that the change reaches a child's
// editor and tree item.
void tst_PropertyBrowser::setEnabledIsSilent_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("viaGroup");
    QTest::newRow("text") << int(QVariant::String) << false;
    QTest::newRow("bool") << int(QVariant::Bool) << false;
    QTest::newRow("enumeration") << QtVariantPropertyManager::enumTypeId() << false;
    QTest::newRow("colour") << int(QVariant::Color) << false;
    QTest::newRow("font") << int(QVariant::Font) << false;
    QTest::newRow("text in a disabled group") << int(QVariant::String) << true;
}

void tst_PropertyBrowser::setEnabledIsSilent()
{
    QFETCH(int, kind);
    QFETCH(bool, viaGroup);

    Panel panel;
    QtVariantProperty* group = panel.manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Group"));
    QtVariantProperty* row = panel.add(kind, QStringLiteral("row"), group);
    panel.browser->addProperty(group);
    // The panel is shown so that the editor and tree item exist and their enabled state can be
    // observed.
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    QtProperty* switched = viaGroup ? static_cast<QtProperty*>(group) : row;
    QWidget* editor = panel.editor(row);
    QVERIFY(editor);
    // propertyTree is the tree widget inside the browser. Its first top-level item is the group,
    // and that item's first child is the row.
    auto* tree = panel.browser->findChild<QTreeWidget*>(QStringLiteral("propertyTree"));
    QVERIFY(tree);
    QTreeWidgetItem* treeRow = tree->topLevelItem(0)->child(0);
    QCOMPARE(treeRow->text(0), QStringLiteral("row"));

    QSignalSpy spy(panel.manager, SIGNAL(valueChanged(QtProperty*, QVariant)));
    QVERIFY(spy.isValid());
    // Disabling must change the editor and the tree flags without any valueChanged. Disabling a
    // second time and then enabling again must also stay silent and restore both.
    switched->setEnabled(false);
    QVERIFY(!switched->isEnabled());
    QVERIFY(!editor->isEnabled());
    QVERIFY(!(treeRow->flags() & Qt::ItemIsEnabled));
    switched->setEnabled(false);
    switched->setEnabled(true);
    QVERIFY(editor->isEnabled());
    QVERIFY(treeRow->flags() & Qt::ItemIsEnabled);
    QCOMPARE(spy.count(), 0);
    // The same editor object survives the toggles instead of being rebuilt.
    QCOMPARE(panel.editor(row), editor);
}

// The text starts as "5". In "set back", typing 7 reports "57", and the slot resets the row to 5,
// which is reported too and written back into the line edit. With disable, the slot disables the
// row after the first key, so the rest of "abc" has no effect.
void tst_PropertyBrowser::slotActsOnEditedRow_data()
{
    QTest::addColumn<bool>("setBack");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("shown");
    QTest::newRow("set back") << true << false << QStringLiteral("7") << QStringList{QStringLiteral("57"), QStringLiteral("5")}
                              << QStringLiteral("5");
    QTest::newRow("set back, then disabled") << true << true << QStringLiteral("abc")
                                             << QStringList{QStringLiteral("5a"), QStringLiteral("5")} << QStringLiteral("5");
    QTest::newRow("disabled") << false << true << QStringLiteral("abc") << QStringList{QStringLiteral("5a")}
                              << QStringLiteral("5a");
}

void tst_PropertyBrowser::slotActsOnEditedRow()
{
    QFETCH(bool, setBack);
    QFETCH(bool, disable);
    QFETCH(QString, typed);
    QFETCH(QStringList, reports);
    QFETCH(QString, shown);

    Panel panel;
    QtVariantProperty* row = panel.add(QVariant::String, QStringLiteral("Row"));
    row->setValue(QStringLiteral("5"));
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(panel.editor(row));
    QVERIFY(line);
    // The cursor is moved to the end so that typed characters are appended after "5".
    line->setCursorPosition(line->text().size());
    // This is the widget count before typing; changes made from inside the slot must not make the
    // browser create or drop any widget.
    const int widgets = widgetCount();

    QStringList seen;
    QObject context;
    connect(panel.manager, &QtVariantPropertyManager::valueChanged, &context, [&](QtProperty* p, const QVariant& v) {
        if (p != row)
            return;
        seen.append(v.toString());
        if (setBack && v.toString() != QLatin1String("5"))
            panel.manager->setValue(row, 5);
        if (disable)
            row->setEnabled(false);
    });

    // Keys sent after the row is disabled produce no further reports, as the expected lists
    // require.
    QTest::keyClicks(line, typed);

    QCOMPARE(seen, reports);
    QCOMPARE(row->value().toString(), shown);
    QCOMPARE(line->text(), shown);
    QCOMPARE(line->isEnabled(), !disable);
    QCOMPARE(widgetCount(), widgets);
    // The QPointer shows that the line edit was neither deleted nor replaced while its own signal
    // was being handled.
    QVERIFY(line);
    QCOMPARE(panel.editor(row), line.data());
}

void tst_PropertyBrowser::editorOutlivesItsSignal_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("row deleted") << QStringLiteral("delete row");
    QTest::newRow("row taken out of the browser") << QStringLiteral("remove row");
    QTest::newRow("factory deleted") << QStringLiteral("delete factory");
}

void tst_PropertyBrowser::editorOutlivesItsSignal()
{
    QFETCH(QString, action);

    Panel panel;
    QtVariantProperty* row = panel.add(QVariant::String, QStringLiteral("Name"));
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(panel.editor(row));
    QVERIFY(line);
    int reports = 0;
    QObject context;
    // Acts only on the first report. The row or factory is torn down from inside the handler of
    // the editor's own keystroke, and the remaining keys must neither crash nor report again.
    connect(panel.manager, &QtVariantPropertyManager::valueChanged, &context, [&]() {
        if (++reports > 1)
            return;
        if (action == QLatin1String("delete row"))
            delete row;
        else if (action == QLatin1String("remove row"))
            panel.browser->removeProperty(row);
        else
            delete panel.factory;
    });

    QTest::keyClicks(line, QStringLiteral("abc"));

    // The line edit still exists right after the keys, so its deletion was deferred; it disappears
    // only once DeferredDelete events run.
    QVERIFY(line);
    QCOMPARE(reports, 1);
    // Deleting or removing the row empties the browser. Deleting the factory keeps the item but
    // leaves it without an editor.
    QVERIFY(panel.browser->topLevelItems().isEmpty() || action == QLatin1String("delete factory"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!line);
    if (action == QLatin1String("delete factory")) {
        QtBrowserItem* item = panel.browser->topLevelItems().first();
        QVERIFY(!panel.browser->editorOf(item));
        auto* tree = panel.browser->findChild<QTreeWidget*>(QStringLiteral("propertyTree"));
        // Without an editor, the tree's value column shows text; "a" is the one keystroke
        // committed before the factory was deleted.
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("a"));
        // Later values still reach the text column, and this set counts as the second report.
        row->setValue(QStringLiteral("shown as text"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("shown as text"));
        QCOMPARE(reports, 2);
    }
}

void tst_PropertyBrowser::lineEditCommitsEveryKeystroke()
{
    Panel panel;
    QtVariantProperty* row = panel.add(QVariant::String, QStringLiteral("Length"));
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    auto* line = qobject_cast<QLineEdit*>(panel.editor(row));
    QVERIFY(line);
    QSignalSpy spy(panel.manager, SIGNAL(valueChanged(QtProperty*, QVariant)));
    QVERIFY(spy.isValid());

    // Every keystroke reports the full text: "1", "12", "120", then "12" after Backspace. Enter
    // adds no report.
    QTest::keyClicks(line, QStringLiteral("120"));
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, Qt::Key_Enter);

    QStringList values;
    for (const QList<QVariant>& report : qAsConst(spy))
        values.append(report.at(1).toString());
    QCOMPARE(values, (QStringList{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("120"), QStringLiteral("12")}));
    QCOMPARE(row->value().toString(), QStringLiteral("12"));
    // The cursor still sits after "12", so committing each keystroke did not move it.
    QCOMPARE(line->cursorPosition(), 2);
}

// Enumeration value 5 shows kWidths[5], which is "10". An opaque colour shows three channels and a
// translucent one four. A font shows its family, then its point size.
void tst_PropertyBrowser::editorsFollowWithoutFeedback_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << int(QVariant::String) << QVariant(QStringLiteral("Scale")) << QStringLiteral("Scale");
    QTest::newRow("bool") << int(QVariant::Bool) << QVariant(true) << QStringLiteral("true");
    QTest::newRow("int") << int(QVariant::Int) << QVariant(42) << QStringLiteral("42");
    QTest::newRow("enumeration") << QtVariantPropertyManager::enumTypeId() << QVariant(5) << QStringLiteral("10");
    QTest::newRow("colour") << int(QVariant::Color) << QVariant(QColor(255, 0, 0)) << QStringLiteral("255, 0, 0");
    QTest::newRow("translucent colour") << int(QVariant::Color) << QVariant(QColor(1, 2, 3, 4)) << QStringLiteral("1, 2, 3, 4");
    QTest::newRow("font") << int(QVariant::Font) << QVariant(QFont(QStringLiteral("Gamma"), 13)) << QStringLiteral("Gamma, 13");
}

void tst_PropertyBrowser::editorsFollowWithoutFeedback()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);

    Panel panel;
    QtVariantProperty* row = panel.add(kind, QStringLiteral("row"));
    // Sub-rows are removed so the only report is the parent's; for kinds without sub-rows this
    // does nothing.
    removeAllSubProperty(row);
    QSignalSpy spy(panel.manager, SIGNAL(valueChanged(QtProperty*, QVariant)));
    QVERIFY(spy.isValid());
    Reports seen(panel.manager, row);

    // The value is set from code, so the editor must follow it without its own update coming back
    // as a second report.
    row->setValue(value);

    QCOMPARE(shownValue(panel.editor(row)), shown);
    QCOMPARE(seen.rowCount(), 1);
    QCOMPARE(seen.list.last(), QStringLiteral("row"));
}

// The combo box is moved to index 2 from code, and then Down picks index 3; the spin box steps up
// once, to 1.
void tst_PropertyBrowser::userEditsCommit_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("check box") << int(QVariant::Bool) << QVariant(true);
    QTest::newRow("combo box") << QtVariantPropertyManager::enumTypeId() << QVariant(3);
    QTest::newRow("spin box") << int(QVariant::Int) << QVariant(1);
}

void tst_PropertyBrowser::userEditsCommit()
{
    QFETCH(int, kind);
    QFETCH(QVariant, stored);

    Panel panel;
    QtVariantProperty* row = panel.add(kind, QStringLiteral("row"));
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    QWidget* editor = panel.editor(row);
    QVERIFY(editor);
    Reports seen(panel.manager, row);

    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        box->click();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Setting the index on the editor also commits, so the combo box gives two row reports,
        // one for 2 and one for 3.
        combo->setCurrentIndex(2);
        QTest::keyClick(combo, Qt::Key_Down);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->stepUp();
    }

    QCOMPARE(row->value(), stored);
    QCOMPARE(seen.rowCount(), kind == QtVariantPropertyManager::enumTypeId() ? 2 : 1);
}

void tst_PropertyBrowser::dialogs_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("throughSeam");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QVariant>("chosen");

    const QVariant colour = QColor(0, 128, 255);
    const QVariant font = QFont(QStringLiteral("Delta"), 15);
    // Qt's dialog offers only installed families and its own sizes.
    const QVariant installedFont = QFont(QApplication::font().family(), 16);
    QTest::newRow("colour, seam, confirmed") << int(QVariant::Color) << true << true << colour;
    QTest::newRow("colour, seam, cancelled") << int(QVariant::Color) << true << false << colour;
    QTest::newRow("font, seam, confirmed") << int(QVariant::Font) << true << true << font;
    QTest::newRow("font, seam, cancelled") << int(QVariant::Font) << true << false << font;
    QTest::newRow("colour, Qt's dialog, confirmed") << int(QVariant::Color) << false << true << colour;
    QTest::newRow("colour, Qt's dialog, cancelled") << int(QVariant::Color) << false << false << colour;
    QTest::newRow("font, Qt's dialog, confirmed") << int(QVariant::Font) << false << true << installedFont;
    QTest::newRow("font, Qt's dialog, cancelled") << int(QVariant::Font) << false << false << installedFont;
}

void tst_PropertyBrowser::dialogs()
{
    QFETCH(int, kind);
    QFETCH(bool, throughSeam);
    QFETCH(bool, confirm);
    QFETCH(QVariant, chosen);

    Panel panel;
    QtVariantProperty* row = panel.add(kind, QStringLiteral("row"));
    removeAllSubProperty(row);
    // The colour starts white and the font starts as Alpha at size 9; in both paths the colour
    // dialog must be offered this starting colour.
    const QVariant initial = kind == QVariant::Color ? QVariant(QColor(Qt::white)) : QVariant(QFont(QStringLiteral("Alpha"), 9));
    row->setValue(initial);
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    QWidget* editor = panel.editor(row);
    QVERIFY(editor);
    // The colour and font editors open their dialog from a tool button inside the editor.
    auto* button = editor->findChild<QToolButton*>();
    QVERIFY(button);
    Reports seen(panel.manager, row);

    QVariant offered;
    int offeredType = 0;
    QWidget* dialogParent = nullptr;
    if (throughSeam) {
        // The hook receives the property type, the current value and the editor as dialog parent;
        // returning an invalid QVariant means cancel.
        QtVariantEditorFactory::setValueDialog([&](int type, const QVariant& current, QWidget* parent) {
            offered = current;
            offeredType = type;
            dialogParent = parent;
            return confirm ? chosen : QVariant();
        });
    } else {
        // Runs when the next modal dialog opens: it records the value offered, selects the chosen
        // one, then accepts or rejects the dialog.
        ZVTest::onNextModal([&](QWidget* dialog) {
            if (auto* colours = qobject_cast<QColorDialog*>(dialog)) {
                offered = colours->currentColor();
                colours->setCurrentColor(chosen.value<QColor>());
            } else if (auto* fonts = qobject_cast<QFontDialog*>(dialog)) {
                offered = fonts->currentFont();
                fonts->setCurrentFont(chosen.value<QFont>());
                // The dialog picks the closest family it lists.
                chosen = fonts->currentFont();
            }
            if (confirm)
                static_cast<QDialog*>(dialog)->accept();
            else
                static_cast<QDialog*>(dialog)->reject();
        });
    }
    QTest::mouseClick(button, Qt::LeftButton);
    // No queued modal action may be left over after the click.
    QCOMPARE(ZVTest::pendingModalActions(), 0);

    // The font offered by Qt's dialog is not compared, since that dialog may adjust the font it
    // lists.
    if (kind == QVariant::Color) {
        QCOMPARE(offered.value<QColor>(), initial.value<QColor>());
    } else if (throughSeam) {
        QCOMPARE(offered.value<QFont>(), initial.value<QFont>());
    }
    if (throughSeam) {
        QCOMPARE(offeredType, kind);
        QCOMPARE(dialogParent, editor);
    }
    // Cancelling must leave the value unchanged and send no report.
    if (!confirm) {
        QCOMPARE(seen.rowCount(), 0);
        QCOMPARE(row->value(), initial);
        return;
    }
    QCOMPARE(seen.rowCount(), 1);
    QCOMPARE(seen.list.last(), QStringLiteral("row"));
    if (kind == QVariant::Color) {
        QCOMPARE(row->value().value<QColor>(), chosen.value<QColor>());
        // The grabbed editor must show the chosen colour at x = 6, halfway down its height.
        const QImage shot = editor->grab().toImage();
        QCOMPARE(QColor(shot.pixel(6, shot.height() / 2)), chosen.value<QColor>());
    } else {
        // Fonts are compared by family and point size only.
        QCOMPARE(row->value().value<QFont>().family(), chosen.value<QFont>().family());
        QCOMPARE(row->value().value<QFont>().pointSize(), chosen.value<QFont>().pointSize());
    }
}

void tst_PropertyBrowser::rowsInCreationOrder_data()
{
    QTest::addColumn<bool>("groupsShown");
    QTest::newRow("groups shown as headings") << true;
    QTest::newRow("rows shown without their group") << false;
}

void tst_PropertyBrowser::rowsInCreationOrder()
{
    QFETCH(bool, groupsShown);

    Panel panel;
    // Seven kinds per group and two groups make 14 rows, plus 2 group headings when groups are
    // shown.
    const int kinds[] = {QVariant::String, QVariant::String, QVariant::Color, QtVariantPropertyManager::enumTypeId(),
                         QVariant::Font, QVariant::Bool, QVariant::Color};
    QStringList expected;
    QList<QtProperty*> groups;
    for (int g = 0; g < 2; ++g) {
        QtVariantProperty* group =
            panel.manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Group %1").arg(g));
        groups.append(group);
        if (groupsShown)
            expected.append(group->propertyName());
        for (int k = 0; k < int(sizeof kinds / sizeof kinds[0]); ++k) {
            const QString label = QStringLiteral("Row %1.%2").arg(g).arg(k);
            QtVariantProperty* row = panel.manager->addProperty(kinds[k], label);
            if (kinds[k] == QtVariantPropertyManager::enumTypeId())
                row->setAttribute(QStringLiteral("enumNames"), kWidths);
            // Sub-rows are removed so that each colour or font row is a single tree line;
            // otherwise the tree walk would also list their parts.
            if (kinds[k] == QVariant::Color || kinds[k] == QVariant::Font)
                removeAllSubProperty(row);
            group->addSubProperty(row);
            // When groups are hidden, each row is added at top level on its own, in creation
            // order, while still being a sub-row of its group.
            if (!groupsShown)
                panel.browser->addProperty(row);
            expected.append(label);
        }
        // The group is added after its rows were attached, so this also checks that those earlier
        // rows appear under it.
        if (groupsShown)
            panel.browser->addProperty(group);
    }

    QStringList fromItems;
    QStringList fromTree;
    auto* tree = panel.browser->findChild<QTreeWidget*>(QStringLiteral("propertyTree"));
    QVERIFY(tree);
    // Browser items and tree widget items are walked separately, and both must list headings and
    // rows in creation order.
    for (QtBrowserItem* top : panel.browser->topLevelItems()) {
        fromItems.append(top->property()->propertyName());
        for (QtBrowserItem* child : top->children())
            fromItems.append(child->property()->propertyName());
    }
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        fromTree.append((*it)->text(0));
    QCOMPARE(fromItems, expected);
    QCOMPARE(fromTree, expected);
    QCOMPARE(panel.browser->topLevelItems().size(), groupsShown ? 2 : 14);
    for (QtBrowserItem* top : panel.browser->topLevelItems())
        QCOMPARE(top->browser(), static_cast<QtAbstractPropertyBrowser*>(panel.browser));
    // The tree draws expansion decoration only when group headings are shown.
    QCOMPARE(tree->rootIsDecorated(), groupsShown);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Property"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Value"));
}

void tst_PropertyBrowser::editItemAndExpansion()
{
    Panel panel;
    QtVariantProperty* group = panel.manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Text"));
    QtVariantProperty* first = panel.add(QVariant::String, QStringLiteral("First"), group);
    QtVariantProperty* second = panel.add(QVariant::String, QStringLiteral("Second"), group);
    QtBrowserItem* groupItem = panel.browser->addProperty(group);
    QVERIFY(groupItem);
    // A second top-level add of the same group returns null. By contrast, in rowsDeletedWhileShown
    // a grouped row can also be added at top level.
    QVERIFY(!panel.browser->addProperty(group));
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    // The window must be active for the focus checks below.
    panel.widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel.widget.get()));

    QtBrowserItem* secondItem = groupItem->children().at(1);
    QCOMPARE(secondItem->property(), static_cast<QtProperty*>(second));
    QCOMPARE(secondItem->parent(), groupItem);
    // editItem focuses the second row's editor and makes its item current; QTRY waits because the
    // focus change arrives through events.
    panel.browser->editItem(secondItem);
    QTRY_COMPARE(QApplication::focusWidget(), panel.editor(second));
    QCOMPARE(panel.browser->currentItem(), secondItem);
    QWidget* firstEditor = panel.editor(first);
    // Giving focus to another row's editor directly makes that row's item current too.
    firstEditor->setFocus();
    QTRY_COMPARE(panel.browser->currentItem(), groupItem->children().at(0));

    QSignalSpy collapsed(panel.browser, SIGNAL(collapsed(QtBrowserItem*)));
    QVERIFY(collapsed.isValid());
    QVERIFY(panel.browser->isExpanded(groupItem));
    // Collapsing emits collapsed once and hides the child editors, and expanding shows them again;
    // the visibility changes are awaited.
    panel.browser->setExpanded(groupItem, false);
    QVERIFY(!panel.browser->isExpanded(groupItem));
    QCOMPARE(collapsed.count(), 1);
    QTRY_VERIFY(!firstEditor->isVisible());
    panel.browser->setExpanded(groupItem, true);
    QVERIFY(panel.browser->isExpanded(groupItem));
    QTRY_VERIFY(firstEditor->isVisible());
}

// All six orders of deleting the browser (b), factory (f) and manager (m).
void tst_PropertyBrowser::deletionOrders_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"bfm", "bmf", "fbm", "fmb", "mbf", "mfb"})
        QTest::newRow(order) << QString::fromLatin1(order);
}

void tst_PropertyBrowser::deletionOrders()
{
    QFETCH(QString, order);

    // Unlike in Panel, the factory and manager have no parent, so each can be deleted on its own;
    // the QPointers tell which ones are gone.
    auto* holder = new QWidget;
    QPointer<QtTreePropertyBrowser> browser = new QtTreePropertyBrowser(holder);
    QPointer<QtVariantEditorFactory> factory = new QtVariantEditorFactory;
    QPointer<QtVariantPropertyManager> manager = new QtVariantPropertyManager;
    browser->setFactoryForManager(manager.data(), factory.data());
    QList<QtVariantProperty*> rows;
    QtVariantProperty* group = manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Group"));
    for (int kind : {int(QVariant::String), int(QVariant::Bool), QtVariantPropertyManager::enumTypeId(),
                     int(QVariant::Color), int(QVariant::Font), int(QVariant::Color)}) {
        QtVariantProperty* row = manager->addProperty(kind, QStringLiteral("row"));
        if (kind == QtVariantPropertyManager::enumTypeId())
            row->setAttribute(QStringLiteral("enumNames"), kWidths);
        // The fourth row, the first colour, loses its sub-rows while the second colour keeps them,
        // so both shapes are torn down.
        if (rows.size() == 3)
            removeAllSubProperty(row);
        group->addSubProperty(row);
        rows.append(row);
    }
    browser->addProperty(group);
    // The first row is shown twice: under the group and at top level.
    browser->addProperty(rows.first());
    holder->resize(300, 500);
    QVERIFY(ZVTest::showAndWait(holder));

    // After each deletion, poke drives every part still alive. While the manager lives it sets
    // values; while the browser lives it types into and clicks editors. Once the manager is gone
    // it checks that the browser has emptied. It then flushes events and deferred deletes.
    auto poke = [&]() {
        if (manager) {
            for (int i = 0; i < rows.size(); ++i)
                rows.at(i)->setValue(rows.at(i)->propertyType() == QVariant::Color ? QVariant(QColor(i, i, i)) : QVariant(1));
        }
        if (browser) {
            for (QLineEdit* line : browser->findChildren<QLineEdit*>())
                QTest::keyClicks(line, QStringLiteral("x"));
            for (QCheckBox* box : browser->findChildren<QCheckBox*>())
                box->click();
            if (!manager)
                QVERIFY(browser->topLevelItems().isEmpty());
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    poke();
    for (const QChar c : order) {
        if (c == QLatin1Char('b'))
            delete browser.data();
        else if (c == QLatin1Char('f'))
            delete factory.data();
        else
            delete manager.data();
        poke();
    }
    // All three were deleted through their QPointers; holder has no QPointer and is deleted last.
    QVERIFY(!browser && !factory && !manager);
    delete holder;
}

void tst_PropertyBrowser::rowsDeletedWhileShown()
{
    Panel panel;
    QtVariantProperty* group = panel.manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Group"));
    QtVariantProperty* text = panel.add(QVariant::String, QStringLiteral("Text"), group);
    QtVariantProperty* colour = panel.add(QVariant::Color, QStringLiteral("Colour"), group);
    QtVariantProperty* trimmed = panel.add(QVariant::Color, QStringLiteral("Trimmed"), group);
    removeAllSubProperty(trimmed);
    QtBrowserItem* groupItem = panel.browser->addProperty(group);
    panel.browser->addProperty(text);
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));
    // The text row appears twice: under the group and at top level.
    QCOMPARE(panel.browser->items(text).size(), 2);
    QPointer<QWidget> textEditor = panel.editor(text);

    QtProperty* red = subRow(colour, QStringLiteral("Red"), panel.manager);
    // Removing Red drops its item from the colour row's children, taking them from 4 to 3, but
    // does not delete the Red property.
    colour->removeSubProperty(red);
    QCOMPARE(groupItem->children().at(1)->children().size(), 3);
    // After the detached sub-row is deleted, the colour row keeps its other three sub-rows and
    // still accepts values.
    delete red;
    QCOMPARE(colour->subProperties().size(), 3);
    colour->setValue(QColor(9, 9, 9));
    QCOMPARE(colour->value(), QVariant(QColor(9, 9, 9)));

    // Deleting a shown row removes both of its items and schedules its editor for deferred
    // deletion.
    delete text;
    QVERIFY(panel.browser->items(text).isEmpty());
    QCOMPARE(panel.browser->topLevelItems().size(), 1);
    QCOMPARE(groupItem->children().size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!textEditor);

    const int rowsBefore = panel.manager->properties().size();
    // Trimmed takes its four detached sub-rows with it, 5 properties in all.
    delete trimmed;
    QCOMPARE(panel.manager->properties().size(), rowsBefore - 5);
    // Deleting the colour row, with its remaining sub-rows, empties the group item.
    delete colour;
    QVERIFY(groupItem->children().isEmpty());
    panel.browser->removeProperty(group);
    QVERIFY(panel.browser->topLevelItems().isEmpty());
    // Only the group is left in the manager, since removeProperty took it off the browser without
    // deleting it.
    QCOMPARE(panel.manager->properties(), QList<QtProperty*>{group});
}

void tst_PropertyBrowser::refreshCyclesReuseEditors()
{
    Panel panel;
    QtVariantProperty* scale = panel.manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Scale"));
    QList<QtVariantProperty*> rows;
    for (int kind : {int(QVariant::String), int(QVariant::String), int(QVariant::Color), QtVariantPropertyManager::enumTypeId(),
                     int(QVariant::Color), int(QVariant::Font), int(QVariant::Color), QtVariantPropertyManager::enumTypeId(),
                     int(QVariant::Bool), int(QVariant::Color)}) {
        QtVariantProperty* row = panel.add(kind, QStringLiteral("row"), scale);
        if (kind == QVariant::Color || kind == QVariant::Font)
            removeAllSubProperty(row);
        rows.append(row);
    }
    panel.browser->addProperty(scale);
    QVERIFY(ZVTest::showAndWait(panel.widget.get()));

    // Two value sets, applied alternately and indexed by slot: 0 text, 1 colour, 2 enumeration, 3
    // font, 4 bool. Set 1 gives the text rows the int 120, which goes through conversion.
    const QVariant sets[2][5] = {
        {QVariant(QStringLiteral("100 um")), QVariant(QColor(255, 0, 0)), QVariant(1), QVariant(QFont(QStringLiteral("A"), 9)),
         QVariant(false)},
        {QVariant(120), QVariant(QColor(0, 0, 255, 200)), QVariant(5), QVariant(QFont(QStringLiteral("B"), 12)), QVariant(true)}};
    auto refresh = [&](int s) {
        for (QtVariantProperty* row : qAsConst(rows)) {
            const int kind = row->propertyType();
            // Unlisted kinds fall to slot 2, and here only enumeration rows reach it.
            const int slot = kind == QVariant::String ? 0
                             : kind == QVariant::Color ? 1
                             : kind == QVariant::Font ? 3
                             : kind == QVariant::Bool ? 4
                                                      : 2;
            row->setValue(sets[s][slot]);
        }
        QCoreApplication::processEvents();
    };
    int reports = 0;
    QObject context;
    connect(panel.manager, &QtVariantPropertyManager::valueChanged, &context, [&reports]() { ++reports; });
    // Twenty warm-up cycles run before the baseline widget count, editor list and heap figure are
    // taken.
    for (int i = 0; i < 20; ++i)
        refresh(i % 2);
    const int widgets = widgetCount();
    QList<QWidget*> editors;
    for (QtVariantProperty* row : qAsConst(rows))
        editors.append(panel.editor(row));
#if ZV_HEAP_MEASURABLE
    const size_t heapBefore = mallinfo2().uordblks;
#endif
    reports = 0;
    // A thousand cycles, each of which changes every row's value.
    for (int i = 0; i < 1000; ++i)
        refresh(i % 2);
    // No widget may be created or lost, and each row must keep the same editor object.
    QCOMPARE(widgetCount(), widgets);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(panel.editor(rows.at(i)), editors.at(i));
    // Every set changes the value, so there is at least one report per row per cycle: 1000 × 10 =
    // 10000.
    QVERIFY(reports >= 1000 * rows.size());
#if ZV_HEAP_MEASURABLE
    const size_t heapAfter = mallinfo2().uordblks;
    // The heap in use may grow by less than 64 KiB over the thousand cycles; the message gives the
    // signed difference.
    QVERIFY2(heapAfter < heapBefore + 64 * 1024,
             qPrintable(QStringLiteral("heap grew by %1 bytes").arg(qint64(heapAfter) - qint64(heapBefore))));
#endif
}

// The moc output is included here because the Q_OBJECT class is declared in this .cpp file.
ZV_TEST_MAIN(tst_PropertyBrowser)
#include "tst_propertybrowser.moc"
