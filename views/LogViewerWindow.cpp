/*
 * Shows one log file in a window: a channel list beside a strip chart with a cursor table beneath
 * it, and a scatter plot in a dock. All of these views borrow the one CLogSampleSource the window
 * owns, so every change of source or of its channels goes through ShowSource or
 * AddComputedChannel, which hand the source to each view again. A file is read in the background
 * by a CLogLoader, which a timer polls for progress until it finishes. Opening a further log while
 * one is shown or loading opens another window instead. The scatter plot gets the source only once
 * its dock is visible.
 */
#include "views/LogViewerWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <variant>

#include "logfile/LogDescription.h"
#include "logfile/LogLoader.h"
#include "logfile/LogReader.h"
#include "logfile/LogSampleSource.h"
#include "platform/RecentFolders.h"
#include "views/ChannelList.h"
#include "views/ComputedChannelDlg.h"
#include "views/ComputedChannelLibrary.h"
#include "views/CursorTable.h"
#include "views/LogLoadBar.h"
#include "views/MapTableWindow.h"
#include "views/ScatterPlot.h"
#include "views/StripChart.h"

namespace {

const QSize DEFAULT_VIEWER_SIZE(1200, 800);
// Qt file dialog filters: ";;" separates the two entries.
const char* const LOG_FILE_FILTERS = "Log files (*.csv *.txt);;All Files (*)";
// How often the window looks at a reading in progress: the bar moves
// smoothly and a finished log shows without a noticeable wait.
constexpr int LOAD_POLL_MS = 40;

// In the folder given, or the one a log was last chosen in (also across runs).
QString AskForLogPath(QWidget* pParent, const QString& folder)
{
    // An empty folder falls back to the folder a log was last chosen in.
    const QString path = QFileDialog::getOpenFileName(pParent, QObject::tr("Open Log"),
                                                      folder.isEmpty() ? RecentFolder(FileKind::Log) : folder,
                                                      QLatin1String(LOG_FILE_FILTERS));
    RememberFolderOf(FileKind::Log, path);
    return path;
}

// "1 row", "2 rows": a count with its noun in the right number.
QString Counted(std::size_t count, const char* singular, const char* plural)
{
    // The count picks the noun, so 0 gives "0 rows" and 1 gives "1 channel".
    return QStringLiteral("%1 %2").arg(count).arg(QObject::tr(count == 1 ? singular : plural));
}

// Says why a file cannot be shown without waiting for the user: the window
// that asked may close meanwhile.
void ShowReadError(QWidget* pParent, const QString& path, const QString& error)
{
    // The box is shown without a nested loop, so the caller returns at once, and WA_DeleteOnClose
    // frees it once it is dismissed.
    auto* pBox = new QMessageBox(QMessageBox::Warning, QObject::tr("Open Log"),
                                 QObject::tr("Cannot read %1\n\n%2").arg(QDir::toNativeSeparators(path), error),
                                 QMessageBox::Ok, pParent);
    pBox->setAttribute(Qt::WA_DeleteOnClose);
    pBox->show();
}

}  // namespace

QString LogSummaryText(const LogData& log)
{
    // Example: "1200 rows, 5 channels, 1 segment".
    return QStringList{Counted(log.RowCount(), "row", "rows"), Counted(log.channels.size(), "channel", "channels"),
                       Counted(log.segments.size(), "segment", "segments")}
        .join(QStringLiteral(", "));
}

CLogViewerWindow::CLogViewerWindow(QWidget* pParent) : QMainWindow(pParent)
{
    setWindowTitle(tr("Log Viewer"));
    resize(DEFAULT_VIEWER_SIZE);
    m_pChart = new CStripChart;
    m_pChannels = new CChannelList(m_layout);
    m_pCursors = new CCursorTable;
    m_pScatter = new CScatterPlot;

    // Chart above cursor table: extra height is shared 3:1, starting at 600 and 200 pixels.
    auto* pRight = new QSplitter(Qt::Vertical);
    pRight->addWidget(m_pChart);
    pRight->addWidget(m_pCursors);
    pRight->setStretchFactor(0, 3);
    pRight->setStretchFactor(1, 1);
    pRight->setSizes({600, 200});
    // The channel list keeps its width (stretch 0) while the chart side takes any growth; 260 +
    // 940 matches the 1200-pixel default width.
    auto* pMain = new QSplitter(Qt::Horizontal);
    pMain->addWidget(m_pChannels);
    pMain->addWidget(pRight);
    pMain->setStretchFactor(0, 0);
    pMain->setStretchFactor(1, 1);
    pMain->setSizes({260, 940});
    setCentralWidget(pMain);

    m_pScatterDock = new QDockWidget(tr("Scatter Plot"), this);
    m_pScatterDock->setObjectName(QStringLiteral("scatterDock"));
    m_pScatterDock->setWidget(m_pScatter);
    addDockWidget(Qt::RightDockWidgetArea, m_pScatterDock);
    // The dock starts hidden, so a newly shown log leaves the scatter plot without a source.
    m_pScatterDock->hide();

    m_pStatus = new QLabel;
    statusBar()->addWidget(m_pStatus, 1);
    m_pLoadBar = new CLogLoadBar;
    statusBar()->addPermanentWidget(m_pLoadBar);
    // The load bar stays hidden until BeginOpen starts a reading.
    m_pLoadBar->hide();
    m_pLoadTimer = new QTimer(this);
    m_pLoadTimer->setInterval(LOAD_POLL_MS);
    connect(m_pLoadTimer, &QTimer::timeout, this, &CLogViewerWindow::PollLoader);
    // Cancel only asks the loader to stop. The outcome still arrives through PollLoader, which
    // sees Cancelled and shows no error box. The button is disabled so the request is made once.
    connect(m_pLoadBar, &CLogLoadBar::CancelClicked, this, [this] {
        if (m_pLoader)
            m_pLoader->Cancel();
        m_pLoadBar->CancelButton()->setEnabled(false);
    });
    CreateMenus();

    connect(m_pChannels, &CChannelList::LayoutChanged, this, &CLogViewerWindow::OnLayoutChanged);
    connect(m_pChart, &CStripChart::CursorMoved, this, &CLogViewerWindow::UpdateCursorTable);
    connect(m_pChart, &CStripChart::MarkerChanged, this, &CLogViewerWindow::UpdateCursorTable);
    connect(m_pChart, &CStripChart::TimeRangeChanged, m_pScatter, &CScatterPlot::SetTimeRange);
    // A scatter plot left behind by ShowSource catches up as soon as its dock shows: it gets the
    // current source and the chart's present time range.
    connect(m_pScatterDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && m_pSource && m_bScatterBehind) {
            m_bScatterBehind = false;
            m_pScatter->SetSource(m_pSource.get());
            const auto [from, to] = m_pChart->TimeRange();
            m_pScatter->SetTimeRange(from, to);
        }
    });
}

CLogViewerWindow::~CLogViewerWindow()
{
    // A reading in progress is cancelled and waited for (a block at most).
    m_pLoader.reset();
    // The views hold the source without owning it: let go first.
    m_pChart->SetSource(nullptr);
    m_pCursors->SetSource(nullptr);
    m_pScatter->SetSource(nullptr);
}

// Must run after the scatter dock exists, since its toggle action is placed in the View menu.
void CLogViewerWindow::CreateMenus()
{
    QMenu* pFile = menuBar()->addMenu(tr("&File"));
    pFile->addAction(tr("&Open..."), QKeySequence::Open, this, &CLogViewerWindow::OnOpen);
    m_pFileInfo = pFile->addAction(tr("File &Info..."), this, &CLogViewerWindow::OnFileInfo);
    // File Info, Add Log to Table and New Computed Channel stay disabled until ShowSource enables
    // them.
    m_pFileInfo->setEnabled(false);
    m_pAddToTable = pFile->addAction(tr("Add Log to &Table..."), this, &CLogViewerWindow::OnAddLogToTable);
    m_pAddToTable->setObjectName(QStringLiteral("addLogToTable"));
    m_pAddToTable->setEnabled(false);
    pFile->addSeparator();
    pFile->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    QMenu* pView = menuBar()->addMenu(tr("&View"));
    pView->addAction(tr("&Fit All\tHome"), this, [this] { m_pChart->FitAll(); });
    pView->addAction(tr("Zoom &In\t+"), this, [this] {
        const auto [from, to] = m_pChart->TimeRange();
        // Zooms by factor 0.5 about the middle of the shown range; for a range of 10 to 30 that
        // middle is 20.
        m_pChart->ZoomBy(0.5, (from + to) / 2);
    });
    pView->addAction(tr("Zoom &Out\t-"), this, [this] {
        const auto [from, to] = m_pChart->TimeRange();
        m_pChart->ZoomBy(2.0, (from + to) / 2);
    });
    pView->addSeparator();
    // The dock's own toggle action: its check mark follows the dock's visibility, including when
    // the dock is closed by its title bar.
    QAction* pScatter = m_pScatterDock->toggleViewAction();
    pScatter->setText(tr("&Scatter Plot"));
    pScatter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    pView->addAction(pScatter);
    pView->addAction(tr("&Map Table"), QKeySequence(Qt::CTRL | Qt::Key_T), this,
                     [this] { CMapTableWindow::ShowFor(this, [this] { return m_pSource.get(); }, m_pDefinitions); });
    m_pChannelsMenu = menuBar()->addMenu(tr("&Channels"));
    m_pNewComputed =
        m_pChannelsMenu->addAction(tr("&New Computed Channel..."), this, &CLogViewerWindow::OnNewComputedChannel);
    m_pNewComputed->setObjectName(QStringLiteral("newComputedChannel"));
    m_pNewComputed->setEnabled(false);
}

void CLogViewerWindow::SetLibrary(CComputedChannelLibrary* pLibrary)
{
    m_pLibrary = pLibrary;
    UpdateLibraryActions();
}

// The library entries are rebuilt from scratch. The separator and actions added last time are
// deleted first, so repeated calls never pile up entries. No library or no log means no entries.
void CLogViewerWindow::UpdateLibraryActions()
{
    for (QAction* pAction : m_libraryActions)
        delete pAction;
    m_libraryActions.clear();
    if (!m_pLibrary || !m_pSource)
        return;
    const std::vector<ComputedChannelDef> offered = m_pLibrary->OfferedFor(m_pSource->Data());
    if (!offered.empty())
        m_libraryActions << m_pChannelsMenu->addSeparator();
    for (const ComputedChannelDef& def : offered) {
        QAction* pAction = m_pChannelsMenu->addAction(
            tr("Add %1 = %2").arg(QString::fromStdString(def.name), QString::fromStdString(def.expression)));
        // def is captured by value, so the action keeps its definition whatever the library does
        // later.
        connect(pAction, &QAction::triggered, this, [this, def] {
            if (const std::optional<QString> error = AddComputedChannel(def))
                QMessageBox::warning(this, tr("Computed Channel"), *error);
        });
        m_libraryActions << pAction;
    }
}

// open() makes the dialog window-modal without blocking. The result is handled in the accepted
// slot, and the dialog deletes itself when closed.
void CLogViewerWindow::OnNewComputedChannel()
{
    if (!m_pSource)
        return;
    // Window-modal without a nested loop: the result comes with accepted.
    auto* pDialog = new CComputedChannelDlg(m_pSource->Data(), this);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(pDialog, &QDialog::accepted, this, [this, pDialog] {
        const ComputedChannelDef def = pDialog->Definition();
        if (const std::optional<QString> error = AddComputedChannel(def)) {
            QMessageBox::warning(this, tr("Computed Channel"), *error);
            return;
        }
        // Only a channel that was added successfully is kept in the library, and only when a
        // library is set.
        if (pDialog->KeepInLibrary() && m_pLibrary)
            m_pLibrary->Keep(def);
    });
    pDialog->open();
}

// Returns the text of what went wrong, or nothing on success. After the source accepts the
// expression, the layout gains a channel and every view is handed the source again. A scatter plot
// still behind is skipped here because it catches up when shown.
std::optional<QString> CLogViewerWindow::AddComputedChannel(const ComputedChannelDef& def)
{
    if (!m_pSource)
        return tr("No log is shown.");
    if (const std::optional<ExpressionError> error = m_pSource->AddComputedChannel(def))
        return QString::fromStdString(error->Text());
    m_layout.AddChannel();
    m_pChannels->SetSource(m_pSource.get());
    m_pChart->SetStrips(m_layout.Strips());
    m_pCursors->SetSource(m_pSource.get());
    UpdateCursorTable();
    if (!m_bScatterBehind) {
        m_pScatter->SetSource(m_pSource.get());
        const auto [from, to] = m_pChart->TimeRange();
        m_pScatter->SetTimeRange(from, to);
    }
    // Only a map table that is a direct child of this window reloads.
    if (auto* pTable = findChild<CMapTableWindow*>(QString(), Qt::FindDirectChildrenOnly))
        pTable->Reload();
    m_pStatus->setText(LogSummaryText(m_pSource->Data()));
    m_pStatus->setToolTip(FileInfoText());
    UpdateLibraryActions();
    return std::nullopt;
}

void CLogViewerWindow::OnAddLogToTable()
{
    const QString path = AskForLogPath(this, m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath());
    if (path.isEmpty())
        return;
    if (const std::optional<QString> error = AddLogToTable(path))
        ShowReadError(this, path, *error);
}

// Reads the whole extra file synchronously under a wait cursor. The parsed data moves into the map
// table, labelled with the file name; the shown log is untouched.
std::optional<QString> CLogViewerWindow::AddLogToTable(const QString& path)
{
    if (!m_pSource)
        return tr("No log is shown.");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LogReadResult result = ReadLogFile(QFile::encodeName(path).toStdString());
    QApplication::restoreOverrideCursor();
    if (const auto* pError = std::get_if<LogReadError>(&result))
        return QString::fromStdString(pError->Message());
    CMapTableWindow* pTable = CMapTableWindow::ShowFor(this, [this] { return m_pSource.get(); }, m_pDefinitions);
    pTable->AddLog(QFileInfo(path).fileName(), std::get<LogData>(std::move(result)));
    return std::nullopt;
}

// The synchronous counterpart of BeginOpen: on success it replaces whatever this window shows.
std::optional<QString> CLogViewerWindow::OpenFile(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LogReadResult result = ReadLogFile(QFile::encodeName(path).toStdString());
    QApplication::restoreOverrideCursor();
    if (const auto* pError = std::get_if<LogReadError>(&result))
        return QString::fromStdString(pError->Message());
    ShowSource(std::make_unique<CLogSampleSource>(std::get<LogData>(std::move(result))), path);
    return std::nullopt;
}

// Ignored while a reading is in progress. The title changes only when no log is shown, so a shown
// log keeps its title until it is replaced.
void CLogViewerWindow::BeginOpen(const QString& path)
{
    if (m_pLoader)
        return;
    m_loadingPath = path;
    m_pLoader = std::make_unique<CLogLoader>(QFile::encodeName(path).toStdString());
    if (!m_pSource)
        setWindowTitle(QFileInfo(path).fileName() + tr(" - Log Viewer"));
    m_pLoadBar->Start(QFileInfo(path).fileName());
    m_pLoadBar->show();
    m_pLoadTimer->start();
}

// Runs every LOAD_POLL_MS. Cancelled is read before Take, and the loader is released before the
// result is used, so BeginOpen can start again.
void CLogViewerWindow::PollLoader()
{
    if (!m_pLoader)
        return;
    m_pLoadBar->SetProgress(m_pLoader->Progress());
    if (!m_pLoader->Finished())
        return;
    m_pLoadTimer->stop();
    m_pLoadBar->hide();
    const bool cancelled = m_pLoader->Cancelled();
    LogLoadResult result = m_pLoader->Take();
    m_pLoader.reset();
    QString error;
    if (auto* pSource = std::get_if<std::unique_ptr<CLogSampleSource>>(&result)) {
        ShowSource(std::move(*pSource), m_loadingPath);
    } else {
        error = QString::fromStdString(std::get<LogReadError>(result).Message());
        if (!cancelled)
            ShowReadError(m_pSource || !m_bCloseWithoutLog ? static_cast<QWidget*>(this) : parentWidget(),
                          m_loadingPath, error);
    }
    // An empty text means the log is now shown.
    emit OpenFinished(error);
    // A window opened for a file it cannot show has nothing to offer.
    if (!m_pSource && m_bCloseWithoutLog)
        close();
}

// The views let go of the old source before the assignment below destroys it. The layout is then
// reset to the new channel count before the channel list and chart read it.
void CLogViewerWindow::ShowSource(std::unique_ptr<CLogSampleSource> pSource, const QString& path)
{
    m_pChart->SetSource(nullptr);
    m_pCursors->SetSource(nullptr);
    m_pScatter->SetSource(nullptr);
    m_pSource = std::move(pSource);
    m_path = path;
    m_layout.Reset(m_pSource->ChannelCount());
    m_pChannels->SetSource(m_pSource.get());
    m_pChart->SetSource(m_pSource.get());
    m_pCursors->SetSource(m_pSource.get());
    // The scatter plot bins every row: only once it is shown.
    m_bScatterBehind = !m_pScatterDock->isVisible();
    if (!m_bScatterBehind)
        m_pScatter->SetSource(m_pSource.get());
    m_pChart->setFocus();

    const LogData& log = m_pSource->Data();
    setWindowTitle(QFileInfo(path).fileName() + tr(" - Log Viewer"));
    m_pStatus->setText(LogSummaryText(log));
    m_pStatus->setToolTip(FileInfoText());
    m_pFileInfo->setEnabled(true);
    m_pNewComputed->setEnabled(true);
    m_pAddToTable->setEnabled(true);
    UpdateLibraryActions();
}

// The file path, the lines DescribeLog gives, then one line per computed channel with its
// expression; empty while no log is shown.
QString CLogViewerWindow::FileInfoText() const
{
    if (!m_pSource)
        return QString();
    QStringList lines{tr("File: %1").arg(QDir::toNativeSeparators(m_path))};
    const LogData& log = m_pSource->Data();
    for (const std::string& line : DescribeLog(log))
        lines << QString::fromStdString(line);
    for (const LogChannel& channel : log.channels)
        if (channel.IsComputed())
            lines << tr("  %1: computed, %2").arg(QString::fromStdString(channel.name),
                                                  QString::fromStdString(channel.expression));
    return lines.join(QLatin1Char('\n'));
}

void CLogViewerWindow::OnFileInfo()
{
    QMessageBox::information(this, tr("File Info"), FileInfoText());
}

// The window deletes itself when closed. m_bCloseWithoutLog makes it close itself when the file
// cannot be shown.
CLogViewerWindow* CLogViewerWindow::OpenInNewWindow(const QString& path, QWidget* pParent)
{
    auto* pWindow = new CLogViewerWindow(pParent);
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own even when the main window owns it.
    pWindow->setWindowFlag(Qt::Window);
    pWindow->m_bCloseWithoutLog = true;
    pWindow->show();
    pWindow->BeginOpen(path);
    return pWindow;
}

CLogViewerWindow* CLogViewerWindow::OpenWithDialog(QWidget* pParent, const QString& folder)
{
    const QString path = AskForLogPath(pParent, folder);
    // A cancelled dialog opens no window and returns null.
    if (path.isEmpty())
        return nullptr;
    return OpenInNewWindow(path, pParent);
}

// The dialog starts in the shown log's folder. An idle, empty window loads the log itself.
void CLogViewerWindow::OnOpen()
{
    const QString path = AskForLogPath(this, m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath());
    if (path.isEmpty())
        return;
    // This window shows one log; a second opens beside it.
    if (!m_pSource && !m_pLoader) {
        BeginOpen(path);
        return;
    }
    // The second window takes this window's parent, so its lifetime is not tied to this window,
    // and it gets the same definitions and library.
    if (CLogViewerWindow* pWindow = OpenInNewWindow(path, parentWidget())) {
        pWindow->SetDefinitions(m_pDefinitions);
        pWindow->SetLibrary(m_pLibrary);
    }
}

void CLogViewerWindow::OnLayoutChanged()
{
    m_pChart->SetStrips(m_layout.Strips());
}

void CLogViewerWindow::UpdateCursorTable()
{
    m_pCursors->Update(m_pChart->Cursor(), m_pChart->Marker());
}
