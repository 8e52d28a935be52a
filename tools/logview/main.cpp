// vorneth-logview [FILE...]: the log viewer as a program of its own, for
// looking at logs without the logger. One window per file; with no file (or
// none that could be read) an empty viewer whose File menu opens one.
#include <QApplication>

#include "views/LogViewerWindow.h"

int main(int argc, char** argv)
{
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
