// Start-up of zvhost to its window shown with every plug-in loaded and every panel made, next
// to a program that only makes the application and a main window and loads the same plug-in
// files with QPluginLoader. Each run is a new process.

#include "zvbench_ratio.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> g_pConfig;

// Runs the program @p name beside this one with @p args headless and waits for its end;
// returns false when it did not quit cleanly.
bool run(const QString& name, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_pConfig->path());
    env.insert(QStringLiteral("ZVHOST_NO_SPLASH"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(name), args);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BM_HostStartup(benchmark::State& state)
{
    for (auto _ : state) {
        if (!run(QStringLiteral("zvhost"), {QStringLiteral("--no-splash"), QStringLiteral("--quit-when-shown")}))
            state.SkipWithError("zvhost did not start and quit");
    }
    state.SetLabel("zvhost, all plug-ins and panels");
}

void BM_PluginLoaderStartup(benchmark::State& state)
{
    for (auto _ : state) {
        if (!run(QStringLiteral("zvhost_baseline"), {}))
            state.SkipWithError("zvhost_baseline did not start and quit");
    }
    state.SetLabel("QMainWindow + QPluginLoader of the same files");
}
} // namespace

BENCHMARK(BM_HostStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->Iterations(3);
BENCHMARK(BM_PluginLoaderStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_pConfig.reset(new QTemporaryDir);
    return BenchRatio::run(argc, argv, {{"BM_HostStartup", "BM_PluginLoaderStartup", 1.5}});
}
