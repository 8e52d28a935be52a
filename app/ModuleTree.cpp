// The module tree of the main frame and the switching of the bottom pane.
#include <QCursor>
#include <QMenu>

#include "app/Commands.h"
#include "app/Globals.h"
#include "app/MainFrame.h"
#include "app/MessageBox.h"
#include "views/UiText.h"
#include "definitions/Definitions.h"

namespace {

const ModuleDef* ModuleOfItem(const QTreeWidgetItem* pItem)
{
    return static_cast<const ModuleDef*>(pItem->data(0, Qt::UserRole).value<const void*>());
}

QTreeWidgetItem* AddChild(QTreeWidgetItem* pParent, const DefString& text, int nData)
{
    auto* pItem = new QTreeWidgetItem(pParent, {QString::fromStdU16String(text)});
    pItem->setData(0, Qt::UserRole, nData);
    return pItem;
}

}  // namespace

void CMainFrame::FillTree()
{
    m_tree.clear();
    if (!g_pVehicle)
        return;
    for (const ModuleDef& module : g_pVehicle->modules) {
        auto* pModule = new QTreeWidgetItem(&m_tree, {QString::fromStdU16String(module.name)});
        pModule->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<const void*>(&module)));
        pModule->setToolTip(0, QString::fromStdU16String(module.description) +
                                   QString::fromLatin1(UiText::MODULE_TOOLTIP_SUFFIX));
        if (!module.troubleCodes.empty())
            AddChild(pModule, u"Error Codes", TREE_KIND_ERRORS);
        for (std::size_t i = 0; i < module.groups.size(); ++i) {
            // The whole name, for a pane too narrow to show it.
            QTreeWidgetItem* pGroup =
                AddChild(pModule, module.groups[i].name, int(i << TREE_INDEX_SHIFT) | TREE_KIND_GROUP);
            pGroup->setToolTip(0, pGroup->text(0));
        }
        for (std::size_t i = 0; i < module.memoryMaps.size(); ++i) {
            const MemoryMapDef& map = module.memoryMaps[i];
            QTreeWidgetItem* pMap = AddChild(pModule, map.name, int(i << TREE_INDEX_SHIFT) | TREE_KIND_MAP);
            pMap->setToolTip(0, QString::fromStdU16String(map.name) + QLatin1Char('\n') +
                                    QString::fromStdU16String(map.description));
        }
    }
    m_tree.setCurrentItem(m_tree.topLevelItem(0));
}

void CMainFrame::OnTreeSelChanged(QTreeWidgetItem* pItem)
{
    QTreeWidgetItem* pParent = pItem ? pItem->parent() : nullptr;
    if (!pParent)
        return;
    const ModuleDef* pModule = ModuleOfItem(pParent);
    const int nData = pItem->data(0, Qt::UserRole).toInt();
    const int nIndex = nData >> TREE_INDEX_SHIFT;
    switch (nData & TREE_KIND_MASK) {
    case TREE_KIND_GROUP:
        // The view marks the group's parameters as logged; the database itself is not const.
        m_logView.SetGroup(const_cast<ParameterGroup*>(&pModule->groups[std::size_t(nIndex)]));
        m_loggingPane.SetTitle(QString::fromStdU16String(pModule->groups[std::size_t(nIndex)].name));
        // Longer names widen the list, unless the user has set its width.
        FitListBesideChart();
        break;
    case TREE_KIND_ERRORS:
        // Already on screen: reading the codes again is the Refresh command's job.
        if (!m_errorView.isVisibleTo(this))
            ShowErrorView(*pModule);
        break;
    case TREE_KIND_MAP:
        ShowMapView(*pModule, nIndex);
        break;
    default:
        break;
    }
}

void CMainFrame::ShowErrorView(const ModuleDef& module)
{
    m_errorPane.SetTitle(QString::fromStdU16String(module.name) + QString::fromLatin1(UiText::TITLE_SEPARATOR) +
                         QString::fromLatin1(UiText::ERROR_CODES));
    m_errorView.show();
    m_memMapView.hide();
    m_horizontal.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_NONE);
    m_errorPane.SetClient(&m_errorView);
    m_errorView.Refresh();
}

void CMainFrame::ShowMapView(const ModuleDef& module, int nMap)
{
    const MemoryMapDef& map = module.memoryMaps[std::size_t(nMap)];
    m_memMapView.SetMap(&map);
    m_errorPane.SetTitle(QString::fromStdU16String(module.name) + QString::fromLatin1(UiText::TITLE_SEPARATOR) +
                         QString::fromStdU16String(map.name));
    m_errorView.hide();
    m_memMapView.show();
    m_horizontal.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_NONE);
    m_errorPane.SetClient(&m_memMapView);
    GiveMapPaneRoom();
    m_memMapView.Refresh();
}

void CMainFrame::OnTreeContextMenu(const QPoint& pos)
{
    // The menu opens where the pointer is now, as for any right click.
    const QPoint screenPos = QCursor::pos();
    const QTreeWidgetItem* pItem = m_tree.itemAt(pos);
    if (pItem && !pItem->parent())
        m_pModuleMenu->popup(screenPos);
}

void CMainFrame::CreateContextMenus()
{
    m_pModuleMenu = new QMenu(QStringLiteral("Module"), this);
    m_pModuleMenu->addAction(GetAction(ID_MODULE_RESET_MEMORY));

    // The "Errors" and "MemMap" menus send their commands to their view.
    // The frame owns them as their parent.
    auto addViewMenu = [this](const char* title, std::initializer_list<int> ids, auto* pView) {
        auto* pMenu = new QMenu(QString::fromLatin1(title), this);
        for (int id : ids) {
            QAction* pAction = pMenu->addAction(QString::fromLatin1(FindCommandText(id)->menuText));
            connect(pAction, &QAction::triggered, pView, [this, pView, id] {
                // Clearing the codes cannot be undone: ask before anything is sent.
                if (id == ID_ERRORS_CLEAR && g_pProtocol &&
                    !AskYesNo(this, QString::fromLatin1(UiText::CLEAR_ERRORS_CONFIRM),
                              QString::fromLatin1(UiText::CLEAR_ERRORS_CAPTION)))
                    return;
                pView->OnCommand(id);
            });
        }
        connect(pView, &QWidget::customContextMenuRequested, pMenu, [pMenu] { pMenu->popup(QCursor::pos()); });
    };
    addViewMenu("Errors", {ID_ERRORS_REFRESH, ID_ERRORS_CLEAR}, &m_errorView);
    addViewMenu("MemMap", {ID_MEMMAP_REFRESH}, &m_memMapView);
}
