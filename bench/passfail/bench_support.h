#ifndef BENCH_PASSFAIL_SUPPORT_H
#define BENCH_PASSFAIL_SUPPORT_H

#include "ZVMeaMetricsFlow.h"
#include "ZVMeaPluginsMgr.h"
#include "zvbench_panels.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <cstdio>
#include <functional>
#include <memory>

// The metrics-flow panel of one view with real line graphics, beside the plain Qt work it is
// measured against.
namespace FlowBench
{

constexpr int kRows = 200;

// Writes a template of @p rows line rows under the name @p name where the panel reads it.
inline void writeTemplate(const QString& name, int rows)
{
    QSettings settings(ZVMeaMetricsFlow::TemplatePath(name), QSettings::IniFormat);
    settings.clear();
    settings.setValue(QStringLiteral("Number"), rows);
    for (int i = 0; i < rows; ++i) {
        settings.beginGroup(QStringLiteral("Number") + QString::number(i));
        settings.setValue(QStringLiteral("Type"), QStringLiteral("Line"));
        settings.setValue(QStringLiteral("TypeNo"), QStringLiteral("1"));
        settings.setValue(QStringLiteral("DataType"), QStringLiteral("Length"));
        settings.setValue(QStringLiteral("Tolerance"), QStringLiteral("0.500"));
        settings.setValue(QStringLiteral("Standard"), QString::number(20 + i % 50, 'f', 3));
        settings.endGroup();
    }
}

// A view with its measurement manager and a metrics-flow panel registered on the channel.
class FlowSet
{
public:
    FlowSet()
    {
        m_pView = new QGraphicsView;
        m_pScene = new CZVGraphicsScene(QRectF(0, 0, 2592, 1944), m_pView);
        m_pView->setScene(m_pScene);
        m_pMgr = new ZVMeaPluginsMgr(m_pScene);
        m_pPanel = new ZVMeaMetricsFlow;
        m_pPanel->resize(520, 600);
        ZVMeaPluginsMgr::AttachObserver(m_pPanel);
        m_pPanel->ActivateControlUI(m_pMgr);
    }
    ~FlowSet()
    {
        delete m_pPanel;
        delete m_pMgr;
        delete m_pView;
    }

    template <class T>
    T* child(const char* name) const
    {
        return m_pPanel->findChild<T*>(QLatin1String(name));
    }

    // Draws @p n lines of 20 to 69 pixels, each sending the change event as drawing does.
    void drawLines(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QPointF from(10 + i % 40 * 60, 10 + i / 40 * 90);
            m_pMgr->CreateAutoMeasureGraphics({from, from + QPointF(20 + i % 50, 0)});
        }
    }

    QGraphicsView* m_pView;
    CZVGraphicsScene* m_pScene;
    ZVMeaPluginsMgr* m_pMgr;
    ZVMeaMetricsFlow* m_pPanel;
};

// Deletes what was handed to deleteLater and delivers the other posted events, as one turn of
// the event loop does; delivering only the deletions would leave the queue growing.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

// Starts an offscreen application with a private configuration folder and the line tool, runs
// the registered benchmarks with @p pairs and calls @p cleanUp while the application exists.
inline int run(int argc, char** argv, std::vector<BenchRatio::Pair> pairs, const std::function<void()>& cleanUp = {})
{
    // The run step writes a log line per event; the console is not what is measured.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    return BenchPanels::runWithLineTool("bench_passfail", argc, argv, std::move(pairs), cleanUp);
}

} // namespace FlowBench

#endif // BENCH_PASSFAIL_SUPPORT_H
