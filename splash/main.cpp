/*
 * Runs the start window alone in its own application until the event loop quits.
 */
#include "ZVStartWidget.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ZVStartWidget window(nullptr);
    window.show();
    return app.exec();
}
