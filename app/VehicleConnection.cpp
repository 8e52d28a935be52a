// The frame's link between the selection and the protocol objects: building
// them, what Log Setup's OK changes of them, Connect, Disconnect, Reset
// Memory, and the notifications they post.
#include <QLabel>

#include "app/Globals.h"
#include "app/LinkChoice.h"
#include "app/LogSetupDlg.h"
#include "app/MainFrame.h"
#include "app/MessageBox.h"
#include "views/UiText.h"
#include "auxinputs/ProtocolMTS.h"
#include "auxinputs/ProtocolZT2.h"
#include "definitions/Definitions.h"
#include "protocols/ProtocolSSM1.h"

void CMainFrame::SetupVehicle()
{
    const LinkChoice choice = LinkChoice::Of(g_LogSetupDlg);
    m_bRebuilding = true;
    SetLinkWanted(false);
    delete g_pProtocol;  // its destruction stops a running worker first
    g_pProtocol = nullptr;
    // The same auxiliary input stays, with its ticks and the chart's history
    // of its channels; it runs only with the vehicle link, which just went.
    if (g_pAuxProtocol && choice.SameAuxInput(m_builtChoice))
        g_pAuxProtocol->Disconnect();
    else
        ReplaceAuxInput();
    // The views let go of what went; the list's request went with the old queue.
    LinkViews();
    DropViewRequests();  // its queue went with it
    ClearModulePane();

    g_pVehicle = g_LogSetupDlg.m_pVehicle;
    const ModuleDef* pEcu = g_pVehicle && !g_pVehicle->modules.empty() ? &g_pVehicle->modules.front() : nullptr;
    if (g_LogSetupDlg.m_nProtocol == PROTOCOL_SSM_OBD1 && pEcu)
        g_pProtocol = new CProtocolSSM1(m_hWnd, g_LogSetupDlg.m_nComPort, g_pVehicle, pEcu);
    LinkViews();
    m_builtChoice = choice;
    RestoreTickedRows();

    // A vehicle without a module or a group shows an empty list rather than
    // reading past the end.
    // The view marks the group's parameters as logged; the database itself is not const.
    auto* pGroup = pEcu && !pEcu->groups.empty() ? const_cast<ParameterGroup*>(&pEcu->groups.front()) : nullptr;
    m_logView.SetGroup(pGroup);
    m_loggingPane.SetTitle(pGroup ? QString::fromStdU16String(pGroup->name) : QString::fromLatin1(UiText::LOGGING_PANE));
    FillTree();
    FitListBesideChart();
    UpdateEmptyHint();
    m_bRebuilding = false;
}

void CMainFrame::ReplaceAuxInput()
{
    // Ticks belong to the channels of an input: one of the same type on
    // another port offers the same channels, ticked as they were.
    std::vector<bool> ticked;
    if (g_pAuxProtocol && g_LogSetupDlg.m_nAuxProtocol == m_builtChoice.nAuxProtocol)
        for (int i = 0; i < g_pAuxProtocol->GetChannelCount(); ++i)
            ticked.push_back(g_pAuxProtocol->GetChannel(i).logged);
    delete g_pAuxProtocol;  // its destruction stops a running worker first
    g_pAuxProtocol = nullptr;
    if (g_LogSetupDlg.m_nAuxProtocol == AUX_ZT2)
        g_pAuxProtocol = new CProtocolZT2(m_logView.GetHwnd(), g_LogSetupDlg.m_nAuxPort, ZT2_RPM_DIVISOR, g_pDatabase);
    else if (g_LogSetupDlg.m_nAuxProtocol == AUX_MTS)
        g_pAuxProtocol = new CProtocolMTS(m_logView.GetHwnd(), g_LogSetupDlg.m_nAuxPort);
    for (int i = 0; g_pAuxProtocol && i < g_pAuxProtocol->GetChannelCount() && i < int(ticked.size()); ++i)
        g_pAuxProtocol->GetChannel(i).logged = ticked[std::size_t(i)];
    m_builtChoice.nAuxProtocol = g_LogSetupDlg.m_nAuxProtocol;
    m_builtChoice.nAuxPort = g_LogSetupDlg.m_nAuxPort;
}

void CMainFrame::ApplyLogSetup()
{
    const LinkChoice choice = LinkChoice::Of(g_LogSetupDlg);
    if (!choice.SameVehicleLink(m_builtChoice)) {
        // Another port or vehicle needs another link: the running one ends.
        const bool bWasRunning = g_pProtocol && g_pProtocol->IsRunning();
        const bool bReconnect = bWasRunning && AskYesNo(this, QString::fromLatin1(UiText::RECONNECT_NEW_SETTINGS),
                                                        QString::fromLatin1(UiText::LOG_SETUP_CAPTION));
        SetupVehicle();
        if (bReconnect)
            OnConnect();
        return;
    }
    // The vehicle link stays as it is, connected or not, with its ticks and
    // the chart's history.
    const bool bAuxChanged = !choice.SameAuxInput(m_builtChoice);
    if (!bAuxChanged && choice.bImperialUnits == m_builtChoice.bImperialUnits)
        return;
    if (bAuxChanged) {
        ReplaceAuxInput();
        SetAuxFailure(QString());
    }
    m_builtChoice.bImperialUnits = choice.bImperialUnits;
    LinkViews();
    // The rows show the new channels and units.
    m_logView.SetGroup(m_logView.GetGroup());
    if (m_memMapView.isVisibleTo(this))
        m_memMapView.Refresh();
    // The auxiliary input runs whenever the vehicle link does.
    if (bAuxChanged && g_pProtocol && g_pProtocol->IsRunning())
        ConnectAuxInput();
}

void CMainFrame::DropViewRequests()
{
    m_logView.OnRequestsDropped();
    m_errorView.OnRequestsDropped();
    m_memMapView.OnRequestsDropped();
}

void CMainFrame::ClearModulePane()
{
    // The old vehicle's map addresses mean something else, or nothing, to the
    // next ECU: neither its map nor its trouble codes may stay to be read or
    // written again.
    m_memMapView.SetMap(nullptr);
    m_errorView.clear();
    m_errorView.m_bWaiting = false;
    m_errorView.hide();
    m_memMapView.hide();
    m_horizontal.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_TOP);
}

void CMainFrame::LinkViews()
{
    const ViewLinks links{g_pProtocol, g_pAuxProtocol, g_LogSetupDlg.m_bImperialUnits};
    m_logView.SetLinks(links);
    m_errorView.SetLinks(links);
    m_memMapView.SetLinks(links);
    LinkDashboard();
}

void CMainFrame::OnConnect()
{
    // No vehicle yet: Log Setup picks the port and the vehicle first.
    if (!g_pProtocol && !g_LogSetupDlg.m_pVehicle && !ChooseVehicleFirst())
        return;
    if (!g_pProtocol)
        return;
    g_pProtocol->Disconnect();
    // Connect empties the request queue, whether or not the port opens.
    const bool bConnected = g_pProtocol->Connect();
    DropViewRequests();
    SetLinkWanted(false);
    SetAuxFailure(QString());
    if (!bConnected) {
        // The notice names the cause: missing, denied, busy, not a serial device.
        QString text = QString::fromLatin1(UiText::CONNECT_FAILED);
        if (!g_pProtocol->GetConnectFailure().empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(g_pProtocol->GetConnectFailure());
        ShowMessageBox(this, text, QString());
        return;
    }
    ConnectAuxInput();
}

void CMainFrame::ConnectAuxInput()
{
    // The auxiliary input's failure goes to the status bar: the vehicle link
    // runs all the same, and its rows would otherwise only show zeros.
    const bool bAuxStarted = g_pAuxProtocol && g_pAuxProtocol->Connect();
    if (g_pAuxProtocol && !bAuxStarted)
        SetAuxFailure(QString::fromLatin1(UiText::AUX_NOT_STARTED) +
                      QString::fromStdString(g_pAuxProtocol->GetConnectFailure()));
    SetLinkWanted(true, bAuxStarted);
}

void CMainFrame::OnDisconnect()
{
    if (!g_pProtocol)
        return;
    g_pProtocol->Disconnect();
    if (g_pAuxProtocol)
        g_pAuxProtocol->Disconnect();
    SetLinkWanted(false);
    SetAuxFailure(QString());
    // Nothing shown stays as if it were live.
    m_logView.OnMessage(WM_PROTOCOL_CONNECTED, 0, 0);
}

void CMainFrame::OnResetMemory()
{
    if (g_pProtocol && g_pProtocol->IsConnected()) {
        if (AskYesNo(this, QString::fromLatin1(UiText::RESET_MEMORY_CONFIRM),
                     QString::fromLatin1(UiText::RESET_MEMORY_CAPTION)) &&
            g_pProtocol && g_pProtocol->IsConnected())
            g_pProtocol->ResetMemory(m_hWnd);
    } else
        ShowMessageBox(this, QString::fromLatin1(UiText::ESTABLISH_CONNECTION),
                       QString::fromLatin1(UiText::RESET_MEMORY_CAPTION));
}

void CMainFrame::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROTOCOL_CONNECTED:
        OnLinkChanged(wParam != 0);
        if (m_logView.isVisibleTo(this))
            m_logView.OnMessage(message, wParam, lParam);
        if (m_horizontal.GetSinglePaneMode() == CSplitterWindow::SPLIT_PANE_NONE) {
            if (m_errorView.isVisibleTo(this))
                m_errorView.OnMessage(message, wParam, lParam);
            else if (m_memMapView.isVisibleTo(this))
                m_memMapView.OnMessage(message, wParam, lParam);
        }
        break;
    case WM_PROTOCOL_MEMORY_RESET:
        // The text is a constant of the protocol: shown, never freed.
        ShowMessageBox(this, lParam ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)) : QString(),
                       QString::fromLatin1(UiText::MEMORY_RESET_CAPTION));
        break;
    default:
        break;
    }
}
