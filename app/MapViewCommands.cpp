// The frame's commands for the memory map view: the "Map" menu (Refresh,
// Export...), View > "Map Colours" kept between runs, and the live data list
// whose values place the engine's cell on the map.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "app/Commands.h"
#include "app/MainFrame.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace {

// Whether the map's cells are heat-coloured: 1 on, 0 off; on when nothing
// valid is stored. Beside the frame's other View choices.
QString MapColoursKey()
{
    return QStringLiteral("%1/%2").arg(QString::fromLatin1(SettingsKeys::VIEW_GROUP),
                                       QString::fromLatin1(SettingsKeys::MAP_COLOURS));
}

bool ReadMapColours()
{
    bool bOk = false;
    const int value = QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).value(MapColoursKey()).toInt(&bOk);
    return !bOk || value != 0;
}

void WriteMapColours(bool bOn)
{
    // A number, as the other stored choices are (REG_DWORD on Windows).
    QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).setValue(MapColoursKey(), bOn ? 1 : 0);
}

// The menu of the bar that holds action.
QMenu* MenuHolding(QMenuBar* pBar, const QAction* pAction)
{
    for (QAction* pEntry : pBar->actions())
        if (pEntry->menu() && pEntry->menu()->actions().contains(pAction))
            return pEntry->menu();
    return nullptr;
}

}  // namespace

void CMainFrame::CreateMapCommands()
{
    m_memMapView.FollowList(&m_logView);

    auto* pColours = new QAction(tr("Map &Colours"), this);
    pColours->setObjectName(QStringLiteral("viewMapColours"));
    pColours->setStatusTip(tr("Colour the memory map's cells by their values"));
    pColours->setCheckable(true);
    pColours->setChecked(ReadMapColours());
    m_memMapView.SetHeatColours(pColours->isChecked());
    connect(pColours, &QAction::toggled, this, [this](bool bOn) {
        m_memMapView.SetHeatColours(bOn);
        WriteMapColours(bOn);
    });
    if (QMenu* pView = MenuHolding(menuBar(), m_actions[ID_VIEW_TOOLBAR]))
        pView->addAction(pColours);

    auto* pMap = new QMenu(tr("&Map"), this);
    pMap->setObjectName(QStringLiteral("mapMenu"));
    QAction* pRefresh = pMap->addAction(tr("&Refresh"), this, [this] { m_memMapView.Refresh(); });
    pRefresh->setStatusTip(tr("Read the shown map again; cells that changed show the change"));
    QAction* pExport = pMap->addAction(tr("&Export..."), this, [this] { m_memMapView.Export(); });
    pExport->setObjectName(QStringLiteral("mapExport"));
    pExport->setStatusTip(tr("Save the shown map as a CSV file"));
    // Offered while a map is on screen.
    connect(pMap, &QMenu::aboutToShow, this, [this, pRefresh, pExport] {
        const bool bShown = m_memMapView.GetMap() && m_memMapView.isVisibleTo(this);
        pRefresh->setEnabled(bShown);
        pExport->setEnabled(bShown);
    });
    QMenu* pHelp = MenuHolding(menuBar(), m_actions[ID_APP_ABOUT]);
    menuBar()->insertMenu(pHelp ? pHelp->menuAction() : nullptr, pMap);
}
