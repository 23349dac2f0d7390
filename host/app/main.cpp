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
bool splashWanted(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("no-splash")))
        return false;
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
    if (!splash || splash->state() == QProcess::NotRunning)
        return;
    splash->terminate();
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
    QPoint origin = window.mapToGlobal(QPoint(0, 0));
    if (screen) {
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            picture = primary->grabWindow(0);
            origin -= primary->geometry().topLeft();
        }
    }
    if (picture.isNull()) {
        picture = window.grab();
        origin = QPoint(0, 0);
    }
    if (picture.isNull() || !picture.save(path))
        return false;
    const auto place = [&window, origin](const char* name, const QWidget* widget) {
        if (!widget || !widget->isVisible())
            return;
        // Docks behind another dock's tab are kept outside the window.
        const QPoint inWindow = widget == &window ? QPoint(0, 0) : widget->mapTo(&window, QPoint(0, 0));
        if (!QRect(inWindow, widget->size()).intersects(window.rect()))
            return;
        const QPoint at = inWindow + origin;
        std::printf("zvhost: %s %d %d %d %d\n", name, at.x(), at.y(), widget->width(), widget->height());
    };
    place("window", &window);
    place("central", window.centralWidget());
    for (const char* name : {"dockFolder", "dockOpened", "dockMeasure", "dockImage", "dockDye", "dockData"})
        place(name, window.GetDock(QString::fromLatin1(name)));
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZV"));
    QApplication::setApplicationName(QStringLiteral("zvhost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The imaging workspace: opens a folder or images."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("no-splash"), QStringLiteral("Starts without the start-up picture.")},
        {QStringLiteral("grab"), QStringLiteral("Saves the screen to <file> once the folder is shown, then quits."),
         QStringLiteral("file")},
        {QStringLiteral("grab-window"), QStringLiteral("Saves the window to <file> once the folder is shown, then quits."),
         QStringLiteral("file")},
        {QStringLiteral("size"), QStringLiteral("Gives the window the size <width>x<height>."), QStringLiteral("size")},
        {QStringLiteral("merge"), QStringLiteral("Starts in the merge mode <mode>: stitching, edf or hdr."),
         QStringLiteral("mode")},
        {QStringLiteral("quit-when-shown"), QStringLiteral("Quits as soon as the window is shown.")},
    });
    parser.addPositionalArgument(QStringLiteral("paths"), QStringLiteral("A folder to browse, or images to open."),
                                 QStringLiteral("[folder | images...]"));
    parser.process(app);

    QProcess splash;
    if (splashWanted(parser)) {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("splashrun"));
        if (QFileInfo(program).isExecutable())
            splash.start(program, QStringList());
    }

    ZVHostWindow window;
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() == 2 && size.at(0).toInt() > 0 && size.at(1).toInt() > 0)
        window.resize(size.at(0).toInt(), size.at(1).toInt());

    const QString merge = parser.value(QStringLiteral("merge")).toLower();
    if (merge == QLatin1String("stitching"))
        window.SetMergeMode(16);
    else if (merge == QLatin1String("edf"))
        window.SetMergeMode(15);
    else if (merge == QLatin1String("hdr"))
        window.SetMergeMode(14);

    const QStringList paths = parser.positionalArguments();
    QStringList images;
    QString folder;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir() && folder.isEmpty())
            folder = info.absoluteFilePath();
        else if (info.isFile())
            images << info.absoluteFilePath();
        else
            std::fprintf(stderr, "zvhost: %s is neither a folder nor a file\n", qPrintable(path));
    }
    if (folder.isEmpty() && !images.isEmpty())
        folder = QFileInfo(images.first()).absolutePath();

    if (window.size() == QSize(size.value(0).toInt(), size.value(1).toInt()))
        window.show();
    else
        window.showMaximized();
    if (!folder.isEmpty())
        window.OpenFolder(folder);
    if (!images.isEmpty())
        window.OpenImages(images);

    // The splash goes once the window has been shown.
    QTimer::singleShot(0, &window, [&splash]() { endSplash(&splash); });

    if (parser.isSet(QStringLiteral("quit-when-shown"))) {
        QTimer::singleShot(0, &app, &QApplication::quit);
    } else if (parser.isSet(QStringLiteral("grab")) || parser.isSet(QStringLiteral("grab-window"))) {
        const bool screen = parser.isSet(QStringLiteral("grab"));
        const QString target = parser.value(screen ? QStringLiteral("grab") : QStringLiteral("grab-window"));
        // Once the folder's pictures have all arrived (or after 30 s), the grab, then the end.
        auto* poll = new QTimer(&window);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, clock, target, screen]() {
            ZVThumbnailScrollArea* grid = window.GetFileThumbnail()->GetThumbnailScrollArea();
            const bool loaded = grid->GetCurrentFolder().isEmpty() || grid->IsLoadFinished();
            if (!loaded && clock->elapsed() < 30000)
                return;
            poll->stop();
            delete clock;
            QTimer::singleShot(800, &window, [&window, target, screen]() {
                const bool ok = grab(window, target, screen);
                if (!ok)
                    std::fprintf(stderr, "zvhost: cannot write %s\n", qPrintable(target));
                window.close();
                QCoreApplication::exit(ok ? 0 : 1);
            });
        });
        poll->start(100);
    }

    const int code = app.exec();
    endSplash(&splash);
    return code;
}
