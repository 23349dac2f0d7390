#include "ZVHostSample.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Writes the sample folder: zvsample <folder>. Files already there are kept.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zvsample <folder>\n");
        return 2;
    }
    QString error;
    if (!ZVHostSample::Write(args.at(1), &error)) {
        std::fprintf(stderr, "zvsample: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
