#include "app/Run.h"

#include <QApplication>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MainFrame.h"
#include "definitions/Definitions.h"

namespace {
// The embedded vehicle definitions.
constexpr int DEFINITIONS_RESOURCE_ID = 206;
}  // namespace

int Run()
{
    g_pDatabase = new DefinitionDatabase;
    // A missing or damaged blob leaves the database empty; Log Setup then shows no vehicles.
    g_pDatabase->LoadFromResource(DEFINITIONS_RESOURCE_ID);

    // Confirmed or cancelled, start-up goes on with whatever the dialog left.
    if (!g_LogSetupDlg.LoadSettings())
        g_LogSetupDlg.DoModal(QApplication::activeWindow());

    CMainFrame frame;
    if (!frame.Create())
        return 0;
    frame.show();
    return QApplication::exec();
}
