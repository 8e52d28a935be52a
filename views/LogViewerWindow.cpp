#include "views/LogViewerWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>

#include <variant>

#include "logfile/LogReader.h"
#include "logfile/LogSampleSource.h"
#include "views/ChannelList.h"
#include "views/CursorTable.h"
#include "views/ScatterPlot.h"
#include "views/StripChart.h"

namespace {

const QSize DEFAULT_VIEWER_SIZE(1200, 800);
const char* const LOG_FILE_FILTERS = "Log files (*.csv *.txt);;All Files (*)";

QString AskForLogPath(QWidget* pParent, const QString& folder)
{
    return QFileDialog::getOpenFileName(pParent, QObject::tr("Open Log"), folder, QLatin1String(LOG_FILE_FILTERS));
}

// "1 row", "2 rows": a count with its noun in the right number.
QString Counted(std::size_t count, const char* singular, const char* plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(QObject::tr(count == 1 ? singular : plural));
}

void ShowReadError(QWidget* pParent, const QString& path, const QString& error)
{
    QMessageBox::warning(pParent, QObject::tr("Open Log"),
                         QObject::tr("Cannot read %1\n\n%2").arg(QDir::toNativeSeparators(path), error));
}

}  // namespace

QString LogSummaryText(const LogData& log)
{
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

    auto* pRight = new QSplitter(Qt::Vertical);
    pRight->addWidget(m_pChart);
    pRight->addWidget(m_pCursors);
    pRight->setStretchFactor(0, 3);
    pRight->setStretchFactor(1, 1);
    pRight->setSizes({600, 200});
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
    m_pScatterDock->hide();

    m_pStatus = new QLabel;
    statusBar()->addWidget(m_pStatus, 1);
    CreateMenus();

    connect(m_pChannels, &CChannelList::LayoutChanged, this, &CLogViewerWindow::OnLayoutChanged);
    connect(m_pChart, &CStripChart::CursorMoved, this, &CLogViewerWindow::UpdateCursorTable);
    connect(m_pChart, &CStripChart::MarkerChanged, this, &CLogViewerWindow::UpdateCursorTable);
    connect(m_pChart, &CStripChart::TimeRangeChanged, m_pScatter, &CScatterPlot::SetTimeRange);
}

CLogViewerWindow::~CLogViewerWindow()
{
    // The views hold the source without owning it: let go first.
    m_pChart->SetSource(nullptr);
    m_pCursors->SetSource(nullptr);
    m_pScatter->SetSource(nullptr);
}

void CLogViewerWindow::CreateMenus()
{
    QMenu* pFile = menuBar()->addMenu(tr("&File"));
    pFile->addAction(tr("&Open..."), QKeySequence::Open, this, &CLogViewerWindow::OnOpen);
    pFile->addSeparator();
    pFile->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    QMenu* pView = menuBar()->addMenu(tr("&View"));
    pView->addAction(tr("&Fit All\tHome"), this, [this] { m_pChart->FitAll(); });
    pView->addAction(tr("Zoom &In\t+"), this, [this] {
        const auto [from, to] = m_pChart->TimeRange();
        m_pChart->ZoomBy(0.5, (from + to) / 2);
    });
    pView->addAction(tr("Zoom &Out\t-"), this, [this] {
        const auto [from, to] = m_pChart->TimeRange();
        m_pChart->ZoomBy(2.0, (from + to) / 2);
    });
    pView->addSeparator();
    QAction* pScatter = m_pScatterDock->toggleViewAction();
    pScatter->setText(tr("&Scatter Plot"));
    pScatter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    pView->addAction(pScatter);
}

std::optional<QString> CLogViewerWindow::OpenFile(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LogReadResult result = ReadLogFile(QFile::encodeName(path).toStdString());
    QApplication::restoreOverrideCursor();
    if (const auto* pError = std::get_if<LogReadError>(&result))
        return QString::fromStdString(pError->Message());

    auto pSource = std::make_unique<CLogSampleSource>(std::get<LogData>(std::move(result)));
    m_pChart->SetSource(nullptr);
    m_pCursors->SetSource(nullptr);
    m_pScatter->SetSource(nullptr);
    m_pSource = std::move(pSource);
    m_path = path;
    m_layout.Reset(m_pSource->ChannelCount());
    m_pChannels->SetSource(m_pSource.get());
    m_pChart->SetSource(m_pSource.get());
    m_pCursors->SetSource(m_pSource.get());
    m_pScatter->SetSource(m_pSource.get());
    m_pChart->setFocus();

    const LogData& log = m_pSource->Data();
    setWindowTitle(QFileInfo(path).fileName() + tr(" - Log Viewer"));
    m_pStatus->setText(LogSummaryText(log));
    return std::nullopt;
}

CLogViewerWindow* CLogViewerWindow::OpenInNewWindow(const QString& path, QWidget* pParent)
{
    auto* pWindow = new CLogViewerWindow(pParent);
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own even when the main window owns it.
    pWindow->setWindowFlag(Qt::Window);
    if (const auto error = pWindow->OpenFile(path)) {
        ShowReadError(pParent, path, *error);
        delete pWindow;
        return nullptr;
    }
    pWindow->show();
    return pWindow;
}

CLogViewerWindow* CLogViewerWindow::OpenWithDialog(QWidget* pParent, const QString& folder)
{
    const QString path = AskForLogPath(pParent, folder);
    if (path.isEmpty())
        return nullptr;
    return OpenInNewWindow(path, pParent);
}

void CLogViewerWindow::OnOpen()
{
    const QString path = AskForLogPath(this, m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath());
    if (path.isEmpty())
        return;
    // This window shows one log; a second opens beside it.
    if (!m_pSource) {
        if (const auto error = OpenFile(path))
            ShowReadError(this, path, *error);
        return;
    }
    OpenInNewWindow(path, parentWidget());
}

void CLogViewerWindow::OnLayoutChanged()
{
    m_pChart->SetStrips(m_layout.Strips());
}

void CLogViewerWindow::UpdateCursorTable()
{
    m_pCursors->Update(m_pChart->Cursor(), m_pChart->Marker());
}
