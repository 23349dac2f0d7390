#ifndef ZVMEAMETRICSFLOW_H
#define ZVMEAMETRICSFLOW_H

#include "ZVMeaPane.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMeaRecords.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;
class Ui_ZVMeaMetricsFlow;

// The metrics-flow panel: builds pass/fail templates from the graphics of the active view
// (tool, data type, tolerance and the measured value as standard), saves them as ini files, and
// runs them: row by row it arms the row's tool, judges the graphic the user draws against the
// standard and shows a summary; the result table is exported as PDF or xlsx. Events that reach
// it while it resets, rebuilds or steps itself are ignored.
class ZVMeaMetricsFlow : public ZVMeaPane
{
    Q_OBJECT

public:
    // Creates the panel with its templates listed and every control but the two modes disabled.
    explicit ZVMeaMetricsFlow(QWidget* parent = nullptr);
    // Deletes the form.
    ~ZVMeaMetricsFlow() override;

    // While building, fills the table with the metrics-flow records of the active view (no rows
    // without a view).
    void UpdateControlUI() override;
    // Refreshes on ZVMEA_NOTIFY_PRECISION_CHANGED and ZVMEA_NOTIFY_GRAPHICS_CHANGED: the table
    // while building, the run step while running; nothing while disabled or busy with itself.
    void UpdateObserver(int code, void* data) override;

    // Returns whether @p actual lies within @p tolerance of @p standard, a difference equal to
    // the tolerance included (up to the rounding of the doubles); false for a non-finite value.
    static bool IsPass(double actual, double standard, double tolerance);
    // Returns the path of the template named @p name.
    static QString TemplatePath(const QString& name);
    // Returns the folder of the templates.
    static QString TemplateFolder();

private slots:
    void on_checkBoxStartBuild_clicked(bool checked);
    void on_pushButtonSave_clicked();
    void on_pushButtonDelete_clicked();
    void on_checkBoxStartApply_clicked(bool checked);
    void on_pushButtonApply_clicked(bool checked);
    void on_pushButtonExport_clicked();
    void slotTableWidgetCellChanged(int row, int column);
    void slotDataTypeStringChange(const QString& text);

private:
    // Counts the panel's own operations in progress; events meanwhile are its own echoes.
    class BusyScope;

    void initUI();
    void clearAllGraphics();
    void clearTable();
    void setBuildMetricsFlowUIEnabled(bool on);
    void setApplyMetricsFlowUIEnabled(bool on);
    void listMetricsFlowFileName();
    void updateMetricsFlowTableWidget(const QList<ZVMEAMetricsFlowData*>& list, bool editable,
                                      const QStringList& dataTypes = QStringList());
    void fixTableHeight();
    QIcon toolIcon(int typeNo);
    bool loadMetricsFlowData();
    bool saveMetricsFlowData();
    void updateApplyTableWidget();
    void judgeRow(int row, const QString& actual);
    void finishRun();
    QString cellText(int row, int column) const;
    QList<QStringList> getTableContentsStringList() const;
    // Writes @p rows as a table on A4 pages into the PDF file @p file; returns false and sets
    // *@p reason when it cannot.
    bool saveTableContentsToPDF(const QList<QStringList>& rows, const QString& file, QString* reason);
    void drawTableItem(QPainter* painter, QRectF& cell, const QString& text);

    Ui_ZVMeaMetricsFlow* ui;
    int m_iBusy = 0;
    QHash<int, QIcon> m_mapIcons; // tool icons by graph type
    // The records of a building fill in progress, so that the tolerance each row shows goes to
    // its graphic without a walk over all graphics per row.
    QList<ZVMEAMetricsFlowData*> m_lstFilling;
};

#endif // ZVMEAMETRICSFLOW_H
