/*
 * Drives the measurement panels of the host with mouse clicks on an opened image view.
 * calibrateMeasureAndExport calibrates 200 pixels as 50 µm, draws a 200-pixel line with the line
 * tool, and reads 50 µm back from both the data table and the exported workbook.
 * labelsStayInsideTheImage draws a line or a rectangle close to the edges of a 512 by 384 tile and
 * checks that its one visible info label fits inside the scene rectangle. One host and the sample
 * folder are opened once for all the tests, so tool buttons keep the state an earlier test left
 * them in.
 */
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"
#include "ZVMeaGraphInfo.h"
#include "ZVMeaGraphItem.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"
#include "zvwidgettest.h"
#include "zvxlsxread.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace
{
// Clicks the image point @p point of the view @p view with the left button.
void clickImage(ZVImgDrawView* view, const QPointF& point)
{
    // The view's scene coordinates are mapped to viewport pixels, so callers pass image points and
    // the click lands wherever the view shows them.
    const QPoint at = view->mapFromScene(point);
    // The pointer is moved to the point before the click, as a user's mouse would be.
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The column of @p table whose header starts with @p title, or -1.
int column(QTableWidget* table, const QString& title)
{
    // The prefix match finds "Length" whatever unit follows it in the header, for example
    // "Length(μm)".
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* header = table->horizontalHeaderItem(c);
        if (header && header->text().startsWith(title))
            return c;
    }
    // A column without a header item is skipped, so a table with no matching header gives -1.
    return -1;
}
} // namespace

// Measuring on an opened image: calibrate with a line of known length, draw a line with the
// line tool, read its calibrated length in the data table and export the table to a workbook.
class tst_ZVHostMeasure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void calibrateMeasureAndExport();
    void labelsStayInsideTheImage_data();
    void labelsStayInsideTheImage();

private:
    ZVHostFixture m_host;
};

void tst_ZVHostMeasure::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    QVERIFY2(m_host.openFolder(m_host.sampleFolder(), ZVHostSample::FileNames().size(), &why), qPrintable(why));
}

void tst_ZVHostMeasure::cleanupTestCase()
{
    m_host.stop();
}

void tst_ZVHostMeasure::calibrateMeasureAndExport()
{
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_05.png"), &why), qPrintable(why));
    m_host.window()->GetDock(QStringLiteral("dockMeasure"))->raise();
    QVERIFY(m_host.trigger(QStringLiteral("actionZoomActual")));
    ZVImgDrawView* view = m_host.window()->GetCurrentFrame()->GetImgDrawView();

    // Calibration: Draw, a line of 200 pixels over a structure known to be 50 µm long.
    QWidget* calibration = m_host.measurePanel(QStringLiteral("CTRL_PLUGIN_CALIBRATION"));
    QVERIFY(calibration && calibration->isEnabled());
    ZV_FIND_CHILD(draw, QPushButton, calibration, "pushButtonCalibration");
    ZV_FIND_CHILD(pixels, QLineEdit, calibration, "lineEditPixels");
    ZV_FIND_CHILD(length, QLineEdit, calibration, "lineEditLength");
    ZV_FIND_CHILD(name, QLineEdit, calibration, "lineEditName");
    ZV_FIND_CHILD(unit, QComboBox, calibration, "comboBoxUnit");
    ZV_FIND_CHILD(apply, QPushButton, calibration, "pushButtonApply");
    // The Draw button arms the calibration tool, and the next two clicks are the line's ends:
    // (100,100) to (300,100) is 200 pixels.
    QTest::mouseClick(draw, Qt::LeftButton);
    clickImage(view, QPointF(100, 100));
    clickImage(view, QPointF(300, 100));
    QCOMPARE(pixels->text().toDouble(), 200.0);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Objective 20x"));
    length->clear();
    QTest::keyClicks(length, QStringLiteral("50"));
    unit->setCurrentIndex(unit->findText(QString::fromUtf8("μm")));
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(ZVHostFixture::messages(ZVMessageBox::About), QStringList{QStringLiteral("Calibration / Apply success!")});
    // The 50 µm entered over the 200 measured pixels gives 50 / 200 = 0.25 µm per pixel.
    QCOMPARE(ZVMeaGraphItem::s_tCalibration.dLengthPerPixel, 0.25);

    // The line tool of the tool panel, then a line of 200 pixels (120 across, 160 down).
    QWidget* tools = m_host.measurePanel(QStringLiteral("CTRL_PLUGIN_MEA_TOOL"));
    QPushButton* line = nullptr;
    // All tool buttons share this object name, so the tooltip picks the line tool; if more than
    // one matches, the last one wins.
    for (QPushButton* button : tools->findChildren<QPushButton*>(QStringLiteral("pushButtonGraph"))) {
        if (button->toolTip() == QLatin1String("Line"))
            line = button;
    }
    QVERIFY(line);
    QTest::mouseClick(line, Qt::LeftButton);
    clickImage(view, QPointF(150, 120));
    // From (150,120) to (270,280) the line spans 120 by 160, and sqrt(120² + 160²) = 200 pixels,
    // which at 0.25 µm per pixel is 50 µm.
    clickImage(view, QPointF(270, 280));

    // The data table lists the line with its calibrated length.
    QWidget* data = m_host.measurePanel(QStringLiteral("CTRL_PLUGIN_MEA_DATA_TABLE"));
    ZV_FIND_CHILD(table, QTableWidget, data, "tableWidget");
    // The table may fill in after the second click, so the count is polled until the one row
    // appears.
    QTRY_COMPARE(table->rowCount(), 1);
    const int lengthColumn = column(table, QStringLiteral("Length"));
    QVERIFY(lengthColumn >= 0);
    QCOMPARE(table->horizontalHeaderItem(lengthColumn)->text(), QString::fromUtf8("Length(μm)"));
    QCOMPARE(table->item(0, lengthColumn)->text().toDouble(), 50.0);

    // Export to Excel through the save dialog, and the workbook read back.
    const QString workbook = QDir(m_host.scratch(QStringLiteral("export"))).filePath(QStringLiteral("measured.xlsx"));
    // A dialog that is not a file dialog is left alone; a file dialog gets the workbook path and
    // is accepted at once, so its exec returns.
    ZVTest::onNextModal([&workbook](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return;
        files->selectFile(workbook);
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    });
    ZV_FIND_CHILD(excel, QPushButton, data, "pushButtonExportToExcel");
    QTest::mouseClick(excel, Qt::LeftButton);
    // Zero pending actions shows that the handler was used, so a modal dialog did open during the
    // export click.
    QCOMPARE(ZVTest::pendingModalActions(), 0);
    int sheets = 0;
    const QMap<QString, QString> cells = ZVTest::readSheet(workbook, &sheets);
    QCOMPARE(sheets, 1);
    // 'A' plus the column index gives the column letter, for example index 3 gives 'D'; this works
    // for the first 26 columns only.
    const QString letter(QChar('A' + lengthColumn));
    QCOMPARE(cells.value(letter + QStringLiteral("1")), QString::fromUtf8("Length(μm)"));
    QCOMPARE(cells.value(letter + QStringLiteral("2")).toDouble(), 50.0);
    // The row of the line: its graph type number (the table shows its icon) and its name.
    QCOMPARE(cells.value(QStringLiteral("A2")), QStringLiteral("1"));
    QCOMPARE(cells.value(QStringLiteral("B2")), table->item(0, 1)->text());
    QCOMPARE(cells.value(QStringLiteral("B2")), QStringLiteral("Line1"));
}

void tst_ZVHostMeasure::labelsStayInsideTheImage_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    // The points lie close to the 512 by 384 edges: (505,378) is 7 pixels from the right edge and
    // 6 from the bottom.
    QTest::newRow("line to the bottom right corner") << "Line" << QPointF(400, 300) << QPointF(505, 378);
    QTest::newRow("rectangle at the right edge") << "Rectangle" << QPointF(430, 40) << QPointF(508, 120);
    QTest::newRow("line at the bottom edge") << "Line" << QPointF(40, 370) << QPointF(200, 380);
}

void tst_ZVHostMeasure::labelsStayInsideTheImage()
{
    QFETCH(QString, tool);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    // Every view is closed, so each row starts on one fresh view and the label count below sees
    // only this row's graph.
    ZVGetThumbnailList()->closeAllImage();
    QString why;
    QVERIFY2(m_host.openView(QStringLiteral("stitch_tile_03.png"), &why), qPrintable(why));
    m_host.window()->GetDock(QStringLiteral("dockMeasure"))->raise();
    ZVImgDrawView* view = m_host.window()->GetCurrentFrame()->GetImgDrawView();
    QWidget* tools = m_host.measurePanel(QStringLiteral("CTRL_PLUGIN_MEA_TOOL"));
    QPushButton* button = nullptr;
    for (QPushButton* candidate : tools->findChildren<QPushButton*>(QStringLiteral("pushButtonGraph"))) {
        if (candidate->toolTip() == tool)
            button = candidate;
    }
    QVERIFY(button);
    // A tool left on by the test before stays on; a click would turn it off.
    if (!button->isCheckable() || !button->isChecked())
        QTest::mouseClick(button, Qt::LeftButton);
    clickImage(view, first);
    clickImage(view, second);

    QGraphicsScene* scene = view->scene();
    QVERIFY(scene);
    const QRectF image = scene->sceneRect();
    // The size check confirms that the scene rectangle is the image, so the containment test
    // measures against the image edges.
    QCOMPARE(image.size(), QSizeF(512, 384));
    int labels = 0;
    for (QGraphicsItem* item : scene->items()) {
        auto* label = dynamic_cast<ZVMeaGraphInfo*>(item);
        // Hidden labels and labels with an empty bounding rectangle draw nothing and are not
        // counted.
        if (!label || !label->isVisible() || label->boundingRect().isEmpty())
            continue;
        ++labels;
        const QRectF box = label->sceneBoundingRect();
        // On a failure, the message gives the label's scene box as x,y widthxheight.
        QVERIFY2(image.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    }
    // Exactly one drawn graph is expected, so exactly one label must have been checked.
    QCOMPARE(labels, 1);
    m_host.render(QStringLiteral("label_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')),
                  view->grab().toImage());
}

ZV_TEST_MAIN(tst_ZVHostMeasure)
#include "tst_zvhost_measure.moc"
