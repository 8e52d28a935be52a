// What leads a user through a first start: the empty live data list says
// where the port and vehicle are chosen, Connect without a vehicle opens Log
// Setup, and the map pane shown when the window was closed opens again.
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MainFrame.h"
#include "definitions/Definitions.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "views/UiText.h"

namespace {

QString MapPaneKey()
{
    return QStringLiteral("%1/%2").arg(QLatin1String(SettingsKeys::VIEW_GROUP),
                                       QLatin1String(SettingsKeys::MAP_PANE));
}

}  // namespace

void CMainFrame::UpdateEmptyHint()
{
    if (!m_pEmptyHint) {
        m_pEmptyHint = new QLabel(QString::fromLatin1(UiText::CHOOSE_SETUP_HINT));
        m_pEmptyHint->setObjectName(QStringLiteral("emptyHint"));
        m_pEmptyHint->setAlignment(Qt::AlignCenter);
        m_pEmptyHint->setWordWrap(true);
        m_pEmptyHint->setForegroundRole(QPalette::PlaceholderText);
        // Clicks reach the list under it.
        m_pEmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* pLayout = new QVBoxLayout(m_logView.viewport());
        pLayout->addWidget(m_pEmptyHint);
    }
    m_pEmptyHint->setVisible(!g_pVehicle);
}

bool CMainFrame::ChooseVehicleFirst()
{
    if (g_LogSetupDlg.DoModal(this) != IDOK)
        return false;
    ApplyLogSetup();
    return g_pProtocol != nullptr;
}

void CMainFrame::StoreMapPane() const
{
    QStringList shown;
    const MemoryMapDef* pMap = m_memMapView.GetMap();
    if (pMap && g_pVehicle && m_memMapView.isVisibleTo(this) &&
        m_horizontal.GetSinglePaneMode() == CSplitterWindow::SPLIT_PANE_NONE)
        for (const ModuleDef& module : g_pVehicle->modules)
            for (const MemoryMapDef& map : module.memoryMaps)
                if (&map == pMap)
                    shown = {QString::fromStdU16String(module.name), QString::fromStdU16String(map.name)};
    QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).setValue(MapPaneKey(), shown);
}

void CMainFrame::RestoreMapPane()
{
    const QStringList shown = QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).value(MapPaneKey()).toStringList();
    if (shown.size() != 2)
        return;
    // Through the tree, as a click on the map's item opens it.
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* pModule = m_tree.topLevelItem(i);
        if (pModule->text(0) != shown.front())
            continue;
        for (int j = 0; j < pModule->childCount(); ++j) {
            QTreeWidgetItem* pItem = pModule->child(j);
            if ((pItem->data(0, Qt::UserRole).toInt() & TREE_KIND_MASK) == TREE_KIND_MAP && pItem->text(0) == shown.back()) {
                m_tree.setCurrentItem(pItem);
                return;
            }
        }
    }
}
