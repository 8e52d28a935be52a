// The frame keeps how the user left it: the window's place and size, the
// splitter positions, and the rows ticked for each vehicle.
#include <QGuiApplication>
#include <QScreen>

#include "app/Globals.h"
#include "app/MainFrame.h"
#include "app/WindowSettings.h"
#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"

namespace {

// Of a stored place, at least this much must lie on a screen; a window left
// on a monitor that is gone comes back at the default place.
constexpr int MIN_VISIBLE_PX = 50;

bool IsOnAScreen(const QRect& rc)
{
    for (const QScreen* pScreen : QGuiApplication::screens()) {
        const QRect common = pScreen->availableGeometry().intersected(rc);
        if (common.width() >= MIN_VISIBLE_PX && common.height() >= MIN_VISIBLE_PX)
            return true;
    }
    return false;
}

}  // namespace

void CMainFrame::RestoreWindowState()
{
    const std::optional<WindowState> state = ReadWindowState();
    if (!state)
        return;
    if (IsOnAScreen(state->rcNormal))
        setGeometry(state->rcNormal);
    else
        resize(state->rcNormal.size());
    if (state->bMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (state->nModulesPct > 0)
        m_vertical.SetSplitterPosPct(state->nModulesPct);
    if (state->nLoggingPct > 0)
        m_horizontal.SetSplitterPosPct(state->nLoggingPct);
    if (state->nChartPct > 0) {
        m_chartSplitter.SetSplitterPosPct(state->nChartPct);
        m_bListWidthChosen = true;
    }
}

void CMainFrame::StoreWindowState() const
{
    WindowState state;
    state.bMaximized = isMaximized();
    state.rcNormal = state.bMaximized ? normalGeometry() : geometry();
    state.nModulesPct = m_vertical.GetSplitterPosPct();
    state.nLoggingPct = m_horizontal.GetSplitterPosPct();
    state.nChartPct = m_chartSplitter.GetSplitterPosPct();
    WriteWindowState(state);
}

void CMainFrame::RestoreTickedRows()
{
    if (!g_pVehicle || g_pVehicle->modules.empty())
        return;
    const std::optional<QStringList> names = ReadTickedNames(*g_pVehicle);
    if (!names)
        return;
    auto ticked = [&](const ParameterDef& param) { return names->contains(QString::fromStdU16String(param.name)); };
    // The marks live in the definitions, which are not const for the list either.
    for (const ParameterDef& param : g_pVehicle->modules.front().parameters)
        const_cast<ParameterDef&>(param).logged = ticked(param);
    for (int i = 0; g_pAuxProtocol && i < g_pAuxProtocol->GetChannelCount(); ++i)
        g_pAuxProtocol->GetChannel(i).logged = ticked(g_pAuxProtocol->GetChannel(i));
}

void CMainFrame::StoreTickedRows() const
{
    // Marks set while the objects are rebuilt or torn down are not the user's.
    if (m_bRebuilding || m_bDestroyed || !g_pVehicle || g_pVehicle->modules.empty())
        return;
    QStringList names;
    for (const ParameterDef& param : g_pVehicle->modules.front().parameters) {
        if (param.logged)
            names.append(QString::fromStdU16String(param.name));
    }
    for (int i = 0; g_pAuxProtocol && i < g_pAuxProtocol->GetChannelCount(); ++i) {
        if (g_pAuxProtocol->GetChannel(i).logged)
            names.append(QString::fromStdU16String(g_pAuxProtocol->GetChannel(i).name));
    }
    WriteTickedNames(*g_pVehicle, names);
}
