// Loading the control plug-ins of a folder: the loader over fifteen plug-in copies among 500
// other files, against a plain QPluginLoader loop over the same entries.
#include "ZVControlInterface.h"
#include "ZVLoadPlugins.h"
#include "ZVPane.h"

#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>

namespace
{
// The number of plug-in copies each loader must find; both benchmarks check their result against
// it.
constexpr int c_plugins = 15;
constexpr int c_others = 500;

// Global because the benchmark functions receive only State. It is created in makeFolder before
// registration, and deleting it after the run removes the folder.
QTemporaryDir* g_folder = nullptr;

// Installed around the timed loops, so messages the loaders emit for the non-plug-in files do not
// add console output to the timings.
void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

void makeFolder()
{
    g_folder = new QTemporaryDir;
    // Copies the library named by ZV_BENCH_PLUGIN as libpanel00.so to libpanel14.so; the field
    // width of 2 with padding '0' gives the two digits.
    for (int i = 0; i < c_plugins; ++i)
        QFile::copy(QStringLiteral(ZV_BENCH_PLUGIN), g_folder->path() + QStringLiteral("/libpanel%1.so").arg(i, 2, 10, QLatin1Char('0')));
    // Cycling with i % 5 gives 100 of the 500 other files a ".so" suffix, although none is a
    // library.
    const char* suffixes[] = {".txt", ".ini", ".png", ".so", ".dat"};
    for (int i = 0; i < c_others; ++i) {
        QFile f(g_folder->path() + QStringLiteral("/other%1").arg(i, 3, 10, QLatin1Char('0')) + QLatin1String(suffixes[i % 5]));
        f.open(QIODevice::WriteOnly);
        f.write("not a plug-in\n");
    }
}

void loader(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(silence);
    for (auto _ : state) {
        QList<ZVControlInterface*> plugins;
        bool loaded = false;
        ZVLoadPlugins<ZVControlInterface>::LoadPluginsEx(g_folder->path(), plugins, loaded);
        // Any count other than 15 marks the run as failed rather than timing a wrong result.
        if (plugins.size() != c_plugins)
            state.SkipWithError("the loader kept a wrong number of plug-ins");
    }
    qInstallMessageHandler(previous);
    state.SetLabel("15 plug-ins among 500 files");
}

void plainLoop(benchmark::State& state)
{
    const QtMessageHandler previous = qInstallMessageHandler(silence);
    for (auto _ : state) {
        QList<ZVControlInterface*> plugins;
        // QDir::Files lists all 515 files, and every one is handed to QPluginLoader.
        const QFileInfoList entries = QDir(g_folder->path()).entryInfoList(QDir::Files);
        for (const QFileInfo& entry : entries) {
            QPluginLoader l(entry.absoluteFilePath());
            if (auto* plugin = qobject_cast<ZVControlInterface*>(l.instance()))
                plugins.append(plugin);
        }
        if (plugins.size() != c_plugins)
            state.SkipWithError("the plain loop kept a wrong number of plug-ins");
    }
    qInstallMessageHandler(previous);
    state.SetLabel("15 plug-ins among 500 files");
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    makeFolder();
    // The copies find the libraries they need in this process, as plug-ins in a host do: the
    // panel of the first copy is a ZVPane.
    QPluginLoader first(g_folder->path() + QStringLiteral("/libpanel00.so"));
    // Loading, initializing and checking one copy before registering anything ensures the later
    // runs time real plug-in loads; otherwise main exits with 1.
    auto* plugin = qobject_cast<ZVControlInterface*>(first.instance());
    QWidget host;
    // Short-circuiting means GetControlUI is only asked after InitializeControlUI succeeds.
    if (!plugin || !plugin->InitializeControlUI(&host) || !qobject_cast<ZVPane*>(plugin->GetControlUI())) {
        std::fprintf(stderr, "the benchmark plug-in does not load: %s\n", qPrintable(first.errorString()));
        return 1;
    }
    benchmark::RegisterBenchmark("load_ZVLoadPlugins", loader)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("load_plain_QPluginLoader", plainLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);
    const int rc = BenchRatio::run(argc, argv, {{"load_ZVLoadPlugins", "load_plain_QPluginLoader", 1.1}});
    // Deleted only after the run, so the folder exists for every repetition.
    delete g_folder;
    return rc;
}
