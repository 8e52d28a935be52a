// The program's one top-level window: menus, toolbar, status bar, the module
// tree on the left, the live data view at the top right and the trouble code
// or memory map view at the bottom right. It receives the notifications that
// the protocol objects post to it and keeps the status bar current whenever
// the event loop runs out of work.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/AlarmVoice.h"
#include "app/LinkChoice.h"
#include "app/SplitterWindow.h"
#include "platform/Window.h"
#include "views/AlarmMonitor.h"
#include "views/Dashboard.h"
#include "views/ErrorView.h"
#include "views/LiveChart.h"
#include "views/LogView.h"
#include "views/MemMapView.h"
#include "views/PaneContainer.h"

class CComputedChannelLibrary;
class QAction;
class QDockWidget;
class QLabel;
class QSettings;
class QMenu;
class QToolBar;
struct ModuleDef;

class CMainFrame : public QMainWindow, public IMessageReceiver {
    Q_OBJECT
public:
    // Tree item data: index * 65536 + kind; the kinds are the record types.
    enum : int {
        TREE_KIND_GROUP = 8,
        TREE_KIND_ERRORS = 9,
        TREE_KIND_MAP = 10,
        TREE_KIND_MASK = 0xFFFF,
        TREE_INDEX_SHIFT = 16,
    };

    CMainFrame();
    ~CMainFrame() override;

    // Builds the child windows and, when a vehicle is selected, its protocol
    // objects. False when the window could not be made.
    bool Create();
    HWND GetHwnd() const { return m_hWnd; }

    // Rebuilds the protocol objects and the tree for the current selection.
    void SetupVehicle();
    // Runs a menu, toolbar, accelerator or context menu command by its number.
    void OnCommand(int nId);
    // Posted protocol notifications.
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    // Brings the status bar up to date; runs whenever the event loop is about
    // to wait, and only touches texts that changed.
    void OnIdle();

    QAction* GetAction(int nId) const;
    CDashboard* GetDashboard() const { return m_pDashboard; }
    CDashboard* GetFullScreenDashboard() const { return m_pFullDashboard; }
    CAlarmMonitor& GetAlarmMonitor() { return m_alarmMonitor; }
    // Chooses a gauge as "Show on Dashboard" does.
    void ShowOnDashboard(ParameterDef* pParam, bool bShown) { SetShownOnDashboard(pParam, bShown); }
    void ShowFullScreenDashboard() { if (!m_pFullDashboard) ToggleFullScreenDashboard(); }
    // The status bar's panes: 0 messages, 1 recording, 2 rate, 3 vehicle
    // link, 4 the wideband input (shown while one is chosen).
    enum : int { STATUS_PANE_COUNT = 5 };
    QString GetStatusText(int nPane) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePanes();
    void CreateContextMenus();
    // The memory map's menu and view choices, and its live data (MapViewCommands.cpp).
    void CreateMapCommands();
    // The dashboard pane, its full-screen window, the list's "Show on
    // Dashboard" and the alarms' status text (DashboardCommands.cpp).
    void CreateDashboardCommands();
    void LinkDashboard();
    void ReleaseDashboard();
    const ParameterDef* FindDashboardCandidate(const QString& strName) const;
    void SetShownOnDashboard(ParameterDef* pParam, bool bShown);
    void OnListContextMenu(const QPoint& pos);
    void EditLimits(const ParameterDef& param);
    void ToggleFullScreenDashboard();
    void OnDestroy();

    void OnViewToolBar();
    void OnViewStatusBar();
    void OnViewModulePane();
    // The live chart beside the live data list; the user's choice is
    // stored for the next run.
    void ShowChartPane(bool bShow);
    void OnViewChartPane();
    void OnPaneClose(CPaneContainer* pPane);
    void OnLogNew();
    void OnLogRecord();
    void OnLogAppend();
    void OnLogStop();
    void OnSetup();
    void OnAbout();
    void OnConnect();
    void OnDisconnect();
    void OnResetMemory();
    // Log Setup's OK (VehicleConnection.cpp): rebuilds only what changed.
    // Another port or vehicle ends the link (and offers to reconnect);
    // another auxiliary input or unit system leaves it running.
    void ApplyLogSetup();
    // Builds the auxiliary input of the selection, ticked as the one it
    // replaces where that was of the same type.
    void ReplaceAuxInput();
    // Starts the auxiliary input; a failure shows in the status bar.
    void ConnectAuxInput();
    // The Scan menu's module commands beside Connect (ScanMenu.cpp).
    void AddModuleCommandsToScanMenu();
    void OnClearTroubleCodes();
    // The live list beside the chart gets the width of its columns first
    // (FrameSize.cpp); a first window with the chart open is wide enough
    // for both.
    void FitListBesideChart();
    void OpenWideEnoughForChart();
    // The map pane opens tall enough for a handful of the map's rows while
    // the live list above keeps a few of its own (FrameSize.cpp).
    void GiveMapPaneRoom();
    void SetTitleFromLog();
    // Empties and closes the bottom pane (trouble codes or memory map).
    void ClearModulePane();
    // The vehicle protocol's queue is gone: no view waits for its replies.
    void DropViewRequests();
    // Shows why the auxiliary input did not start in the first status pane;
    // empty gives the pane back.
    void SetAuxFailure(const QString& strText);

    // Status panes beyond the recorder's (FrameStatus.cpp): the rate, "-"
    // while it is not known; the wideband input's state; and the vehicle
    // link's notice in the first pane when the ECU does not answer.
    QString RateText() const;
    QString WidebandText() const;
    // Pane 3: what the vehicle link does, "Disconnected" only while the user
    // does not want it.
    QString LinkStateText() const;
    void UpdateFirstPane();
    // After Connect, and whenever the link goes down while it is wanted: if
    // it is not up within NO_ANSWER_MS, the first pane says so.
    void WatchForAnswer();
    void OnNoAnswer();
    // The vehicle protocol's link came up or went down.
    void OnLinkChanged(bool bUp);
    // Connect succeeded, until Disconnect or a rebuild.
    void SetLinkWanted(bool bWanted, bool bAuxStarted = false);
    // Exit while recording asks first, and the file ends with a whole row
    // before the window goes. False when the close must wait or was declined.
    bool ReadyToClose();

    // How the user left the window and the ticked rows (FrameSettings.cpp).
    void RestoreWindowState();
    void StoreWindowState() const;
    // Sets the marks of the vehicle's parameters and the input's channels
    // from the store, before the list shows them.
    void RestoreTickedRows();
    void StoreTickedRows() const;
    // Hands the views the current protocol objects and unit choice.
    void LinkViews();

    // A first start that leads (FirstStart.cpp): while no vehicle is chosen
    // the empty list says where to choose one, and Connect opens Log Setup;
    // the map pane shown at the last close opens again.
    void UpdateEmptyHint();
    // Log Setup for a Connect without a vehicle; true when it built a protocol.
    bool ChooseVehicleFirst();
    void StoreMapPane() const;
    void RestoreMapPane();

    // Module tree (ModuleTree.cpp).
    void FillTree();
    void OnTreeSelChanged(QTreeWidgetItem* pItem);
    void OnTreeContextMenu(const QPoint& pos);
    void ShowErrorView(const ModuleDef& module);
    void ShowMapView(const ModuleDef& module, int nMap);
    // The user's computed channels for the log viewers, read on first use.
    CComputedChannelLibrary& ComputedChannels();

    HWND m_hWnd{};
    bool m_bDestroyed = false;

    CSplitterWindow m_vertical{Qt::Horizontal};
    CPaneContainer m_modulesPane;
    QTreeWidget m_tree;
    CSplitterWindow m_horizontal{Qt::Vertical};
    // Members that are children of others come after them, so that each is
    // destroyed (and leaves its parent) before the parent goes.
    CSplitterWindow m_chartSplitter{Qt::Horizontal};
    CPaneContainer m_loggingPane;
    CLogView m_logView;
    CPaneContainer m_chartPane;
    CLiveChart m_liveChart;
    CPaneContainer m_errorPane;
    CErrorView m_errorView;
    CMemMapView m_memMapView;

    CAlarmMonitor m_alarmMonitor;
    CAlarmVoice m_alarmVoice;
    QDockWidget* m_pDashboardDock = nullptr;
    CDashboard* m_pDashboard = nullptr;  // in the dock
    QPointer<CDashboard> m_pFullDashboard;

    QMenu* m_pModuleMenu = nullptr;
    QLabel* m_pEmptyHint = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pStatusPanes[STATUS_PANE_COUNT] = {};
    QTimer m_noAnswerTimer;
    bool m_bLinkWanted = false;
    bool m_bAuxStarted = false;
    QString m_strAuxFailure;
    QString m_strLinkNotice;
    // The marks are being rebuilt with the protocol objects: not the user's change.
    bool m_bRebuilding = false;
    // The list's width beside the chart came from the user (restored from the
    // last session or dragged): it is kept instead of fitted to the columns.
    bool m_bListWidthChosen = false;
    // Exit was confirmed; the window closes once the log file is.
    bool m_bCloseWhenLogClosed = false;
    QMap<int, QAction*> m_actions;
    bool m_bToolBarVisible = true;
    // The selection the protocol objects were built from.
    LinkChoice m_builtChoice;
    std::unique_ptr<QSettings> m_pComputedSettings;
    std::unique_ptr<CComputedChannelLibrary> m_pComputedChannels;
};
