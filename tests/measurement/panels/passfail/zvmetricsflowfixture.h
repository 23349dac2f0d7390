#ifndef ZVMETRICSFLOWFIXTURE_H
#define ZVMETRICSFLOWFIXTURE_H

#include "ZVMeaMetricsFlow.h"
#include "ZVMeaToolUI.h"

#include "zvmeapanelfixture.h"
#include "zvwidgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

// A drawing tool whose items carry a metrics-flow record; each new item takes the next queued
// value as its measured value ("0" when none is queued).
class FlowTool : public PanelTool
{
public:
    FlowTool(const QString& name, int graphType, int counterIndex)
        : PanelTool(name, graphType, counterIndex, 1, graphType)
    {
    }

    ZVMeaGraphItem* CreateGraphicsItem(int kind) override
    {
        auto* item = static_cast<FakeItem*>(PanelTool::CreateGraphicsItem(kind));
        item->m_bFlow = true;
        item->m_tFlow.strValue = m_lstValues.isEmpty() ? QStringLiteral("0") : m_lstValues.takeFirst();
        return item;
    }

    QStringList m_lstValues;
};

// One row of a template file as the panel writes it.
struct TemplateRowSpec
{
    QString type;
    QString typeNo;
    QString dataType;
    QString tolerance;
    QString standard;
};
Q_DECLARE_METATYPE(TemplateRowSpec)
Q_DECLARE_METATYPE(QList<TemplateRowSpec>)

namespace FlowTest
{
// Writes the template @p name with @p rows where the panel keeps its templates.
inline void writeTemplate(const QString& name, const QList<TemplateRowSpec>& rows)
{
    QSettings settings(ZVMeaMetricsFlow::TemplatePath(name), QSettings::IniFormat);
    settings.clear();
    settings.setValue(QStringLiteral("Number"), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        settings.beginGroup(QStringLiteral("Number%1").arg(i));
        settings.setValue(QStringLiteral("Type"), rows.at(i).type);
        settings.setValue(QStringLiteral("TypeNo"), rows.at(i).typeNo);
        settings.setValue(QStringLiteral("DataType"), rows.at(i).dataType);
        settings.setValue(QStringLiteral("Tolerance"), rows.at(i).tolerance);
        settings.setValue(QStringLiteral("Standard"), rows.at(i).standard);
        settings.endGroup();
    }
}

// Writes @p content as the template file @p name.
inline void writeTemplateFile(const QString& name, const QByteArray& content)
{
    QDir().mkpath(ZVMeaMetricsFlow::TemplateFolder());
    QFile file(ZVMeaMetricsFlow::TemplatePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Removes the templates folder, or a file in its place.
inline void removeTemplates()
{
    const QString folder = ZVMeaMetricsFlow::TemplateFolder();
    if (QFileInfo(folder).isDir())
        QDir(folder).removeRecursively();
    else
        QFile::remove(folder);
}

// Returns the names of the files in the templates folder.
inline QStringList templateFiles()
{
    return QDir(ZVMeaMetricsFlow::TemplateFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
}

// A metrics-flow panel beside a tool panel on a shown host, both registered on the measurement
// channel and activated with the manager of one view that has the tools "Line" and "Rectangle".
// A recorder on the channel keeps the codes and the tool name of every code 6 as it was sent.
struct MetricsFlowFixture
{
    MetricsFlowFixture()
        : view(QRectF(0, 0, 400, 300))
    {
        addTool(QStringLiteral("Line"), 1);
        addTool(QStringLiteral("Rectangle"), 2);
        auto* layout = new QVBoxLayout(&host);
        toolPanel = new ZVMeaToolUI(&host);
        panel = new ZVMeaMetricsFlow(&host);
        layout->addWidget(toolPanel);
        layout->addWidget(panel);
        recorder.m_fnAnswer = [this](int code, void* data) {
            if (code == ZVMEA_NOTIFY_ACTIVATE_TOOL)
                armed.append(*static_cast<QString*>(data));
        };
        ZVMeaPluginsMgr::AttachObserver(toolPanel);
        ZVMeaPluginsMgr::AttachObserver(panel);
        ZVMeaPluginsMgr::AttachObserver(&recorder);
        toolPanel->ActivateControlUI(view.m_pMgr);
        panel->ActivateControlUI(view.m_pMgr);
    }
    ~MetricsFlowFixture()
    {
        ZVMeaPluginsMgr::DetachObserver(&recorder);
        ZVMeaPluginsMgr::m_lstGrpPlugins.clear();
        _tagZVGRAPH_OPERATE::pCurGrpPlugin = nullptr;
    }
    MetricsFlowFixture(const MetricsFlowFixture&) = delete;
    MetricsFlowFixture& operator=(const MetricsFlowFixture&) = delete;

    void addTool(const QString& name, int graphType)
    {
        tools.push_back(std::make_unique<FlowTool>(name, graphType, int(tools.size())));
        ZVMeaPluginsMgr::m_lstGrpPlugins.append(tools.back().get());
        ZVMeaPluginsMgr::m_bLoadGrpPlugins = true;
    }

    QCheckBox* buildBox() const { return panel->findChild<QCheckBox*>(QStringLiteral("checkBoxStartBuild")); }
    QCheckBox* applyBox() const { return panel->findChild<QCheckBox*>(QStringLiteral("checkBoxStartApply")); }
    QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(QLatin1String(name)); }
    QLineEdit* nameEdit() const { return panel->findChild<QLineEdit*>(QStringLiteral("lineEditName")); }
    QComboBox* templates() const { return panel->findChild<QComboBox*>(QStringLiteral("comboBoxName")); }
    QTableWidget* table() const { return panel->findChild<QTableWidget*>(QStringLiteral("tableWidget")); }

    // Clicks @p target (a check box at its indicator) as a person does.
    static void click(QAbstractButton* target)
    {
        if (auto* box = qobject_cast<QCheckBox*>(target))
            ZVTest::clickCheckBox(box);
        else
            QTest::mouseClick(target, Qt::LeftButton);
    }

    // Chooses the template @p name in the list and checks "Start Applying" when it is not yet.
    void chooseTemplate(const QString& name)
    {
        if (!applyBox()->isChecked())
            click(applyBox());
        templates()->setCurrentIndex(templates()->findText(name));
    }

    // Shows the next message as a real box (the test mode is off until it opens) and destroys
    // the panel while it is open, as a main window closed for good meanwhile would; *@p shown
    // receives the box's text.
    void destroyPanelInNextBox(QString* shown)
    {
        ZVMessageBox::SetTestMode(false);
        ZVTest::onNextModal([this, shown](QWidget* box) {
            ZVMessageBox::SetTestMode(true);
            auto* message = qobject_cast<QMessageBox*>(box);
            *shown = message ? message->text() : QString();
            delete panel;
            panel = nullptr;
        });
    }

    // Draws one graphic with the armed tool, measuring @p value: two presses on the view.
    void draw(const QString& value)
    {
        auto* tool = dynamic_cast<FlowTool*>(_tagZVGRAPH_OPERATE::pCurGrpPlugin);
        QVERIFY2(tool && ZVMeaPluginsMgr::m_tMeaToolState.bTool, "no tool armed");
        tool->m_lstValues.append(value);
        const qreal x = 20 + 10 * (view.m_pMgr->GetLayerCount() + drawn++ % 20);
        MeaTest::click(view.m_pView, Qt::LeftButton, QPointF(x, 40));
        MeaTest::click(view.m_pView, Qt::LeftButton, QPointF(x, 80));
    }

    // Returns the texts of table column @p column (a combo box gives its current text).
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (auto* combo = qobject_cast<QComboBox*>(table()->cellWidget(row, column)))
                texts.append(combo->currentText());
            else
                texts.append(table()->item(row, column) ? table()->item(row, column)->text() : QStringLiteral("<none>"));
        }
        return texts;
    }

    // Returns the graphics with metrics-flow records of the view.
    int graphics() const
    {
        QList<ZVMEAMetricsFlowData*> list;
        view.m_pMgr->GetAllMetricsFlowData(list);
        return list.size();
    }

    std::vector<std::unique_ptr<FlowTool>> tools;
    MeaViewSet view;
    CodeRecorder recorder;
    QStringList armed; // tool names of code 6, in the order sent
    QWidget host;
    ZVMeaToolUI* toolPanel;
    ZVMeaMetricsFlow* panel;
    int drawn = 0;
};

#endif // ZVMETRICSFLOWFIXTURE_H
