#include "app/MainFrame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MessageBox.h"
#include "app/PaneSettings.h"
#include "app/ToolBarIcons.h"
#include "app/VehicleDefinitionsDlg.h"
#include "platform/SettingsStore.h"
#include "views/ComputedChannelLibrary.h"
#include "views/LogViewerWindow.h"
#include "views/UiText.h"
#include "definitions/Definitions.h"
#include "auxinputs/AuxProtocol.h"
#include "protocols/Protocol.h"

namespace {

// The exit code of a normal close; 0 is kept for a frame that was never made.
constexpr int EXIT_CODE_CLOSED = 1;
// Room a status pane leaves around its widest text.
constexpr int STATUS_PANE_PADDING_PX = 6;
// Toolbar images are drawn at the classic 16 by 15 pixels.
constexpr QSize TOOLBAR_IMAGE_SIZE(16, 15);
// Start-up share of the module tree and of the live data view.
constexpr int MODULES_PANE_PCT = 25;
constexpr int LOGGING_PANE_PCT = 75;
// The live data list's share beside the chart.
constexpr int LIST_BESIDE_CHART_PCT = 40;
// A first size that shows a parameter group without scrolling.
constexpr QSize DEFAULT_FRAME_SIZE(820, 600);
// The link start-up takes up to two and a half seconds when the ECU answers;
// a user is told within three that it does not.
constexpr int NO_ANSWER_MS = 2800;

QString Text(const char* text)
{
    return QString::fromLatin1(text);
}

}  // namespace

CMainFrame::CMainFrame()
    : m_modulesPane(Text(UiText::MODULES_PANE), true),
      m_loggingPane(Text(UiText::LOGGING_PANE), false),
      m_chartPane(Text(UiText::CHART_PANE), true),
      m_errorPane(Text(UiText::ERROR_CODES), true)
{
}

CMainFrame::~CMainFrame()
{
    OnDestroy();
    // The panes are members: take them out of the window tree before
    // QMainWindow would delete them as children.
    takeCentralWidget();
}

bool CMainFrame::Create()
{
    m_hWnd = RegisterWindow(this);
    if (!m_hWnd)
        return false;
    setWindowTitle(Text(UiText::APP_TITLE));
    setWindowIcon(MakeAppIcon());
    resize(DEFAULT_FRAME_SIZE);
    CreateActions();
    CreateMenus();
    AddModuleCommandsToScanMenu();
    CreateToolBar();
    CreateStatusBar();
    CreatePanes();
    CreateContextMenus();
    CreateMapCommands();
    CreateDashboardCommands();
    ShowChartPane(ReadChartPaneShown());
    RestoreWindowState();

    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_MODULE_PANE})
        m_actions[id]->setChecked(true);

    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::OnIdle);

    LinkViews();
    if (g_LogSetupDlg.m_pVehicle)
        SetupVehicle();
    UpdateEmptyHint();
    RestoreMapPane();
    OpenWideEnoughForChart();
    // The first paint already shows the panes' texts, not blanks until the loop idles.
    OnIdle();
    return true;
}

void CMainFrame::CreateActions()
{
    const int ids[] = {ID_LOG_NEW,         ID_LOG_RECORD,       ID_LOG_APPEND,      ID_LOG_STOP,
                       ID_LOG_OPEN,        ID_APP_EXIT,         ID_SCAN_CONNECT,    ID_SCAN_DISCONNECT,
                       ID_SCAN_SETUP,      ID_VIEW_TOOLBAR,     ID_VIEW_STATUS_BAR, ID_VIEW_MODULE_PANE,
                       ID_VIEW_CHART_PANE, ID_HELP_DEFINITIONS, ID_APP_ABOUT,       ID_MODULE_RESET_MEMORY,
                       ID_SCAN_CLEAR_ERRORS};
    for (int id : ids) {
        const CommandText* pText = FindCommandText(id);
        auto* pAction = new QAction(Text(pText->menuText), this);
        pAction->setStatusTip(Text(pText->prompt));
        if (*pText->tooltip)
            pAction->setToolTip(Text(pText->tooltip));
        pAction->setIcon(MakeCommandIcon(id));
        pAction->setIconVisibleInMenu(!pAction->icon().isNull());
        pAction->setData(id);
        connect(pAction, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = pAction;
    }
    // Connect stays pressed while the user wants the link, whatever the link does.
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_MODULE_PANE, ID_VIEW_CHART_PANE, ID_SCAN_CONNECT})
        m_actions[id]->setCheckable(true);
    // The menu texts carry the shortcut labels; these make the keys work.
    m_actions[ID_LOG_NEW]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_actions[ID_LOG_RECORD]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_actions[ID_LOG_OPEN]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
}

void CMainFrame::CreateMenus()
{
    QMenuBar* pBar = menuBar();
    auto add = [&](const char* title, std::initializer_list<int> ids) {
        QMenu* pMenu = pBar->addMenu(Text(title));
        for (int id : ids) {
            if (id == 0)
                pMenu->addSeparator();
            else
                pMenu->addAction(m_actions[id]);
        }
    };
    add("&Log", {ID_LOG_NEW, 0, ID_LOG_RECORD, ID_LOG_APPEND, ID_LOG_STOP, 0, ID_LOG_OPEN, 0, ID_APP_EXIT});
    add("&Scan", {ID_SCAN_CONNECT, ID_SCAN_DISCONNECT, 0, ID_SCAN_SETUP});
    add("&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_MODULE_PANE, ID_VIEW_CHART_PANE});
    add("&Help", {ID_HELP_DEFINITIONS, 0, ID_APP_ABOUT});
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Toolbar"));
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setIconSize(TOOLBAR_IMAGE_SIZE);
    m_pToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (int id : {int(ID_LOG_NEW), 0, int(ID_LOG_RECORD), int(ID_LOG_STOP), 0, int(ID_SCAN_CONNECT),
                   int(ID_SCAN_DISCONNECT)}) {
        if (id == 0)
            m_pToolBar->addSeparator();
        else
            m_pToolBar->addAction(m_actions[id]);
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* pBar = statusBar();
    m_pStatusPanes[0] = new QLabel(Text(UiText::READY));
    pBar->addWidget(m_pStatusPanes[0], 1);
    const QFontMetrics metrics(pBar->font());
    const char* widest[] = {UiText::ROWS_RECORDED_WIDEST, UiText::RATE_WIDEST, UiText::LINK_STATE_WIDEST,
                            UiText::WIDEBAND_WIDEST};
    for (int i = 1; i < STATUS_PANE_COUNT; ++i) {
        auto* pPane = new QLabel;
        pPane->setObjectName(QStringLiteral("statusPane%1").arg(i));
        pPane->setFrameShape(QFrame::StyledPanel);
        pPane->setFrameShadow(QFrame::Sunken);
        pPane->setFixedWidth(metrics.horizontalAdvance(Text(widest[i - 1])) + 2 * pPane->frameWidth() +
                             pBar->layout()->spacing() + STATUS_PANE_PADDING_PX);
        // Fixed in both directions, a pane takes the new text of every
        // polling cycle without laying the whole status bar out again.
        pPane->setText(Text(widest[i - 1]));
        pPane->setFixedHeight(pPane->sizeHint().height());
        pBar->addPermanentWidget(pPane);
        m_pStatusPanes[i] = pPane;
    }
    // The wideband's pane shows while an input is chosen.
    m_pStatusPanes[4]->hide();
    m_noAnswerTimer.setParent(this);
    m_noAnswerTimer.setObjectName(QStringLiteral("noAnswerTimer"));
    m_noAnswerTimer.setSingleShot(true);
    m_noAnswerTimer.setInterval(NO_ANSWER_MS);
    connect(&m_noAnswerTimer, &QTimer::timeout, this, &CMainFrame::OnNoAnswer);
}

void CMainFrame::CreatePanes()
{
    m_tree.setObjectName(QStringLiteral("moduleTree"));
    m_tree.setHeaderHidden(true);
    m_tree.setRootIsDecorated(true);
    // A name longer than the pane is elided in the middle, where it keeps its
    // distinguishing end ("Memory - Sp...nce Trim"); its tip says it whole.
    m_tree.setTextElideMode(Qt::ElideMiddle);
    m_tree.setContextMenuPolicy(Qt::CustomContextMenu);
    m_modulesPane.setObjectName(QStringLiteral("modulesPane"));
    m_modulesPane.SetClient(&m_tree);

    m_loggingPane.setObjectName(QStringLiteral("loggingPane"));
    m_loggingPane.SetClient(&m_logView);
    m_chartPane.setObjectName(QStringLiteral("chartPane"));
    m_chartPane.SetClient(&m_liveChart);
    m_liveChart.Follow(&m_logView);
    m_liveChart.SetWindowSeconds(ReadChartWindowSeconds());
    connect(&m_liveChart, &CLiveChart::WindowChosen, this, &WriteChartWindowSeconds);

    m_errorPane.setObjectName(QStringLiteral("errorPane"));
    m_errorView.hide();
    m_memMapView.hide();
    m_errorPane.SetClient(&m_errorView);
    m_errorPane.SetClient(&m_memMapView);

    m_vertical.setObjectName(QStringLiteral("verticalSplitter"));
    m_horizontal.setObjectName(QStringLiteral("horizontalSplitter"));
    m_vertical.SetSplitterPanes(&m_modulesPane, &m_horizontal);
    m_chartSplitter.setObjectName(QStringLiteral("chartSplitter"));
    m_chartSplitter.SetSplitterPanes(&m_loggingPane, &m_chartPane);
    m_horizontal.SetSplitterPanes(&m_chartSplitter, &m_errorPane);
    m_horizontal.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_TOP);
    setCentralWidget(&m_vertical);
    m_vertical.SetSplitterPosPct(MODULES_PANE_PCT);
    m_horizontal.SetSplitterPosPct(LOGGING_PANE_PCT);
    m_chartSplitter.SetSplitterPosPct(LIST_BESIDE_CHART_PCT);
    connect(&m_chartSplitter, &QSplitter::splitterMoved, this, [this] { m_bListWidthChosen = true; });

    connect(&m_logView, &CLogView::CheckedRowsChanged, this, &CMainFrame::StoreTickedRows);
    connect(&m_logView, &CLogView::LogFileClosed, this, [this] {
        if (m_bCloseWhenLogClosed)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    // Shown once the notification that met the failure has been handled.
    connect(&m_logView, &CLogView::LogFileFailed, this,
            [this](const QString& strMessage) { ShowMessageBox(this, strMessage, QString()); }, Qt::QueuedConnection);
    connect(&m_modulesPane, &CPaneContainer::closeRequested, this, &CMainFrame::OnPaneClose);
    connect(&m_errorPane, &CPaneContainer::closeRequested, this, &CMainFrame::OnPaneClose);
    connect(&m_chartPane, &CPaneContainer::closeRequested, this, &CMainFrame::OnPaneClose);
    connect(&m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* pItem) { OnTreeSelChanged(pItem); });
    connect(&m_tree, &QWidget::customContextMenuRequested, this, &CMainFrame::OnTreeContextMenu);
}

QAction* CMainFrame::GetAction(int nId) const
{
    return m_actions.value(nId);
}

QString CMainFrame::GetStatusText(int nPane) const
{
    return nPane >= 0 && nPane < STATUS_PANE_COUNT ? m_pStatusPanes[nPane]->text() : QString();
}

void CMainFrame::OnCommand(int nId)
{
    switch (nId) {
    case ID_APP_EXIT:
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case ID_VIEW_TOOLBAR: OnViewToolBar(); break;
    case ID_VIEW_STATUS_BAR: OnViewStatusBar(); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_HELP_DEFINITIONS: ShowVehicleDefinitions(this); break;
    case ID_VIEW_MODULE_PANE: OnViewModulePane(); break;
    case ID_VIEW_CHART_PANE: OnViewChartPane(); break;
    case ID_SCAN_CONNECT: OnConnect(); break;
    case ID_SCAN_DISCONNECT: OnDisconnect(); break;
    case ID_SCAN_SETUP: OnSetup(); break;
    case ID_MODULE_RESET_MEMORY: OnResetMemory(); break;
    case ID_SCAN_CLEAR_ERRORS: OnClearTroubleCodes(); break;
    case ID_LOG_NEW: OnLogNew(); break;
    case ID_LOG_RECORD: OnLogRecord(); break;
    case ID_LOG_APPEND: OnLogAppend(); break;
    case ID_LOG_STOP: OnLogStop(); break;
    case ID_LOG_OPEN:
        if (CLogViewerWindow* pViewer = CLogViewerWindow::OpenWithDialog(this)) {
            pViewer->SetDefinitions(g_pDatabase);
            pViewer->SetLibrary(&ComputedChannels());
        }
        break;
    default: break;
    }
}

CComputedChannelLibrary& CMainFrame::ComputedChannels()
{
    if (!m_pComputedChannels) {
        m_pComputedSettings = std::make_unique<QSettings>(QString::fromLatin1(SETTINGS_ORGANIZATION),
                                                          QString::fromLatin1(SETTINGS_APPLICATION));
        m_pComputedChannels = std::make_unique<CComputedChannelLibrary>(m_pComputedSettings.get());
    }
    return *m_pComputedChannels;
}

void CMainFrame::OnIdle()
{
    if (m_bDestroyed)
        return;
    auto set = [](QLabel* pPane, const QString& text) {
        // An unchanged text must not repaint, or the update would wake the loop again.
        if (pPane->text() != text)
            pPane->setText(text);
    };
    set(m_pStatusPanes[1], m_logView.IsRecording()
                               ? Text(UiText::ROWS_RECORDED_FMT).arg(m_logView.GetRowCount())
                               : Text(UiText::NOT_RECORDING));
    set(m_pStatusPanes[2], RateText());
    set(m_pStatusPanes[3], LinkStateText());
    m_pStatusPanes[4]->setVisible(g_pAuxProtocol != nullptr);
    if (g_pAuxProtocol)
        set(m_pStatusPanes[4], WidebandText());
    // Record and Stop are offered only when they can act.
    m_actions[ID_LOG_RECORD]->setEnabled(!m_logView.IsRecording() && m_logView.GetGroup());
    m_actions[ID_LOG_APPEND]->setEnabled(!m_logView.IsRecording() && m_logView.GetGroup() &&
                                         !m_logView.GetLogPath().isEmpty());
    m_actions[ID_LOG_STOP]->setEnabled(m_logView.IsRecording());
}

void CMainFrame::OnViewToolBar()
{
    m_bToolBarVisible = !m_bToolBarVisible;
    m_pToolBar->setVisible(m_bToolBarVisible);
    m_actions[ID_VIEW_TOOLBAR]->setChecked(m_bToolBarVisible);
}

void CMainFrame::OnViewStatusBar()
{
    const bool bVisible = !statusBar()->isVisible();
    statusBar()->setVisible(bVisible);
    m_actions[ID_VIEW_STATUS_BAR]->setChecked(bVisible);
}

void CMainFrame::OnViewModulePane()
{
    const bool bBoth = m_vertical.GetSinglePaneMode() == CSplitterWindow::SPLIT_PANE_NONE;
    m_vertical.SetSinglePaneMode(bBoth ? CSplitterWindow::SPLIT_PANE_RIGHT : CSplitterWindow::SPLIT_PANE_NONE);
    m_actions[ID_VIEW_MODULE_PANE]->setChecked(!bBoth);
}

void CMainFrame::ShowChartPane(bool bShow)
{
    m_chartSplitter.SetSinglePaneMode(bShow ? CSplitterWindow::SPLIT_PANE_NONE : CSplitterWindow::SPLIT_PANE_LEFT);
    m_actions[ID_VIEW_CHART_PANE]->setChecked(bShow);
    if (bShow)
        FitListBesideChart();
}

void CMainFrame::OnViewChartPane()
{
    const bool bShow = m_chartSplitter.GetSinglePaneMode() != CSplitterWindow::SPLIT_PANE_NONE;
    ShowChartPane(bShow);
    WriteChartPaneShown(bShow);
}

void CMainFrame::OnPaneClose(CPaneContainer* pPane)
{
    if (pPane == &m_modulesPane) {
        m_vertical.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_RIGHT);
        m_actions[ID_VIEW_MODULE_PANE]->setChecked(false);
    } else if (pPane == &m_errorPane) {
        m_horizontal.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_TOP);
    } else if (pPane == &m_chartPane) {
        ShowChartPane(false);
        WriteChartPaneShown(false);
    }
}

void CMainFrame::SetTitleFromLog()
{
    const QString title = m_logView.GetLogTitle();
    if (!title.isEmpty())
        setWindowTitle(Text(UiText::APP_TITLE) + Text(UiText::TITLE_SEPARATOR) + title);
}

void CMainFrame::OnLogNew()
{
    if (m_logView.NewLogFile())
        SetTitleFromLog();
}

void CMainFrame::OnLogRecord()
{
    m_logView.StartRecording();
    if (m_logView.IsRecording())
        SetTitleFromLog();
    else if (!m_logView.GetLogPath().isEmpty())
        setWindowTitle(Text(UiText::APP_TITLE));  // a file that could not be opened is not claimed
}

void CMainFrame::OnLogAppend()
{
    m_logView.AppendToLastLog();
    if (m_logView.IsRecording())
        SetTitleFromLog();
}

void CMainFrame::OnLogStop()
{
    m_logView.StopRecording();
}

void CMainFrame::OnSetup()
{
    if (g_LogSetupDlg.DoModal(this) == IDOK)
        ApplyLogSetup();
}

void CMainFrame::OnAbout()
{
    CAboutDlg dlg(QApplication::activeWindow());
    dlg.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!ReadyToClose()) {
        event->ignore();
        return;
    }
    StoreWindowState();
    StoreMapPane();
    OnDestroy();
    event->accept();
    QCoreApplication::exit(EXIT_CODE_CLOSED);
}

void CMainFrame::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_noAnswerTimer.stop();
    m_logView.StopRecording();
    ReleaseDashboard();
    if (g_pProtocol) {
        g_pProtocol->Disconnect();
        delete g_pProtocol;
        g_pProtocol = nullptr;
        DropViewRequests();
    }
    // The auxiliary input goes too, so that no worker outlives what it reads.
    delete g_pAuxProtocol;
    g_pAuxProtocol = nullptr;
    LinkViews();
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    UnregisterWindow(m_hWnd);
    // No worker is left to post. Replies still queued carry pointers into the
    // definitions: deliver them to the views now, while those still exist.
    // They may finish the log's last row, which is closed then in any case.
    DispatchMessages();
    m_logView.CloseLogNow();
    // The views and the tree point into the definitions: let go before they are released.
    m_logView.SetGroup(nullptr);
    m_memMapView.SetMap(nullptr);
    m_tree.clear();
    g_pVehicle = nullptr;
    delete g_pDatabase;
    g_pDatabase = nullptr;
}
