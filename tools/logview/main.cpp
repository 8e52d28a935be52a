// vorneth-logview [FILE...]: the log viewer as a program of its own, for
// looking at logs without the logger. One window per file; with no file (or
// none that could be read) an empty viewer whose File menu opens one.
#include <QApplication>

#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "views/LogViewerWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorneth Log Viewer"));
    QApplication::setOrganizationName(QStringLiteral("Halvernik"));
    // The vehicles' memory maps, whose axes the map table offers; without
    // them it bins on channels only.
    DefinitionDatabase definitions;
    definitions.LoadFromResource(IDR_DEFINITIONS);
    int opened = 0;
    for (const QString& path : QApplication::arguments().mid(1))
        if (CLogViewerWindow* pWindow = CLogViewerWindow::OpenInNewWindow(path)) {
            pWindow->SetDefinitions(&definitions);
            ++opened;
        }
    if (opened == 0) {
        auto* pWindow = new CLogViewerWindow;
        pWindow->setAttribute(Qt::WA_DeleteOnClose);
        pWindow->SetDefinitions(&definitions);
        pWindow->show();
    }
    return QApplication::exec();
}
