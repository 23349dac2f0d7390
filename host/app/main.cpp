/*
 * Starts the imaging workspace window. The command line is read first with a core application that
 * needs no display, so the usage, version and errors print without one. The real application is
 * built only after that. The code then may start a separate splash program, sizes the window,
 * applies a merge mode, and opens the given folder or images. The splash is ended once the event
 * loop runs, and again on exit. With --quit-when-shown the loop quits at once. With --grab or
 * --grab-window, a timer waits for the folder's thumbnails (at most 30 s), saves a picture, prints
 * the window and dock rectangles, then exits.
 */
#include "ZVFileThumbnail.h"
#include "ZVHostWindow.h"
#include "ZVThumbnailScrollArea.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace
{
// Whether the start-up splash is shown: not when asked not to, and never under tests.
bool splashWanted(bool asked)
{
    // Asked not to: no splash, whatever the environment says.
    if (!asked)
        return false;
    // Either variable set to anything other than empty or "0" turns the splash off. For example,
    // ZV_TEST_MODE=1 disables it, while ZV_TEST_MODE=0 does not.
    for (const char* name : {"ZVHOST_NO_SPLASH", "ZV_TEST_MODE"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty() && value != "0")
            return false;
    }
    return true;
}

// Ends the splash process: asked first, then made to.
void endSplash(QProcess* splash)
{
    // A null or already-finished process needs nothing.
    if (!splash || splash->state() == QProcess::NotRunning)
        return;
    splash->terminate();
    // Waits up to 2 s after the polite request, then kills the process and waits up to 2 s more,
    // so this can block for about 4 s.
    if (!splash->waitForFinished(2000)) {
        splash->kill();
        splash->waitForFinished(2000);
    }
}

// Writes the screen, or the window when the platform has no screen to grab, to @p path, and
// prints where the window and its docks lie in the picture ("name x y width height").
bool grab(ZVHostWindow& window, const QString& path, bool screen)
{
    QPixmap picture;
    // The window's top-left corner in global coordinates.
    QPoint origin = window.mapToGlobal(QPoint(0, 0));
    if (screen) {
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            picture = primary->grabWindow(0);
            // Turns the global point into picture coordinates. For example, a screen at (1920, 0)
            // and a window at (2000, 100) give (80, 100).
            origin -= primary->geometry().topLeft();
        }
    }
    // With no screen, or a failed screen grab, the window's own picture is used, and the window's
    // corner becomes the picture's origin.
    if (picture.isNull()) {
        picture = window.grab();
        origin = QPoint(0, 0);
    }
    // With no format given, the format follows the suffix of @p path.
    if (picture.isNull() || !picture.save(path))
        return false;
    // Prints one line per visible widget that overlaps the window. Null widgets are skipped, so
    // docks the window does not return cause no output.
    const auto place = [&window, origin](const char* name, const QWidget* widget) {
        if (!widget || !widget->isVisible())
            return;
        // Docks behind another dock's tab are kept outside the window.
        const QPoint inWindow = widget == &window ? QPoint(0, 0) : widget->mapTo(&window, QPoint(0, 0));
        if (!QRect(inWindow, widget->size()).intersects(window.rect()))
            return;
        const QPoint at = inWindow + origin;
        // A line such as "zvhost: dockTone 10 40 300 500", in picture coordinates.
        std::printf("zvhost: %s %d %d %d %d\n", name, at.x(), at.y(), widget->width(), widget->height());
    };
    place("window", &window);
    place("central", window.centralWidget());
    for (const char* name : {"dockFolder", "dockOpened", "dockMeasure", "dockImage", "dockTone", "dockDye", "dockData"})
        place(name, window.GetDock(QString::fromLatin1(name)));
    // Flushes, so a process reading this output gets the lines before the application exits.
    std::fflush(stdout);
    return true;
}

// Qt's own options, which the application object takes out of the command line.
const char* const c_qtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                            "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "style",
                                            "stylesheet", "display", "geometry", "title", "name", "visual", "ncols",
                                            "cmap", "im", "qmljsdebugger"};
// Qt's own options that take no value.
const char* const c_qtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Lets Qt's own options pass the parser unreported (hidden from the usage), the ones with a
// value taking it; returns the lines that list them for --help-all.
QString addQtOptions(QCommandLineParser& parser)
{
    // Hidden options let parse() accept these instead of failing on unknown options. The ones with
    // a value consume the next argument, so "-platform offscreen" does not leave "offscreen" as a
    // path.
    QString lines = QStringLiteral("\nQt options:\n");
    for (const char* name : c_qtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        lines += QStringLiteral("  -%1 <value>\n").arg(QLatin1String(name));
    }
    for (const char* name : c_qtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        lines += QStringLiteral("  -%1\n").arg(QLatin1String(name));
    }
    return lines;
}

// What the command line asks for, read before anything needs a display.
struct Options
{
    // Stays true unless --no-splash was given.
    bool splash = true;
    // The file for either kind of grab; grabScreen tells which kind was asked for.
    QString grab;
    bool grabScreen = false;
    // The raw "<width>x<height>" text, already checked; it is empty when --size was not given.
    QString size;
    // The merge mode, lower-cased, or empty.
    QString merge;
    bool quitWhenShown = false;
    QStringList paths;
};

// Reads the command line into @p options. Returns -1 to go on; otherwise the exit code, after
// the usage or version was printed or an error was reported with the usage.
int parseCommandLine(int argc, char** argv, Options& options)
{
    // A core application needs no display: the usage, the version and errors come without one.
    QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The imaging workspace: opens a folder or images."));
    // Makes a single-dash word such as "-platform" parse as one long option, not as a run of
    // one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption noSplash(QStringLiteral("no-splash"), QStringLiteral("Starts without the start-up picture."));
    const QCommandLineOption grab(QStringLiteral("grab"),
                                  QStringLiteral("Saves the screen to <file> once the folder is shown, then quits."),
                                  QStringLiteral("file"));
    const QCommandLineOption grabWindow(QStringLiteral("grab-window"),
                                        QStringLiteral("Saves the window to <file> once the folder is shown, then quits."),
                                        QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Gives the window the size <width>x<height>."),
                                  QStringLiteral("size"));
    const QCommandLineOption merge(QStringLiteral("merge"),
                                   QStringLiteral("Starts in the merge mode <mode>: stitching, edf or hdr."),
                                   QStringLiteral("mode"));
    const QCommandLineOption quit(QStringLiteral("quit-when-shown"), QStringLiteral("Quits as soon as the window is shown."));
    parser.addOptions({noSplash, grab, grabWindow, size, merge, quit});
    const QString qtOptions = addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("paths"), QStringLiteral("A folder to browse, or images to open."),
                                 QStringLiteral("[folder | images...]"));

    // parse() is used rather than process(), so errors print here with the usage and return 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "zvhost: %s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        if (parser.isSet(QStringLiteral("help-all")))
            std::fputs(qPrintable(qtOptions), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zvhost %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    // Lower-casing makes "--merge EDF" valid too.
    const QString mode = parser.value(merge).toLower();
    if (!mode.isEmpty() && mode != QLatin1String("stitching") && mode != QLatin1String("edf") && mode != QLatin1String("hdr")) {
        std::fprintf(stderr, "zvhost: unknown merge mode '%s'\n\n%s", qPrintable(parser.value(merge)),
                     qPrintable(parser.helpText()));
        return 2;
    }
    // "1280x800" splits into "1280" and "800". Text that does not split into two positive numbers,
    // such as "1280X800" or "0x600", is rejected.
    const QStringList sides = parser.value(size).split(QLatin1Char('x'));
    if (parser.isSet(size) && (sides.size() != 2 || sides.at(0).toInt() <= 0 || sides.at(1).toInt() <= 0)) {
        std::fprintf(stderr, "zvhost: the size '%s' is not <width>x<height>\n\n%s", qPrintable(parser.value(size)),
                     qPrintable(parser.helpText()));
        return 2;
    }
    options.splash = !parser.isSet(noSplash);
    options.grabScreen = parser.isSet(grab);
    // If both grab options are given, --grab wins.
    options.grab = parser.isSet(grab) ? parser.value(grab) : parser.value(grabWindow);
    options.size = parser.value(size);
    options.merge = mode;
    options.quitWhenShown = parser.isSet(quit);
    options.paths = parser.positionalArguments();
    // probe is destroyed on return, before main builds the QApplication, so only one application
    // object exists at a time.
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("ZV"));
    QCoreApplication::setApplicationName(QStringLiteral("zvhost"));
    // Set before parsing, so --version prints this value.
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ZV_VERSION));
    Options options;
    const int parsed = parseCommandLine(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    // This attribute has to be set before the QApplication is constructed.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);

    QProcess splash;
    if (splashWanted(options.splash)) {
        // The splash program is looked for next to the executable. If it is missing or not
        // executable, startup continues without a splash.
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("splashrun"));
        if (QFileInfo(program).isExecutable())
            splash.start(program, QStringList());
    }

    ZVHostWindow window;
    // The size was checked while parsing, so two parts means --size was given.
    const QStringList size = options.size.split(QLatin1Char('x'));
    if (size.size() == 2)
        window.resize(size.at(0).toInt(), size.at(1).toInt());

    // Each mode text maps to the number passed to SetMergeMode; with no mode, the call is skipped.
    if (options.merge == QLatin1String("stitching"))
        window.SetMergeMode(16);
    else if (options.merge == QLatin1String("edf"))
        window.SetMergeMode(15);
    else if (options.merge == QLatin1String("hdr"))
        window.SetMergeMode(14);

    QStringList images;
    QString folder;
    // Only the first folder is used; any later folder is reported on stderr and skipped. Files
    // become the images to open.
    for (const QString& path : qAsConst(options.paths)) {
        const QFileInfo info(path);
        if (info.isDir() && folder.isEmpty())
            folder = info.absoluteFilePath();
        else if (info.isFile())
            images << info.absoluteFilePath();
        else
            std::fprintf(stderr, "zvhost: %s is neither a folder nor a file\n", qPrintable(path));
    }
    // Images without a folder: the folder of the first image is browsed.
    if (folder.isEmpty() && !images.isEmpty())
        folder = QFileInfo(images.first()).absolutePath();

    // The window is shown at the asked size only if resize actually gave that size; otherwise it
    // is shown maximized.
    if (size.size() == 2 && window.size() == QSize(size.at(0).toInt(), size.at(1).toInt()))
        window.show();
    else
        window.showMaximized();
    // The folder is opened before the images.
    if (!folder.isEmpty())
        window.OpenFolder(folder);
    if (!images.isEmpty())
        window.OpenImages(images);

    // The splash goes once the window has been shown.
    QTimer::singleShot(0, &window, [&splash]() { endSplash(&splash); });

    if (options.quitWhenShown) {
        // Queued after the splash timer, so the splash is ended before the loop quits.
        QTimer::singleShot(0, &app, &QApplication::quit);
    } else if (!options.grab.isEmpty()) {
        const bool screen = options.grabScreen;
        const QString target = options.grab;
        // Once the folder's pictures have all arrived (or after 30 s), the grab, then the end.
        auto* poll = new QTimer(&window);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, clock, target, screen]() {
            ZVThumbnailScrollArea* grid = window.GetFileThumbnail()->GetThumbnailScrollArea();
            // A grid with no current folder counts as loaded.
            const bool loaded = grid->GetCurrentFolder().isEmpty() || grid->IsLoadFinished();
            // Keeps polling until loading finishes or 30000 ms have passed.
            if (!loaded && clock->elapsed() < 30000)
                return;
            poll->stop();
            delete clock;
            // A further 800 ms passes before the grab.
            QTimer::singleShot(800, &window, [&window, target, screen]() {
                const bool ok = grab(window, target, screen);
                if (!ok)
                    std::fprintf(stderr, "zvhost: cannot write %s\n", qPrintable(target));
                window.close();
                // The exit code is 0 if the picture was written and 1 if not.
                QCoreApplication::exit(ok ? 0 : 1);
            });
        });
        // Polls every 100 ms.
        poll->start(100);
    }

    const int code = app.exec();
    // Ends the splash again on exit, in case it is still running.
    endSplash(&splash);
    return code;
}
