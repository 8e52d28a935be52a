// A window that shows one log: the channel list on the left, the stacked
// strips with the cursor table under them, and a scatter plot that can be
// docked beside. Any number may be open; each owns its log. A log is read on
// a worker thread with a progress bar and Cancel, so that the logger that
// shares the window's thread never waits for a file.
#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>

#include "logfile/ComputedChannel.h"
#include "views/StripLayout.h"

class CComputedChannelLibrary;
class CChannelList;
class DefinitionDatabase;
class CCursorTable;
class CLogLoadBar;
class CLogLoader;
class CLogSampleSource;
class CScatterPlot;
class CStripChart;
class QDockWidget;
class QAction;
class QMenu;
class QLabel;
class QTimer;

// The status line of an open log: "1200 rows, 12 channels, 1 segment".
QString LogSummaryText(const LogData& log);

class CLogViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CLogViewerWindow(QWidget* pParent = nullptr);
    ~CLogViewerWindow() override;

    // Reads the file on the calling thread and shows it; on failure the
    // message (with the line and the reason) and the window keeps what it
    // showed. For tests and reports; the windows read with BeginOpen.
    std::optional<QString> OpenFile(const QString& path);
    // Reads the file on a worker thread, showing a progress bar and Cancel;
    // shows the log once read. OpenFinished says how it ended. A window that
    // has no log to show after a failure or Cancel closes.
    void BeginOpen(const QString& path);
    bool IsLoading() const { return m_pLoader != nullptr; }
    // Asks for a log file and opens it in a new window (deleted on close);
    // says so in a message box when it cannot be read.
    static CLogViewerWindow* OpenWithDialog(QWidget* pParent, const QString& folder = QString());
    // Opens a file in a new window (deleted on close), which says why when
    // the file cannot be read.
    static CLogViewerWindow* OpenInNewWindow(const QString& path, QWidget* pParent = nullptr);
    // What the file holds besides its values, as `vorneth-cli log info` says it.
    QString FileInfoText() const;

    // The vehicle definitions whose memory maps the map table offers as
    // axes; none offers channels only. Not owned; must outlive the window.
    void SetDefinitions(const DefinitionDatabase* pDefinitions) { m_pDefinitions = pDefinitions; }
    // The user's computed channels, offered in the Channels menu for every
    // log that has what they use; none offers none. Not owned; must outlive
    // the window.
    void SetLibrary(CComputedChannelLibrary* pLibrary);

    // Adds a computed channel to the log shown: a strip of its own, a row in
    // the channel list and the cursor table, a choice in the scatter plot and
    // the map table. The error says where its expression fails.
    std::optional<QString> AddComputedChannel(const ComputedChannelDef& def);
    // Reads another log into the map table (File > Add Log to Table...); the
    // error says why it cannot.
    std::optional<QString> AddLogToTable(const QString& path);
    // The Channels menu's entries of the library, in its order.
    QList<QAction*> LibraryActions() const { return m_libraryActions; }

    CStripChart* Chart() const { return m_pChart; }
    CChannelList* Channels() const { return m_pChannels; }
    CCursorTable* Cursors() const { return m_pCursors; }
    CScatterPlot* Scatter() const { return m_pScatter; }
    const CLogSampleSource* Source() const { return m_pSource.get(); }
    CLogLoadBar* LoadBar() const { return m_pLoadBar; }

signals:
    // A reading begun with BeginOpen ended: an empty error when the log
    // shows, else why not.
    void OpenFinished(const QString& error);

private:
    void CreateMenus();
    void ShowSource(std::unique_ptr<CLogSampleSource> pSource, const QString& path);
    void PollLoader();
    void OnFileInfo();
    void OnOpen();
    void OnLayoutChanged();
    void UpdateCursorTable();
    void OnNewComputedChannel();
    void OnAddLogToTable();
    void UpdateLibraryActions();

    std::unique_ptr<CLogSampleSource> m_pSource;
    CStripLayout m_layout;
    CStripChart* m_pChart = nullptr;
    CChannelList* m_pChannels = nullptr;
    CCursorTable* m_pCursors = nullptr;
    CScatterPlot* m_pScatter = nullptr;
    QDockWidget* m_pScatterDock = nullptr;
    bool m_bScatterBehind = false;  // the log shown is not yet in the hidden scatter plot
    QLabel* m_pStatus = nullptr;
    QAction* m_pFileInfo = nullptr;
    QString m_path;
    // The reading in progress, and the bar and timer that follow it.
    std::unique_ptr<CLogLoader> m_pLoader;
    QString m_loadingPath;
    // Opened for one file: closes when that file cannot be shown.
    bool m_bCloseWithoutLog = false;
    CLogLoadBar* m_pLoadBar = nullptr;
    QTimer* m_pLoadTimer = nullptr;
    const DefinitionDatabase* m_pDefinitions = nullptr;
    CComputedChannelLibrary* m_pLibrary = nullptr;
    QMenu* m_pChannelsMenu = nullptr;
    QAction* m_pNewComputed = nullptr;
    QAction* m_pAddToTable = nullptr;
    QList<QAction*> m_libraryActions;
};
