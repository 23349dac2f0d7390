// The data panel's text and clipboard exports of 10 000 complete line items, against a
// QTextStream with the same codec writing the same rows (the file in the code page of the
// language, the clipboard text through a string). An export reads its rows afresh from the
// manager, so the baselines read them from the same manager too; the streams over precomputed
// rows run alongside for reference.
#include "ZVGlobalClass.h"
#include "ZVPanelCommon.h"
#include "zvbenchmeasurements.h"

#include "zvbench_gui.h"
#include "zvbench_ratio.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QUrl>

namespace
{
constexpr int c_items = 10000;

BenchMeasurements* g_data = nullptr;
QString g_path;

// Takes the files that the panel would open in the desktop's application.
class UrlSink : public QObject
{
    Q_OBJECT

public slots:
    void openUrl(const QUrl&) {}
};

// Writes the header and @p rows through a stream, each field right-aligned in @p width.
void writeRows(QTextStream& out, const QStringList& header, const QList<QStringList>& rows, int width)
{
    out.setFieldAlignment(QTextStream::AlignRight);
    const int columns = header.size();
    for (const QString& label : header) {
        out.setFieldWidth(width);
        out << label;
    }
    out.setFieldWidth(0);
    out << "\r\n";
    for (const QStringList& row : rows) {
        for (int c = 0; c < columns; ++c) {
            out.setFieldWidth(width);
            out << row.value(c);
        }
        out.setFieldWidth(0);
        out << "\r\n";
    }
}

void panelText(benchmark::State& state)
{
    ZVGlobalClass::s_curLang = int(state.range(0));
    auto* button = g_data->panel()->findChild<QPushButton*>(QStringLiteral("pushButtonExportToTXT"));
    for (auto _ : state)
        button->click();
    state.SetLabel(ZVMeaDataUI::TextExportCodec(ZVGlobalClass::s_curLang)->name().toStdString());
}

// Returns the rows afresh from the manager when @p fresh, else the precomputed ones.
QList<QStringList> rowsFor(bool fresh)
{
    if (!fresh)
        return g_data->rows();
    QList<QStringList> rows;
    g_data->panel()->GetMeaPluginsMgr()->GetAllGraphicsDataInfo(rows);
    return rows;
}

template <bool Fresh>
void streamText(benchmark::State& state)
{
    QTextCodec* codec = ZVMeaDataUI::TextExportCodec(int(state.range(0)));
    const QStringList header = g_data->headers();
    for (auto _ : state) {
        QFile file(g_path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        out.setCodec(codec);
        writeRows(out, header, rowsFor(Fresh), 23);
        out.flush();
    }
    state.SetLabel(codec->name().toStdString());
}

void panelClipboard(benchmark::State& state)
{
    auto* button = g_data->panel()->findChild<QPushButton*>(QStringLiteral("pushButtonCopy"));
    for (auto _ : state)
        button->click();
    state.SetLabel("10000 rows");
}

template <bool Fresh>
void streamClipboard(benchmark::State& state)
{
    const QStringList header = g_data->headers();
    for (auto _ : state) {
        QString text;
        QTextStream out(&text);
        writeRows(out, header, rowsFor(Fresh), 24);
        out.flush();
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
    state.SetLabel("10000 rows");
}
} // namespace

int main(int argc, char** argv)
{
    BenchGui::useOffscreenPlatform();
    QApplication app(argc, argv);
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "openUrl");
    QTemporaryDir folder;
    g_path = folder.filePath(QStringLiteral("Measurement_Data.txt"));
    ZVPanelCommon::s_getSaveFileName = [](QWidget*, const QString&, const QString&, const QString&, QString*) { return g_path; };

    BenchMeasurements data(c_items);
    g_data = &data;
    // The table shows every row, as after the refresh that followed the last measurement.
    data.panel()->UpdateControlUI();
    const std::pair<const char*, void (*)(benchmark::State&)> texts[] = {{"export_text_file", panelText},
                                                                          {"stream_text_file", streamText<true>},
                                                                          {"stream_precomputed_text_file", streamText<false>}};
    for (const auto& text : texts)
        benchmark::RegisterBenchmark(text.first, text.second)->Arg(225)->Arg(74)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    const std::pair<const char*, void (*)(benchmark::State&)> copies[] = {{"copy_to_clipboard", panelClipboard},
                                                                           {"stream_to_clipboard", streamClipboard<true>},
                                                                           {"stream_precomputed_to_clipboard", streamClipboard<false>}};
    for (const auto& copy : copies)
        benchmark::RegisterBenchmark(copy.first, copy.second)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    const int result = BenchRatio::run(argc, argv,
                                       {{"export_text_file/225/repeats:5/real_time", "stream_text_file/225/repeats:5/real_time", 1.5},
                                        {"export_text_file/74/repeats:5/real_time", "stream_text_file/74/repeats:5/real_time", 1.5},
                                        {"copy_to_clipboard", "stream_to_clipboard", 1.5}});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    g_data = nullptr;
    return result;
}

#include "bench_export.moc"
