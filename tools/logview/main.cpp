// vorneth-logview [FILE...]: the log viewer as a program of its own, for
// looking at logs without the logger. One window per file; with no file (or
// none that could be read) an empty viewer whose File menu opens one.
#include <QApplication>

#include "views/CommandLineInfo.h"
#include "views/LogViewerWindow.h"

namespace {

const ProgramInfo PROGRAM{
    "vorneth-logview",
    "usage: vorneth-logview [--help] [--version] [FILE...]\n"
    "\n"
    "Shows recorded logs: the program's own and generic CSV files with one\n"
    "header row and a time column. Every channel has a strip on one time axis;\n"
    "a cursor, a marker with the figures between them, zoom and a scatter plot.\n"
    "One window per FILE; with none, an empty viewer whose File menu opens one.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n",
};

}  // namespace

int main(int argc, char** argv)
{
    if (const auto exitCode = AnswerInfoSwitch(argc, argv, PROGRAM))
        return *exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorneth Log Viewer"));
    QApplication::setOrganizationName(QStringLiteral("Halvernik"));
    int opened = 0;
    for (const QString& path : QApplication::arguments().mid(1))
        if (CLogViewerWindow::OpenInNewWindow(path))
            ++opened;
    if (opened == 0) {
        auto* pWindow = new CLogViewerWindow;
        pWindow->setAttribute(Qt::WA_DeleteOnClose);
        pWindow->show();
    }
    return QApplication::exec();
}
