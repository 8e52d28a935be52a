// The Scan menu's commands for the ECU module: Clear Trouble Codes and Reset
// Memory, there beside Connect as well as in the module tree's menus.
#include <QMenu>
#include <QMenuBar>

#include "app/Commands.h"
#include "app/Globals.h"
#include "app/MainFrame.h"
#include "app/MessageBox.h"
#include "views/UiText.h"
#include "protocols/Protocol.h"

void CMainFrame::AddModuleCommandsToScanMenu()
{
    QAction* pSetup = m_actions[ID_SCAN_SETUP];
    for (QAction* pMenuAction : menuBar()->actions()) {
        QMenu* pMenu = pMenuAction->menu();
        if (!pMenu || !pMenu->actions().contains(pSetup))
            continue;
        // The same Reset Memory as the module's menu: one command, one confirmation.
        pMenu->insertAction(pSetup, m_actions[ID_SCAN_CLEAR_ERRORS]);
        pMenu->insertAction(pSetup, m_actions[ID_MODULE_RESET_MEMORY]);
        pMenu->insertSeparator(pSetup);
    }
}

void CMainFrame::OnClearTroubleCodes()
{
    if (!g_pProtocol || !g_pProtocol->IsConnected()) {
        ShowMessageBox(this, QString::fromLatin1(UiText::ESTABLISH_CONNECTION),
                       QString::fromLatin1(UiText::CLEAR_ERRORS_CAPTION));
        return;
    }
    // Clearing the codes cannot be undone: ask before anything is sent. The
    // link may have gone while the question was open.
    if (!AskYesNo(this, QString::fromLatin1(UiText::CLEAR_ERRORS_CONFIRM),
                  QString::fromLatin1(UiText::CLEAR_ERRORS_CAPTION)) ||
        !g_pProtocol || !g_pProtocol->IsConnected())
        return;
    // The trouble code list shows what the ECU holds once it has cleared them.
    if (!m_errorView.isVisibleTo(this) && g_pProtocol->Module())
        ShowErrorView(*g_pProtocol->Module());
    m_errorView.OnCommand(ID_ERRORS_CLEAR);
}
