// A window that shows one log: the channel list on the left, the stacked
// strips with the cursor table under them, and a scatter plot that can be
// docked beside. Any number may be open; each owns its log.
#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>

#include "views/StripLayout.h"

struct LogData;
class CChannelList;
class CCursorTable;
class CLogSampleSource;
class CScatterPlot;
class CStripChart;
class QDockWidget;
class QLabel;

// The status line of an open log: "1200 rows, 12 channels, 1 segment".
QString LogSummaryText(const LogData& log);

class CLogViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CLogViewerWindow(QWidget* pParent = nullptr);
    ~CLogViewerWindow() override;

    // Reads the file and shows it; on failure the message (with the line and
    // the reason) and the window keeps what it showed.
    std::optional<QString> OpenFile(const QString& path);
    // Asks for a log file and opens it in a new window (deleted on close);
    // says so in a message box when it cannot be read.
    static CLogViewerWindow* OpenWithDialog(QWidget* pParent, const QString& folder = QString());
    // Opens a file in a new window, or shows why it could not.
    static CLogViewerWindow* OpenInNewWindow(const QString& path, QWidget* pParent = nullptr);

    CStripChart* Chart() const { return m_pChart; }
    CChannelList* Channels() const { return m_pChannels; }
    CCursorTable* Cursors() const { return m_pCursors; }
    CScatterPlot* Scatter() const { return m_pScatter; }
    const CLogSampleSource* Source() const { return m_pSource.get(); }

private:
    void CreateMenus();
    void OnOpen();
    void OnLayoutChanged();
    void UpdateCursorTable();

    std::unique_ptr<CLogSampleSource> m_pSource;
    CStripLayout m_layout;
    CStripChart* m_pChart = nullptr;
    CChannelList* m_pChannels = nullptr;
    CCursorTable* m_pCursors = nullptr;
    CScatterPlot* m_pScatter = nullptr;
    QDockWidget* m_pScatterDock = nullptr;
    QLabel* m_pStatus = nullptr;
    QString m_path;
};
