// The start-up baseline of the host: a Qt application and an empty main window that load the
// same plug-in files as zvhost with QPluginLoader, show the window and quit once it is shown.

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPluginLoader>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1440, 900);
    int loaded = 0;
    const QDir base(QCoreApplication::applicationDirPath());
    for (const char* kind : {"plugins/image/ui", "plugins/measure/graphics", "plugins/measure/ui"}) {
        const QDir folder(base.filePath(QString::fromLatin1(kind)));
        for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
            QPluginLoader loader(folder.filePath(file));
            if (loader.instance())
                ++loaded;
        }
    }
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    const int code = app.exec();
    std::printf("%d\n", loaded);
    return code;
}
