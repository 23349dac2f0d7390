/*
 * Tests the measurement data panel ZVMeaDataUI through its table, its three buttons and the
 * notifications that ZVMeaGraphItem broadcasts, and checks the text file, clipboard and workbook
 * exports it produces. DataPanelFixture builds a shown host with the panel attached as an observer
 * and activated on one view's manager. It also replaces ZVPanelCommon's save-file hook so that
 * every dialog call is recorded and answered with a path the test chooses. Items arrive either
 * through add, which broadcasts a graphics change, or through slipIn, which changes the manager
 * silently, so tests can tell which notifications make the panel read the manager again. init and
 * cleanup save and restore the global label map, calibration and language value that tests
 * overwrite, and line builds the right-aligned lines that exports are compared with.
 */
#include "ZVMeaDataUI.h"

#include "ZVGlobalClass.h"
#include "zvcontrolrow.h"
#include "zvmeapanelfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvwritefailure.h"
#include "zvxlsxread.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// Receives the files that the panel asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Registering a handler for the "file" scheme makes QDesktopServices::openUrl on a local file
    // call openUrl here instead of starting an application, so tests can see which exports get
    // opened. The destructor unregisters it, so a catcher covers only the test that created it.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Every URL delivered to openUrl, in order of arrival; empty means nothing was opened.
    QList<QUrl> urls;

public slots:
    // Must stay a slot, because setUrlHandler invokes it by the name given in the constructor.
    void openUrl(const QUrl& url) { urls.append(url); }
};

// One call of the save dialog seam.
struct SaveCall
{
    // The widget the dialog would be shown over; saveDialog expects the panel itself.
    QWidget* parent = nullptr;
    QString caption;
    QString start;
    QString filter;
    // Records only whether a selected-filter pointer was passed, not its contents.
    bool selectedGiven = false;
};

// Returns the whole file, or an empty array when it can't be opened, so a missing export fails at
// the comparison rather than here.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data panel on a shown host, registered and activated with the manager of one view, with the
// columns "Type", "Name" and "Value"; the save dialog answers with a path of the test's folder.
struct DataPanelFixture
{
    // Exports show "Line" items with type number 1 and "Rect" items with 2, which is how the
    // expected lines of the tests are built.
    DataPanelFixture()
        : tools({{QStringLiteral("Line"), 1, 1, 0}, {QStringLiteral("Rect"), 2, 1, 1}})
        , view(QRectF(0, 0, 400, 300))
    {
        // Set before the panel is built, so its constructor already shows "Value" as the third
        // header; init saved the earlier map and cleanup puts it back.
        ZVMeaGraphItem::s_mapDataTypeString = {{ZVGRAPH_DATA_TEMPLATE, QStringLiteral("Value")}};
        auto* layout = new QVBoxLayout(&host);
        // The panel belongs to host through parent and layout, so it is destroyed together with
        // the fixture's host member.
        panel = new ZVMeaDataUI(&host);
        layout->addWidget(panel);
        host.resize(700, 300);
        table = panel->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        // Attaching is what lets sNotify broadcasts reach the panel; without it, add would leave
        // the table unchanged.
        ZVMeaPluginsMgr::AttachObserver(panel);
        // Binds the panel to this view's manager and fills the table from it.
        panel->ActivateControlUI(view.m_pMgr);
        // The hook reads path at call time, so a test may change it after construction: another
        // file name, a failing location, or an empty string to act as a cancelled dialog.
        path = dir.filePath(QStringLiteral("data.txt"));
        // Answering every call with path means no real dialog ever appears; each call is logged in
        // calls for saveDialog and cancelledDialog.
        ZVPanelCommon::s_getSaveFileName = [this](QWidget* parent, const QString& caption, const QString& start,
                                                  const QString& filter, QString* selected) {
            SaveCall call;
            call.parent = parent;
            call.caption = caption;
            call.start = start;
            call.filter = filter;
            call.selectedGiven = selected != nullptr;
            calls.append(call);
            return path;
        };
    }
    // ResetSeams puts back the save-file hook, whose capture of this would otherwise outlive the
    // fixture.
    ~DataPanelFixture() { ZVPanelCommon::ResetSeams(); }

    // Adds a complete item of tool @p tool on layer @p layer named @p name with @p value, and
    // sends the code of a completed item.
    FakeItem* add(const QString& tool, int layer, const QString& name, const QString& value)
    {
        // The item goes through the manager, then a graphics-changed broadcast follows, one of the
        // two codes on which the panel reads its rows again (see codes).
        FakeItem* item = PanelTest::addItem(view.m_pMgr, tools.tool(tool), layer, {{QString(), name, value}});
        ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
        return item;
    }
    // Puts a complete item of tool @p tool first on layer @p layer without telling anybody.
    FakeItem* slipIn(const QString& tool, int layer, const QString& name, const QString& value)
    {
        // Built by hand rather than through PanelTest::addItem, so no notification fires while the
        // manager changes.
        PanelTool* maker = tools.tool(tool);
        auto* item = new FakeItem(tool, maker->m_iGraphType, 2);
        // Two control points make the item complete, like those that add creates.
        item->m_vecCtrlPoints = {QPointF(1, 1), QPointF(5, 5)};
        item->m_lstRows = {{QString(), name, value}};
        // The layer id must match the layer list the item is put into; layer must be a valid index
        // of m_lstLayers.
        item->m_uiLayerId = uint(layer);
        // Prepending makes the item first in the manager's order, which
        // reversedTableExportsInManagerOrder and codes rely on.
        view.m_pMgr->m_lstLayers.at(layer)->m_lstGrpItems.prepend(item);
        view.m_pScene->addItem(item);
        return item;
    }
    // Returns each table row as its texts joined by "|" (column 0 has none).
    QStringList rows() const
    {
        // A missing cell prints as "-" so it differs from an empty one; column 0 holds only an
        // icon, so a row reads like "|A|1".
        QStringList all;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells.append(table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("-"));
            all.append(cells.join(QLatin1Char('|')));
        }
        return all;
    }
    QStringList headers() const { return PanelTest::headers(table); }
    void click(const char* name) { QTest::mouseClick(panel->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton); }

    PanelTest::ToolSet tools;
    MeaViewSet view;
    QWidget host;
    ZVMeaDataUI* panel;
    QTableWidget* table;
    QTemporaryDir dir;
    QString path;
    QList<SaveCall> calls;
};

// Returns @p fields each preceded by blanks up to @p width, joined, with CR LF.
QString line(const QStringList& fields, int width)
{
    // Example: line({"1","A"}, 3) gives "  1  A\r\n". A field longer than width gets no blanks,
    // because qMax clamps the negative count to zero; fieldWidths relies on this for 30-character
    // fields.
    QString text;
    for (const QString& field : fields)
        text += QString(qMax(0, width - field.size()), QLatin1Char(' ')) + field;
    return text + QStringLiteral("\r\n");
}
} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows for the slot
// of the same name.
class tst_ZVMeaDataUI : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plugin();
    void form();
    void fieldWidths_data();
    void fieldWidths();
    void codePages_data();
    void codePages();
    void longExport_data();
    void longExport();
    void codecNames_data();
    void codecNames();
    void reversedTableExportsInManagerOrder();
    void iconPerTypeNumber();
    void refreshFollowsEveryChange();
    void codes_data();
    void codes();
    void disabledPanel();
    void withoutManager_data();
    void withoutManager();
    void saveDialog_data();
    void saveDialog();
    void cancelledDialog_data();
    void cancelledDialog();
    void writeFailures_data();
    void writeFailures();
    void workbookWriteFailures_data();
    void workbookWriteFailures();
    void workbookReadBack();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void destroyedPanelIsSafe();
    void grab();

private:
    // The label map as it stood before each test: copied in init and restored in cleanup, since
    // fixtures and tests overwrite that static.
    QMap<_tagZVGRAPH_DATA_TYPE, QString> m_savedNames;
};

void tst_ZVMeaDataUI::init()
{
    PanelTest::reset();
    m_savedNames = ZVMeaGraphItem::s_mapDataTypeString;
    // Every test starts from 225, the value for which codecNames expects a UTF-8 text export;
    // codePages and others change it, and cleanup sets it back.
    ZVGlobalClass::s_curLang = 225;
    // Cleared so a clipboard check can't pass on text left over from an earlier test.
    QApplication::clipboard()->clear();
}

void tst_ZVMeaDataUI::cleanup()
{
    ZVMeaGraphItem::s_mapDataTypeString = m_savedNames;
    // Reset to a default-built calibration because grab installs its own.
    ZVMeaGraphItem::s_tCalibration = _tagZVCALIBRATION();
    ZVGlobalClass::s_curLang = 225;
}

void tst_ZVMeaDataUI::plugin()
{
    // The row this panel must have in the plugin list; the 6 matches what form reads back from
    // GetControlUIType.
    const ZVControlRow row{QStringLiteral("ZVMeaDataPlugin"), QStringLiteral("CTRL_PLUGIN_MEA_DATA_TABLE"), 8, 1,
                           QStringLiteral("ZVMeaDataPlugin"), QStringLiteral("ZVMeaDataUI"), 6, QString()};
    ZV_CHECK_CONTROL_ROW(ZVTest::pluginFile("measure/ui", "readpanel"), row);
}

void tst_ZVMeaDataUI::form()
{
    // Built without a host or manager, so only the properties the form sets are checked.
    ZVMeaDataUI panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ZVMeaDataUI"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.GetControlUIType(), 6);
    QCOMPARE(panel.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QCOMPARE(grid->horizontalSpacing(), 0);
    QCOMPARE(grid->verticalSpacing(), 0);
    const char* buttons[][2] = {
        {"pushButtonExportToExcel", "Export to Excel"}, {"pushButtonExportToTXT", "Export to TXT"}, {"pushButtonCopy", "Copy"}};
    for (const auto& b : buttons) {
        auto* button = panel.findChild<QPushButton*>(QLatin1String(b[0]));
        QVERIFY2(button, b[0]);
        QCOMPARE(button->text(), QLatin1String(b[1]));
    }
    auto* table = panel.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->rowCount(), 0);
    const QStringList labels = ZVMeaGraphItem::GetDataTypeHeaderLabels();
    QCOMPARE(table->columnCount(), labels.size());
    for (int c = 0; c < labels.size(); ++c) {
        QCOMPARE(table->horizontalHeaderItem(c)->text(), labels.at(c));
        // Each column is as wide as its header text plus 30 pixels.
        QCOMPARE(table->columnWidth(c), panel.fontMetrics().horizontalAdvance(labels.at(c)) + 30);
    }
}

void tst_ZVMeaDataUI::fieldWidths_data()
{
    QTest::addColumn<int>("length");
    // Lengths around the text field width of 23: 22 leaves one blank, 23 fills it exactly, 30
    // overflows.
    QTest::newRow("empty") << 0;
    QTest::newRow("22 characters") << 22;
    QTest::newRow("23 characters") << 23;
    QTest::newRow("30 characters") << 30;
}

void tst_ZVMeaDataUI::fieldWidths()
{
    QFETCH(int, length);
    const QString value = QString(length, QLatin1Char('v'));
    const QString header = QString(length, QLatin1Char('h'));
    DataPanelFixture f;
    // Installed after construction and applied by a calibration-changed broadcast, which codes
    // shows re-reads the headers but not the rows.
    ZVMeaGraphItem::s_mapDataTypeString = {{ZVGRAPH_DATA_TEMPLATE, header}};
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_CALIBRATION_CHANGED, nullptr);
    f.add(QStringLiteral("Line"), 1, QStringLiteral("First"), value);
    // A Rect with empty name and value checks that empty fields are still padded to full width.
    f.add(QStringLiteral("Rect"), 1, QString(), QString());

    f.click("pushButtonExportToTXT");
    f.click("pushButtonCopy");
    const QStringList head{QStringLiteral("Type"), QStringLiteral("Name"), header};
    const QStringList first{QStringLiteral("1"), QStringLiteral("First"), value};
    const QStringList second{QStringLiteral("2"), QString(), QString()};
    // The file pads fields to 23 characters and the clipboard to 24. For length 22 the value gets
    // one blank in the file and two on the clipboard; for 30 it gets none in either.
    QCOMPARE(QString::fromUtf8(readFile(f.path)), line(head, 23) + line(first, 23) + line(second, 23));
    QCOMPARE(QApplication::clipboard()->text(), line(head, 24) + line(first, 24) + line(second, 24));
}

void tst_ZVMeaDataUI::codePages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Each row pairs a language value with a text and the bytes the text file must hold, encoded
    // with the codec that codecNames expects for that language.
    QTest::newRow("é, France") << 74 << QStringLiteral("é") << QByteArray("\xE9");
    QTest::newRow("é, Italy") << 106 << QStringLiteral("é") << QByteArray("\xE9");
    QTest::newRow("é, Poland") << 172 << QStringLiteral("é") << QByteArray("\xE9");
    QTest::newRow("é, initial language") << 225 << QStringLiteral("é") << QByteArray("\xC3\xA9");
    QTest::newRow("ł, Poland") << 172 << QStringLiteral("ł") << QByteArray("\xB3");
    QTest::newRow("μm, France") << 74 << QStringLiteral("μm") << QByteArray("\xB5m");
    QTest::newRow("μm, Poland") << 172 << QStringLiteral("μm") << QByteArray("\xB5m");
    QTest::newRow("μm, initial language") << 225 << QStringLiteral("μm") << QByteArray("\xCE\xBCm");
}

void tst_ZVMeaDataUI::codePages()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("n"), text);
    // Set after the rows are read, so the codec is chosen when exporting, not when the table is
    // filled.
    ZVGlobalClass::s_curLang = language;
    f.click("pushButtonExportToTXT");
    const QByteArray file = readFile(f.path);
    // The header is ASCII, so its Latin-1 bytes are the same in every codec tested.
    const QByteArray head = line({QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Value")}, 23).toLatin1();
    // Padding counts characters, not bytes: "μm" is two characters and gets 21 blanks, whether it
    // encodes to two bytes or three.
    QCOMPARE(file, head + QByteArray(22, ' ') + "1" + QByteArray(22, ' ') + "n" + QByteArray(23 - text.size(), ' ') + bytes
                       + "\r\n");

    // The clipboard holds the text itself, whatever the language.
    f.click("pushButtonCopy");
    // The clipboard text is compared as Unicode, so no codec applies to it.
    QVERIFY(QApplication::clipboard()->text().endsWith(text + QStringLiteral("\r\n")));
}

void tst_ZVMeaDataUI::longExport_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("initial language") << 225;
    QTest::newRow("France") << 74;
}

void tst_ZVMeaDataUI::longExport()
{
    QFETCH(int, language);
    // Enough rows for the file to be written in several pieces.
    DataPanelFixture f;
    // 900 rows make the expected text exceed 3 × 16384 characters, which the check below confirms.
    const int count = 900;
    QString expected = line({QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Value")}, 23);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Item %1").arg(i);
        // For i = 3 this gives "0.75 μm é", so each line carries two non-ASCII characters.
        const QString value = QStringLiteral("%1 μm é").arg(i * 0.25, 0, 'f', 2);
        // Items go in without broadcasting; the single graphics change after the loop loads all
        // 900 at once.
        PanelTest::addItem(f.view.m_pMgr, f.tools.tool(QStringLiteral("Line")), 1, {{QString(), name, value}});
        expected += line({QStringLiteral("1"), name, value}, 23);
    }
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.table->rowCount(), count);
    QVERIFY(expected.size() > 3 * 16384);

    ZVGlobalClass::s_curLang = language;
    f.click("pushButtonExportToTXT");
    // For the non-UTF-8 row, U+03BC is swapped for U+00B5 before Latin-1 encoding, since toLatin1
    // can't hold U+03BC; é goes through unchanged.
    const QByteArray bytes = language == 225 ? expected.toUtf8() : QString(expected).replace(QChar(0x03BC), QChar(0x00B5)).toLatin1();
    QCOMPARE(readFile(f.path), bytes);
}

void tst_ZVMeaDataUI::codecNames_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("France") << 74 << QByteArray("windows-1252");
    QTest::newRow("Italy") << 106 << QByteArray("windows-1252");
    QTest::newRow("Poland") << 172 << QByteArray("windows-1250");
    QTest::newRow("initial") << 225 << QByteArray("UTF-8");
    // Languages without their own mapping, including a negative value, fall back to UTF-8.
    QTest::newRow("Germany") << 82 << QByteArray("UTF-8");
    QTest::newRow("not a country") << -7 << QByteArray("UTF-8");
}

void tst_ZVMeaDataUI::codecNames()
{
    QFETCH(int, language);
    QFETCH(QByteArray, codec);
    // Static, so the choice is checked without building a panel.
    QTextCodec* chosen = ZVMeaDataUI::TextExportCodec(language);
    QVERIFY(chosen);
    QCOMPARE(chosen->name().toLower(), codec.toLower());
}

void tst_ZVMeaDataUI::reversedTableExportsInManagerOrder()
{
    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QStringLiteral("1.00"));
    f.add(QStringLiteral("Rect"), 1, QStringLiteral("B"), QStringLiteral("2.00"));
    f.add(QStringLiteral("Line"), 2, QStringLiteral("C"), QStringLiteral("3.00"));
    // The table lists items newest first, the reverse of the manager's order, where add appends A,
    // B, then C.
    QCOMPARE(f.rows(), (QStringList{"|C|3.00", "|B|2.00", "|A|1.00"}));

    // A measurement added since the last refresh: the text exports hold as many rows as the
    // table, the first of the manager's; the workbook holds them all.
    f.slipIn(QStringLiteral("Rect"), 1, QStringLiteral("Z"), QStringLiteral("0.50"));
    // The table still has three rows, since slipIn sent no notification.
    QCOMPARE(f.rows().size(), 3);

    const QStringList head{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Value")};
    // The text exports take their row count from the table (3) but their rows from the manager in
    // its order, starting with Z, so C is left out. Type numbers come from the tools: Z and B are
    // Rect items, 2.
    const auto expected = [&](int width) {
        return line(head, width) + line({QStringLiteral("2"), QStringLiteral("Z"), QStringLiteral("0.50")}, width)
               + line({QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1.00")}, width)
               + line({QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("2.00")}, width);
    };
    f.click("pushButtonExportToTXT");
    QCOMPARE(QString::fromUtf8(readFile(f.path)), expected(23));
    f.click("pushButtonCopy");
    QCOMPARE(QApplication::clipboard()->text(), expected(24));

    // Changed before the click, because the hook returns whatever path holds at that moment.
    f.path = f.dir.filePath(QStringLiteral("data.xlsx"));
    f.click("pushButtonExportToExcel");
    int sheets = 0;
    const QMap<QString, QString> cells = ZVTest::readSheet(f.path, &sheets);
    QCOMPARE(sheets, 1);
    QStringList names;
    for (int r = 2; r <= 6; ++r)
        names.append(cells.value(QStringLiteral("B%1").arg(r)));
    // The workbook has all four manager items, Z, A, B, C, in rows 2 to 5, and the empty B6 shows
    // there is no fifth.
    QCOMPARE(names, (QStringList{"Z", "A", "B", "C", ""}));
}

void tst_ZVMeaDataUI::iconPerTypeNumber()
{
    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QString());
    f.add(QStringLiteral("Rect"), 1, QStringLiteral("B"), QString());
    f.add(QStringLiteral("Line"), 1, QStringLiteral("C"), QString());
    // cacheKey identifies a shared icon: rows 0 and 2 are both Line items and share one, the Rect
    // in row 1 has its own, and a refresh keeps the same icon.
    const qint64 line = f.table->item(0, 0)->icon().cacheKey();
    QCOMPARE(f.table->item(2, 0)->icon().cacheKey(), line);
    QVERIFY(f.table->item(1, 0)->icon().cacheKey() != line);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.table->item(0, 0)->icon().cacheKey(), line);
    // The type column shows only the icon, with no text.
    QVERIFY(f.table->item(0, 0)->text().isEmpty());
}

void tst_ZVMeaDataUI::refreshFollowsEveryChange()
{
    DataPanelFixture f;
    const auto types = [&f]() {
        // Returns the type column as one letter per distinct icon, in order of first appearance.
        QString letters;
        QList<qint64> keys;
        for (int r = 0; r < f.table->rowCount(); ++r) {
            const qint64 key = f.table->item(r, 0)->icon().cacheKey();
            if (!keys.contains(key))
                keys.append(key);
            // Example: icons Line, Rect, Line give "aba".
            letters += QChar('a' + keys.indexOf(key));
        }
        return letters;
    };
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QStringLiteral("1"));
    FakeItem* b = f.add(QStringLiteral("Rect"), 1, QStringLiteral("B"), QStringLiteral("2"));
    f.add(QStringLiteral("Line"), 1, QStringLiteral("C"), QString());
    QCOMPARE(f.rows(), (QStringList{"|C|", "|B|2", "|A|1"}));
    QCOMPARE(types(), QStringLiteral("aba"));

    // A rename, then a value that empties: only those cells change.
    b->m_lstRows = {{QString(), QStringLiteral("Bee"), QString()}};
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.rows(), (QStringList{"|C|", "|Bee|", "|A|1"}));

    // A new measurement on top moves every row down.
    f.add(QStringLiteral("Rect"), 2, QStringLiteral("D"), QStringLiteral("4"));
    QCOMPARE(f.rows(), (QStringList{"|D|4", "|C|", "|Bee|", "|A|1"}));
    QCOMPARE(types(), QStringLiteral("abab"));

    // Another view with fewer rows, then back.
    MeaViewSet other(QRectF(0, 0, 50, 50));
    PanelTest::addItem(other.m_pMgr, f.tools.tool(QStringLiteral("Line")), 1, {{QString(), QStringLiteral("X"), QStringLiteral("9")}});
    f.panel->ActivateControlUI(other.m_pMgr);
    QCOMPARE(f.rows(), QStringList{"|X|9"});
    f.panel->ActivateControlUI(f.view.m_pMgr);
    QCOMPARE(f.rows(), (QStringList{"|D|4", "|C|", "|Bee|", "|A|1"}));
    QCOMPARE(types(), QStringLiteral("abab"));
    QCOMPARE(f.table->item(0, 0)->icon().cacheKey(), f.table->item(2, 0)->icon().cacheKey());
}

void tst_ZVMeaDataUI::codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("headersRead");
    QTest::addColumn<bool>("rowsRead");
    for (int code = 0; code <= 15; ++code) {
        // The expected flags: headers are re-read only for the two calibration codes, rows only
        // for the precision and graphics codes; every code from 0 to 15 is tried.
        const bool calibration = code == ZVMEA_NOTIFY_CALIBRATION_CHANGED || code == ZVMEA_NOTIFY_CALIBRATION_ADDED;
        QTest::addRow("code %d", code) << code << calibration
                                       << (code == ZVMEA_NOTIFY_PRECISION_CHANGED || code == ZVMEA_NOTIFY_GRAPHICS_CHANGED);
    }
}

void tst_ZVMeaDataUI::codes()
{
    QFETCH(int, code);
    QFETCH(bool, headersRead);
    QFETCH(bool, rowsRead);

    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QStringLiteral("1"));
    const QStringList headers = f.headers();
    const QStringList rows = f.rows();
    // The manager and the labels change behind the panel's back.
    f.slipIn(QStringLiteral("Rect"), 1, QStringLiteral("B"), QStringLiteral("2"));
    ZVMeaGraphItem::s_mapDataTypeString = {{ZVGRAPH_DATA_TEMPLATE, QStringLiteral("Long value header")}};

    // Codes whose payload the panel never reads come with one all the same.
    double pixels = 5.0;
    // Only CALIBRATION_PIXELS gets a payload, which points at a local double.
    ZVMeaGraphItem::sNotify(code, code == ZVMEA_NOTIFY_CALIBRATION_PIXELS ? &pixels : nullptr);

    const QStringList newHeaders{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Long value header")};
    QCOMPARE(f.headers(), headersRead ? newHeaders : headers);
    if (headersRead)
        QCOMPARE(f.table->columnWidth(2), f.panel->fontMetrics().horizontalAdvance(newHeaders.at(2)) + 30);
    // When rows are re-read, the manager now holds B before A, and reversing that gives A then B.
    QCOMPARE(f.rows(), rowsRead ? (QStringList{"|A|1", "|B|2"}) : rows);

    // A new calibration changes the values under the new unit too: the rows follow once the
    // views' scale factors are set, after the broadcast.
    const QStringList shown = f.rows();
    // Only after the event loop runs do the calibration codes bring in the item slipped in
    // afterwards; every other code leaves the rows as they were after the broadcast.
    f.slipIn(QStringLiteral("Line"), 1, QStringLiteral("C"), QStringLiteral("3"));
    QCoreApplication::processEvents();
    QCOMPARE(f.rows(), headersRead ? (QStringList{"|A|1", "|B|2", "|C|3"}) : shown);
}

void tst_ZVMeaDataUI::disabledPanel()
{
    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QStringLiteral("1"));
    // While the panel is disabled, broadcasts and UpdateControlUI leave the table alone; after it
    // is enabled again, the next broadcast brings in both rows.
    f.panel->setEnabled(false);
    f.add(QStringLiteral("Line"), 1, QStringLiteral("B"), QStringLiteral("2"));
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_PRECISION_CHANGED, nullptr);
    f.panel->UpdateControlUI();
    QCOMPARE(f.rows(), QStringList{"|A|1"});
    f.panel->setEnabled(true);
    ZVMeaGraphItem::sNotify(ZVMEA_NOTIFY_GRAPHICS_CHANGED, nullptr);
    QCOMPARE(f.rows(), (QStringList{"|B|2", "|A|1"}));
}

void tst_ZVMeaDataUI::withoutManager_data()
{
    // Supplies the viewClosed column.
    PanelTest::addManagerLossRows();
}

void tst_ZVMeaDataUI::withoutManager()
{
    // viewClosed true means the panel was bound to the manager before the view was deleted; false
    // means it never was. Either way, UpdateControlUI afterwards must leave an empty table.
    QFETCH(bool, viewClosed);
    ZVMeaGraphItem::s_mapDataTypeString = {{ZVGRAPH_DATA_TEMPLATE, QStringLiteral("Value")}};
    PanelTest::ToolSet tools({{QStringLiteral("Line"), 1, 1, 0}});
    auto* view = new MeaViewSet(QRectF(0, 0, 100, 100));
    PanelTest::addItem(view->m_pMgr, tools.tool(QStringLiteral("Line")), 1, {{QString(), QStringLiteral("A"), QString()}});
    QTemporaryDir dir;
    QString path;
    // Captures path by reference, so the assignments further down take effect; without a fixture,
    // ResetSeams is called by hand at the end.
    ZVPanelCommon::s_getSaveFileName = [&path](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return path;
    };
    ZVMeaDataUI panel;
    ZVMeaPluginsMgr::AttachObserver(&panel);
    auto* table = panel.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    if (viewClosed) {
        panel.ActivateControlUI(view->m_pMgr);
        QCOMPARE(table->rowCount(), 1);
    }
    delete view;
    panel.UpdateControlUI();
    QCOMPARE(table->rowCount(), 0);

    const QString head = line({QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Value")}, 23);
    path = dir.filePath(QStringLiteral("empty.txt"));
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("pushButtonExportToTXT")), Qt::LeftButton);
    // With no rows, the text file holds only the header line.
    QCOMPARE(QString::fromUtf8(readFile(path)), head);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("pushButtonCopy")), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(),
             line({QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Value")}, 24));
    path = dir.filePath(QStringLiteral("empty.xlsx"));
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("pushButtonExportToExcel")), Qt::LeftButton);
    int sheets = 0;
    const QMap<QString, QString> cells = ZVTest::readSheet(path, &sheets);
    // The workbook of an empty panel has only the three header cells.
    QCOMPARE(cells.keys(), (QStringList{"A1", "B1", "C1"}));
    ZVPanelCommon::ResetSeams();
}

void tst_ZVMeaDataUI::saveDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("filter");
    QTest::newRow("workbook") << "pushButtonExportToExcel" << "Excel(*.xlsx)";
    QTest::newRow("text file") << "pushButtonExportToTXT" << "txtfile(*.txt)";
}

void tst_ZVMeaDataUI::saveDialog()
{
    QFETCH(QString, button);
    QFETCH(QString, filter);
    DataPanelFixture f;
    UrlCatcher catcher;
    f.click(button.toLatin1().constData());
    QCOMPARE(f.calls.size(), 1);
    const SaveCall call = f.calls.first();
    // The dialog opens over the panel, titled "Save", with the start name built from the desktop
    // folder, "Measurement_Data_" and 14 digits, and with no selected-filter pointer.
    QCOMPARE(call.parent, static_cast<QWidget*>(f.panel));
    QCOMPARE(call.caption, QStringLiteral("Save"));
    QCOMPARE(call.filter, filter);
    QVERIFY(!call.selectedGiven);
    const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(desktop)
                                + QStringLiteral("/Measurement_Data_\\d{14}$"))
                 .match(call.start)
                 .hasMatch(),
             qPrintable(call.start));
    // The file exists after the click, though the panel has only the header to write.
    QVERIFY(QFileInfo(f.path).isFile());
    // Only the text file is opened, in the desktop's application.
    const bool text = button == QLatin1String("pushButtonExportToTXT");
    // Only the text export is handed to the desktop, as a local-file URL.
    QCOMPARE(catcher.urls, text ? QList<QUrl>{QUrl::fromLocalFile(f.path)} : QList<QUrl>());
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
}

void tst_ZVMeaDataUI::cancelledDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("workbook") << "pushButtonExportToExcel";
    QTest::newRow("text file") << "pushButtonExportToTXT";
}

void tst_ZVMeaDataUI::cancelledDialog()
{
    QFETCH(QString, button);
    DataPanelFixture f;
    UrlCatcher catcher;
    // An empty answer from the hook counts as cancelled: no file is written, nothing is opened and
    // no message appears.
    f.path = QString();
    f.click(button.toLatin1().constData());
    QCOMPARE(f.calls.size(), 1);
    QVERIFY(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
    QVERIFY(catcher.urls.isEmpty());
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());
}

void tst_ZVMeaDataUI::writeFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // Relative paths are placed under the test folder; "." there is that folder itself.
    // "/dev/full" stays absolute.
    QTest::newRow("folder missing") << "missing/folder/data.txt" << "No such file or directory";
    QTest::newRow("a folder") << "." << "not a regular file";
    QTest::newRow("full device") << "/dev/full" << "not a regular file";
}

void tst_ZVMeaDataUI::writeFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QStringLiteral("1"));
    UrlCatcher catcher;
    f.path = QDir::isAbsolutePath(path) ? path : f.dir.filePath(path);
    f.click("pushButtonExportToTXT");
    // The message must match the panel's text exactly, spelling included, with the path and the
    // reason in parentheses.
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(f.path, reason)});
    QCOMPARE(ZVMessageBox::GetTestLog().first().parent, static_cast<QWidget*>(f.panel));
    QVERIFY(catcher.urls.isEmpty());
}

void tst_ZVMeaDataUI::workbookWriteFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "missing/folder/data.xlsx" << "No such file or directory";
    QTest::newRow("a folder of that name") << "folder.xlsx" << "not a regular file";
    QTest::newRow("full device") << "/dev/full" << "not a regular file";
}

void tst_ZVMeaDataUI::workbookWriteFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("A"), QStringLiteral("1"));
    // Made in every row, so "folder.xlsx" is a directory wherever the second row points.
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    f.path = QDir::isAbsolutePath(path) ? path : f.dir.filePath(path);
    f.click("pushButtonExportToExcel");
    QCOMPARE(PanelTest::messages(),
             QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(f.path, reason)});
    QCOMPARE(ZVMessageBox::GetTestLog().first().parent, static_cast<QWidget*>(f.panel));
    // The directory made above is not counted by QDir::Files, so the check shows no file was
    // created.
    QVERIFY(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
}

void tst_ZVMeaDataUI::workbookReadBack()
{
    DataPanelFixture f;
    f.add(QStringLiteral("Line"), 1, QStringLiteral("Line 1"), QStringLiteral("12.50"));
    f.add(QStringLiteral("Rect"), 2, QStringLiteral("Cell é"), QStringLiteral("μm"));
    f.path = f.dir.filePath(QStringLiteral("data.xlsx"));
    f.click("pushButtonExportToExcel");
    int sheets = 0;
    const QMap<QString, QString> cells = ZVTest::readSheet(f.path, &sheets);
    QCOMPARE(sheets, 1);
    // One sheet: the header in row 1, then data rows in manager order, with the non-ASCII text
    // kept.
    const QMap<QString, QString> expected{{"A1", "Type"}, {"B1", "Name"},   {"C1", "Value"}, {"A2", "1"}, {"B2", "Line 1"},
                                          {"C2", "12.50"}, {"A3", "2"},     {"B3", "Cell é"}, {"C3", "μm"}};
    QCOMPARE(cells, expected);
}

void tst_ZVMeaDataUI::failedWriteKeepsFile_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ZVTest::WriteFailure>("failure");
    for (const auto& failure : ZVTest::writeFailures()) {
        // Each failure kind yields one workbook row and one text row.
        QTest::addRow("workbook, %s", qPrintable(failure.first)) << "pushButtonExportToExcel" << "data.xlsx" << failure.second;
        QTest::addRow("text, %s", qPrintable(failure.first)) << "pushButtonExportToTXT" << "data.txt" << failure.second;
    }
}

// An export over an earlier one that cannot be written whole keeps the earlier file, leaves no
// temporary file and names the file and why.
void tst_ZVMeaDataUI::failedWriteKeepsFile()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(ZVTest::WriteFailure, failure);
    DataPanelFixture f;
    UrlCatcher catcher;
    // Twenty rows make the first export larger than 1024 bytes, the figure given to
    // ZV_WRITE_FAILURE below, as the check on earlier confirms.
    for (int i = 0; i < 20; ++i)
        f.add(QStringLiteral("Line"), 1, QStringLiteral("Line %1").arg(i), QString::number(i * 1.5, 'f', 2));
    f.path = f.dir.filePath(name);
    f.click(button.toLatin1().constData());
    // The first export must succeed without any message, so it serves as the file that has to
    // survive.
    const QByteArray earlier = ZVTest::fileBytes(f.path);
    QVERIFY(earlier.size() > 1024);
    QVERIFY(ZVMessageBox::GetTestLog().isEmpty());

    f.add(QStringLiteral("Rect"), 1, QStringLiteral("one more"), QStringLiteral("2.00"));
    QString reason;
    {
        ZV_WRITE_FAILURE(scope, failure, f.dir.path(), 1024);
        f.click(button.toLatin1().constData());
        // Ended before the comparisons, so the checks below run on normal writes; reason is what
        // the message must give.
        scope.end();
        reason = scope.reason();
    }
    QCOMPARE(ZVTest::fileBytes(f.path), earlier);
    // Apart from the target file, nothing may remain in the folder.
    QCOMPARE(ZVTest::strayFiles(f.dir.path(), {name}), QStringList());
    QCOMPARE(PanelTest::messages(), QStringList{QStringLiteral("Warning: Can't open file for writting!\n%1 (%2)").arg(f.path, reason)});
    // Only the text written first was opened.
    QCOMPARE(catcher.urls.size(), button == QLatin1String("pushButtonExportToTXT") ? 1 : 0);
}

void tst_ZVMeaDataUI::destroyedPanelIsSafe()
{
    // Handled by a shared helper template instantiated for this panel type.
    PanelTest::destroyThenBroadcast<ZVMeaDataUI>();
}

void tst_ZVMeaDataUI::grab()
{
    // Restores the saved labels so the screenshot shows the real headers instead of the test
    // label.
    ZVMeaGraphItem::s_mapDataTypeString = m_savedNames;
    _tagZVCALIBRATION calibration;
    calibration.strName = QStringLiteral("10x");
    calibration.strUnit = QStringLiteral("μm");
    calibration.dLength = 100.0;
    calibration.dPixels = 200.0;
    calibration.dLengthPerPixel = 0.5;
    // Installed before the fixture, so the panel reads this calibration when it is built.
    ZVMeaGraphItem::s_tCalibration = calibration;
    DataPanelFixture f;
    // Repeated because the fixture's constructor overwrote the map; setHorizontalHeaderLabels then
    // applies it to the table.
    ZVMeaGraphItem::s_mapDataTypeString = m_savedNames;
    f.panel->setHorizontalHeaderLabels();
    f.add(QStringLiteral("Line"), 1, QStringLiteral("Line1"), QStringLiteral("12.25"));
    f.add(QStringLiteral("Rect"), 1, QStringLiteral("Rectangle1"), QStringLiteral("30.00"));
    f.add(QStringLiteral("Line"), 2, QStringLiteral("Line2"), QStringLiteral("4.50"));
    // The size is passed through GetDpiTransfer so the layout is checked at the screen's scaling.
    f.host.resize(ZVGlobalClass::GetDpiTransfer(905), ZVGlobalClass::GetDpiTransfer(160));
    QVERIFY(ZVTest::showAndWait(&f.host));
    QApplication::processEvents();
    const QPixmap shot = f.panel->grab();
    QVERIFY(!shot.isNull());
    // The buttons sit at the right end of the top row, above the table.
    auto* copy = f.panel->findChild<QPushButton*>(QStringLiteral("pushButtonCopy"));
    // The Copy button must end within 20 pixels of the panel's right edge, and its bottom must not
    // go below the top of the table.
    QVERIFY(copy->geometry().right() > f.panel->width() - 20);
    QVERIFY(copy->mapTo(f.panel, QPoint(0, copy->height())).y() <= f.table->mapTo(f.panel, QPoint(0, 0)).y());
    // The screenshot is saved under the name "data".
    QVERIFY(PanelTest::saveGrab(shot, QStringLiteral("data")));
}

ZV_TEST_MAIN(tst_ZVMeaDataUI)
#include "tst_zvmeadataui.moc"
