#include "app/Run.h"

#include <QApplication>
#include <QString>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MainFrame.h"
#include "app/MessageBox.h"
#include "app/SkippedDefinitions.h"
#include "definitions/Definitions.h"
#include "definitions/UserDefinitions.h"
#include "platform/SettingsStore.h"

int Run()
{
    return Run(DefinitionFolders());
}

int Run(const std::vector<std::string>& definitionFolders)
{
    // Before anything reads the store: a file Qt cannot parse would read as
    // empty and be written back over as escaped garbage.
    const QString settingsProblem = SetAsideUnreadableSettings();
    if (!settingsProblem.isEmpty())
        ShowMessageBox(nullptr, settingsProblem, QString());

    g_pDatabase = new DefinitionDatabase;
    // A missing or damaged blob leaves the database empty; Log Setup then
    // shows only the vehicles of the user's definitions files, if any.
    LoadProgramDefinitions(*g_pDatabase, definitionFolders);
    // Before Log Setup, which may lack a vehicle for one of these reasons.
    ShowSkippedDefinitions(nullptr, g_pDatabase->sources);

    // Confirmed or cancelled, start-up goes on with whatever the dialog left.
    if (!g_LogSetupDlg.LoadSettings())
        g_LogSetupDlg.DoModal(QApplication::activeWindow());

    CMainFrame frame;
    if (!frame.Create())
        return 0;
    frame.show();
    return QApplication::exec();
}
