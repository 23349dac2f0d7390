/*
 * Command-line entry that takes exactly one folder argument and passes it to ZVHostSample::Write.
 * A lone -h or --help prints the usage. The exit code is 0 for success or help, 2 for a usage
 * error and 1 for a failed write, with the reason printed on stderr.
 */
#include "ZVHostSample.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace
{
const char* const c_usage = "usage: zvsample <folder>\n"
                            "Writes the sample images into <folder> (made when missing); files already there are kept.\n";
} // namespace

// Writes the sample folder: zvsample <folder>. Files already there are kept.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        std::fputs(c_usage, stdout);
        return 0;
    }
    // "--" ends the options: a folder whose name starts with a dash follows it.
    const bool separated = !args.isEmpty() && args.first() == QLatin1String("--");
    if (separated)
        args.removeFirst();
    // Rejected cases are no folder, more than one argument, an empty name, or a leading dash
    // without "--" before it. For example, "zvsample -x" prints the unknown-option line, then the
    // usage, and exits with 2.
    if (args.size() != 1 || args.first().isEmpty() || (!separated && args.first().startsWith(QLatin1Char('-')))) {
        if (!separated && !args.isEmpty() && args.first().startsWith(QLatin1Char('-')))
            std::fprintf(stderr, "zvsample: unknown option '%s'\n", qPrintable(args.first()));
        std::fputs(c_usage, stderr);
        return 2;
    }
    QString error;
    if (!ZVHostSample::Write(args.first(), &error)) {
        std::fprintf(stderr, "zvsample: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
