// vorneth-logview [FILE...]: the log viewer as a program of its own, for
// looking at logs without the logger. One window per file; with no file (or
// none that could be read) an empty viewer whose File menu opens one.
#include <QApplication>
#include <QSettings>

#include "definitions/Definitions.h"
#include "definitions/UserDefinitions.h"
#include "platform/SettingsStore.h"
#include "views/CommandLineInfo.h"
#include "views/ComputedChannelLibrary.h"
#include "views/LogViewerWindow.h"

namespace {

const ProgramInfo PROGRAM{
    "vorneth-logview",
    "usage: vorneth-logview [--help] [--version] [FILE...]\n"
    "\n"
    "Shows recorded logs: the program's own and the CSV logs of other loggers.\n"
    "Every channel has a strip on one time axis; a cursor, a marker with the\n"
    "figures between them, zoom, a scatter plot and a map table.\n"
    "One window per FILE; with none, an empty viewer whose File menu opens one.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n",
};

void OpenEmptyViewer(const DefinitionDatabase& definitions, CComputedChannelLibrary& library)
{
    auto* pWindow = new CLogViewerWindow;
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    pWindow->SetDefinitions(&definitions);
    pWindow->SetLibrary(&library);
    pWindow->show();
}

}  // namespace

int main(int argc, char** argv)
{
    if (const auto exitCode = AnswerInfoSwitch(argc, argv, PROGRAM))
        return *exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorneth Log Viewer"));
    QApplication::setOrganizationName(QStringLiteral("Halvernik"));
    // The vehicles' memory maps, whose axes the map table offers, with the
    // user's own vehicles; without them it bins on channels only.
    DefinitionDatabase definitions;
    LoadProgramDefinitions(definitions);
    // The user's computed channels, shared with the logger's viewer windows.
    QSettings settings(QString::fromLatin1(SETTINGS_ORGANIZATION), QString::fromLatin1(SETTINGS_APPLICATION));
    CComputedChannelLibrary library(&settings);
    const QStringList paths = QApplication::arguments().mid(1);
    if (paths.isEmpty())
        OpenEmptyViewer(definitions, library);
    // The files are read on worker threads; when none of them could be shown,
    // an empty viewer stays.
    int pending = static_cast<int>(paths.size());
    int shown = 0;
    for (const QString& path : paths) {
        CLogViewerWindow* pWindow = CLogViewerWindow::OpenInNewWindow(path);
        pWindow->SetDefinitions(&definitions);
        pWindow->SetLibrary(&library);
        QObject::connect(pWindow, &CLogViewerWindow::OpenFinished, &app, [&](const QString& error) {
            shown += error.isEmpty() ? 1 : 0;
            if (--pending == 0 && shown == 0)
                OpenEmptyViewer(definitions, library);
        });
    }
    return QApplication::exec();
}
