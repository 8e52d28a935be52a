// The frame's dashboard: View > Dashboard (a pane at the window's right),
// F11 for a full-screen window of it, "Show on Dashboard" in the live list's
// context menu (the gauges are stored per vehicle), "Limits..." beside it
// for the user's own limits, and what an alarm does: the status bar says it.
#include <QAction>

#include <algorithm>
#include <QDockWidget>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>

#include "app/Commands.h"
#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MainFrame.h"
#include "app/PaneSettings.h"
#include "auxinputs/AuxProtocol.h"
#include "live/LimitStore.h"
#include "live/Limits.h"
#include "live/VehicleSettingsKey.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "views/Dashboard.h"
#include "views/LimitsDlg.h"

namespace {

// How long the status bar keeps an alarm's text.
constexpr int ALARM_MESSAGE_MS = 15000;

// Gauges are stored under the Dashboard group, one list per vehicle key. A vehicle with nothing
// stored gets an empty list.
QStringList ReadGaugeNames(const VehicleDef& vehicle)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::DASHBOARD_GROUP));
    return settings.value(VehicleSettingsKey(vehicle)).toStringList();
}

// The whole list is replaced, and its order is the order of the gauges.
void WriteGaugeNames(const VehicleDef& vehicle, const QStringList& names)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::DASHBOARD_GROUP));
    settings.setValue(VehicleSettingsKey(vehicle), names);
}

}  // namespace

void CMainFrame::CreateDashboardCommands()
{
    // Both handlers below hang off the same AlarmRaised signal. The status bar keeps the text for
    // 15 seconds, and the voice sounds it.
    m_alarmMonitor.Follow(&m_logView);
    connect(&m_alarmMonitor, &CAlarmMonitor::AlarmRaised, this,
            [this](const QString& strText) { statusBar()->showMessage(strText, ALARM_MESSAGE_MS); });
    // The switches are loaded before the voice is connected, so the first alarm already follows
    // the stored choice.
    m_alarmVoice.Restore();
    connect(&m_alarmMonitor, &CAlarmMonitor::AlarmRaised, &m_alarmVoice, &CAlarmVoice::OnAlarmRaised);

    m_pDashboard = new CDashboard(true);
    m_pDashboard->setObjectName(QStringLiteral("dashboard"));
    m_pDashboard->Follow(&m_logView, &m_alarmMonitor);
    m_pDashboardDock = new QDockWidget(tr("Dashboard"), this);
    m_pDashboardDock->setObjectName(QStringLiteral("dashboardPane"));
    m_pDashboardDock->setWidget(m_pDashboard);
    m_pDashboardDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::RightDockWidgetArea, m_pDashboardDock);
    // Opens shown or hidden as the stored pane state says.
    m_pDashboardDock->setVisible(ReadDashboardPaneShown());

    QAction* pShow = m_pDashboardDock->toggleViewAction();
    pShow->setText(tr("&Dashboard"));
    pShow->setObjectName(QStringLiteral("viewDashboard"));
    pShow->setStatusTip(tr("Show or hide the dashboard: the chosen values as gauges, and the alarms"));
    // The user's choice (the menu or the pane's close button), kept for the
    // next run; not the hiding that closing the window does.
    connect(m_pDashboardDock, &QDockWidget::visibilityChanged, this, [this](bool bVisible) {
        if (isVisible() && !m_bDestroyed)
            WriteDashboardPaneShown(bVisible);
    });
    auto* pFull = new QAction(tr("&Full-Screen Dashboard"), this);
    pFull->setObjectName(QStringLiteral("viewFullScreenDashboard"));
    pFull->setShortcut(QKeySequence(Qt::Key_F11));
    pFull->setStatusTip(tr("Show the dashboard's gauges on the whole screen; F11 or Esc returns"));
    connect(pFull, &QAction::triggered, this, &CMainFrame::ToggleFullScreenDashboard);
    // Added to the frame itself, so F11 works without the menu being open.
    addAction(pFull);
    // The View menu is found as the one holding the Toolbar action. Both entries go at its end,
    // after a separator. If no menu holds that action, nothing is added, but F11 still works.
    for (QAction* pEntry : menuBar()->actions()) {
        if (pEntry->menu() && pEntry->menu()->actions().contains(m_actions[ID_VIEW_TOOLBAR])) {
            pEntry->menu()->addSeparator();
            pEntry->menu()->addAction(pShow);
            pEntry->menu()->addAction(pFull);
        }
    }

    m_logView.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_logView, &QWidget::customContextMenuRequested, this, &CMainFrame::OnListContextMenu);
}

void CMainFrame::LinkDashboard()
{
    // The monitor and both dashboards are rebuilt with the current vehicle and unit choice. They
    // must be relinked after any vehicle, unit or limit change.
    m_alarmMonitor.SetVehicle(g_pVehicle, g_LogSetupDlg.m_bImperialUnits);
    m_pDashboard->SetAuxInput(g_pAuxProtocol);
    std::vector<const ParameterDef*> params;
    // Without a vehicle the dashboards get an empty gauge list.
    if (g_pVehicle) {
        const QStringList names = ReadGaugeNames(*g_pVehicle);
        for (const QString& name : names) {
            // A stored name that matches no current parameter is left out of the gauges but stays
            // in settings.
            if (const ParameterDef* pParam = FindDashboardCandidate(name))
                params.push_back(pParam);
        }
    }
    m_pDashboard->SetGauges(params, g_LogSetupDlg.m_bImperialUnits);
    // An open full-screen window is given the same gauges as the docked one.
    if (m_pFullDashboard) {
        m_pFullDashboard->SetAuxInput(g_pAuxProtocol);
        m_pFullDashboard->SetGauges(params, g_LogSetupDlg.m_bImperialUnits);
    }
}

// Searches the first module's parameters before the auxiliary channels. A name found in both
// resolves to the ECU parameter, and modules after the first are never searched.
const ParameterDef* CMainFrame::FindDashboardCandidate(const QString& strName) const
{
    const std::u16string name = strName.toStdU16String();
    if (g_pVehicle && !g_pVehicle->modules.empty()) {
        for (const ParameterDef& param : g_pVehicle->modules.front().parameters) {
            if (param.name == name)
                return &param;
        }
    }
    for (int i = 0; g_pAuxProtocol && i < g_pAuxProtocol->GetChannelCount(); ++i) {
        if (g_pAuxProtocol->GetChannel(i).name == name)
            return &g_pAuxProtocol->GetChannel(i);
    }
    return nullptr;
}

// Nothing happens without a vehicle or a parameter.
void CMainFrame::SetShownOnDashboard(ParameterDef* pParam, bool bShown)
{
    if (!g_pVehicle || !pParam)
        return;
    QStringList names = ReadGaugeNames(*g_pVehicle);
    const QString name = QString::fromStdU16String(pParam->name);
    // Removing first, then appending, keeps each name at most once and moves a re-shown gauge to
    // the end. For example, ["RPM","Boost"] with RPM shown gives ["Boost","RPM"].
    names.removeAll(name);
    if (bShown)
        names.push_back(name);
    WriteGaugeNames(*g_pVehicle, names);
    // A gauge needs the value polled: showing it ticks its row.
    for (int nRow = 0; bShown && nRow < m_logView.rowCount(); ++nRow) {
        if (m_logView.GetRowParameter(nRow) == pParam && m_logView.item(nRow, 0))
            m_logView.item(nRow, 0)->setCheckState(Qt::Checked);
    }
    // Rereads the stored list, so the dashboards match what was just written.
    LinkDashboard();
    // The pane opens so the new gauge is seen.
    if (bShown)
        m_pDashboardDock->show();
}

void CMainFrame::ReleaseDashboard()
{
    // The definitions go before the views do: nothing may hand the gauges
    // or the monitor a parameter from now on.
    delete m_pFullDashboard;
    // Removes every connection from the log view to the monitor and the docked dashboard, so no
    // further rows reach them.
    disconnect(&m_logView, nullptr, &m_alarmMonitor, nullptr);
    disconnect(&m_logView, nullptr, m_pDashboard, nullptr);
}

void CMainFrame::OnListContextMenu(const QPoint& pos)
{
    // rowAt() returns -1 below the last row, so no menu appears there.
    const int nRow = m_logView.rowAt(pos.y());
    ParameterDef* pParam = nRow >= 0 ? m_logView.GetRowParameter(nRow) : nullptr;
    if (!pParam)
        return;
    // The tick reflects the gauges the dashboard has now, not the stored names.
    const auto& shown = m_pDashboard->GetGaugeParams();
    const bool bShown = std::find(shown.begin(), shown.end(), pParam) != shown.end();
    QMenu menu(this);
    QAction* pShow = menu.addAction(tr("Show on &Dashboard"));
    pShow->setObjectName(QStringLiteral("showOnDashboard"));
    pShow->setCheckable(true);
    pShow->setChecked(bShown);
    // The menu runs modally inside exec(), so pParam is used while the list row still holds it.
    // Each pick of the checkable entry flips it and stores the result.
    connect(pShow, &QAction::toggled, this, [this, pParam](bool bOn) { SetShownOnDashboard(pParam, bOn); });
    QAction* pLimits = menu.addAction(tr("&Limits..."));
    pLimits->setObjectName(QStringLiteral("editLimits"));
    connect(pLimits, &QAction::triggered, this, [this, pParam] { EditLimits(*pParam); });
    menu.exec(m_logView.viewport()->mapToGlobal(pos));
}

void CMainFrame::EditLimits(const ParameterDef& param)
{
    if (!g_pVehicle)
        return;
    // The dialog opens with the user's stored limits resolved against the parameter's own.
    const ValueLimits shown = ResolveLimits(param, ReadUserLimits(*g_pVehicle, param.name));
    CLimitsDlg dialog(param, shown, g_LogSetupDlg.m_bImperialUnits, this);
    dialog.SetAlarmOutputs(m_alarmVoice.IsSoundOn(), m_alarmVoice.IsSpeechOn());
    // Cancel leaves the limits and both voice switches untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The switches belong to the whole program, not to this parameter, but they are chosen in this
    // dialog.
    m_alarmVoice.SetSound(dialog.IsSoundChosen());
    m_alarmVoice.SetSpeech(dialog.IsSpeechChosen());
    WriteUserLimits(*g_pVehicle, param.name, dialog.GetLimits());
    // The alarms start afresh with the new limits.
    LinkDashboard();
}

// Only one full-screen window is made at a time. While it is up, F11 here closes it instead.
void CMainFrame::ToggleFullScreenDashboard()
{
    if (m_pFullDashboard) {
        m_pFullDashboard->close();
        return;
    }
    m_pFullDashboard = new CDashboard(false);
    m_pFullDashboard->setObjectName(QStringLiteral("fullScreenDashboard"));
    // Closing deletes the window, whichever way it is closed.
    m_pFullDashboard->setAttribute(Qt::WA_DeleteOnClose);
    m_pFullDashboard->setWindowTitle(tr("Vorneth Dashboard"));
    m_pFullDashboard->Follow(&m_logView, &m_alarmMonitor);
    m_pFullDashboard->SetAuxInput(g_pAuxProtocol);
    // Copies the docked dashboard's current gauges rather than rereading settings.
    m_pFullDashboard->SetGauges(m_pDashboard->GetGaugeParams(), g_LogSetupDlg.m_bImperialUnits);
    // F11 and Esc on the full-screen window itself close it.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F11), QKeySequence(Qt::Key_Escape)}) {
        auto* pClose = new QShortcut(key, m_pFullDashboard);
        connect(pClose, &QShortcut::activated, m_pFullDashboard, &QWidget::close);
    }
    // Without a window manager (a kiosk, a bare X server) full screen is
    // only a wish: the screen's size is set as well.
    if (QScreen* pScreen = screen())
        m_pFullDashboard->setGeometry(pScreen->geometry());
    m_pFullDashboard->showFullScreen();
}
