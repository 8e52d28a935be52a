// The live data list in the "Logging" pane: one row per parameter of the
// shown group, then one per channel of the auxiliary input, each with a check
// box, its value and its unit. The view keeps the table and wires three
// helpers it owns: the polling walk (CLogWalk), which asks for the checked
// parameters one at a time; the recorder (CLogRecorder), which writes the
// same check marks' columns to the log file; and the value editor
// (CEditParam). A value is shown only while it is fresh: a cell whose value
// grew older than its input's staleness limit, or whose link went, empties,
// and its tip says how old the last value is.
#pragma once

#include <QString>
#include <QTableWidget>
#include <QTimer>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "protocols/Protocol.h"
#include "live/ValueSnapshot.h"
#include "views/EditParam.h"
#include "views/LogRecorder.h"
#include "views/LogWalk.h"
#include "views/ViewLinks.h"

struct ParameterDef;
struct ParameterGroup;

class CLogView : public QTableWidget, public IMessageReceiver {
    Q_OBJECT
public:
    enum : int { COLUMN_PARAMETER = 0, COLUMN_VALUE = 1, COLUMN_UNITS = 2, COLUMN_COUNT = 3 };

    explicit CLogView(QWidget* pParent = nullptr);
    ~CLogView() override;

    // The handle the protocols post to; the auxiliary input is built with it
    // as its owner.
    HWND GetHwnd() const { return m_registration.Handle(); }

    // The vehicle protocol it polls, the auxiliary input whose channels it
    // shows and logs, and the unit system; the frame hands them over on
    // every change, and unlinks (none) a protocol or input before it goes.
    // The request sent to a protocol that is replaced or unlinked will never
    // be answered: it is dropped, as OnRequestsDropped does. The channel rows
    // and units follow with the next SetGroup.
    void SetLinks(const ViewLinks& links);
    // Shows the parameters of pGroup and the auxiliary channels; none empties
    // the list. Check marks belong to the parameters and survive the change.
    void SetGroup(const ParameterGroup* pGroup);
    // The group shown; none while the list is empty.
    const ParameterGroup* GetGroup() const { return m_pGroup; }

    // Log file (CLogRecorder). Stop lets the row in progress finish within
    // one cycle time.
    bool NewLogFile() { return m_recorder.NewLogFile(); }
    void StartRecording();
    void AppendToLastLog();
    void StopRecording() { m_recorder.StopRecording(m_walk.GetCycleTimeMs()); }
    // Closes the log file at once; a row still unfinished goes.
    void CloseLogNow() { m_recorder.CloseNow(); }
    bool IsRecording() const { return m_recorder.IsRecording(); }
    // The file is still open after Stop while its last row is finished.
    bool IsLogFileOpen() const { return m_recorder.IsFileOpen(); }
    // Polling cycles a second, and whether that figure describes the polling
    // as it is (a cycle completed since the link came up, and recently).
    float GetSampleRate() const { return m_walk.GetSampleRate(); }
    bool IsRateKnown() const { return m_walk.IsRateKnown(); }
    // How often pParam is sampled now: its values age by it.
    std::uint32_t GetSamplingPeriodMs(const ParameterDef* pParam) const { return m_walk.GetSamplingPeriodMs(pParam); }
    // The last value of a row as it stands now, judged by the freshness rule;
    // an empty snapshot outside the rows.
    ValueSnapshot GetValueSnapshot(int nRow) const;
    // Whole rows of this recording in its file.
    std::int32_t GetRowCount() const { return m_recorder.GetRowCount(); }
    // The log file's name for the title bar, and its full path; empty until
    // one was chosen.
    const QString& GetLogTitle() const { return m_recorder.GetLogTitle(); }
    const QString& GetLogPath() const { return m_recorder.GetLogPath(); }

    // The tip of a row: name, " (Writeable)" when it can be written, " - " and
    // the description; empty for a row without parameter.
    QString GetInfoTip(int nRow) const;
    // What the Value cell's tip adds: how old the last value is, while the
    // cell is empty for want of a fresh one; empty otherwise.
    QString GetValueAgeTip(int nRow) const;
    // The parameter or channel a row stands for; none outside the rows.
    ParameterDef* GetRowParameter(int nRow) const;
    // The unit label a row shows.
    QString GetRowUnits(int nRow) const;
    // How many rows are checked, and the row at which the current polling
    // cycle began (-1 before the first).
    std::int32_t GetCheckedCount() const { return m_nChecked; }
    std::int32_t GetCycleStart() const { return m_walk.GetCycleStart(); }
    std::int32_t GetCycleCount() const { return m_walk.GetCycleCount(); }
    // Values shown since the last repaint of the values that wait for the next.
    bool HasPendingValues() const { return !m_pendingValueTexts.empty(); }
    // The value editor: a child of the list's viewport, hidden until a value is edited.
    CEditParam& GetEditor() { return m_editor; }

    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // The frame calls this where the vehicle protocol's queue is emptied
    // (Connect) or the protocol object goes: the walk's request will never be
    // answered, so the next restart of the walk sends a new one.
    void OnRequestsDropped() { m_walk.OnRequestsDropped(); }

signals:
    // The log file could not be opened or written, or went away; recording is
    // off. The text says which file, why, and what was kept.
    void LogFileFailed(const QString& strMessage);
    // A row shows a new value of its parameter or channel (display units);
    // NaN when it has none to show (stale, its link gone, or a state word
    // such as "Heating"): the chart draws a gap.
    void ValueShown(const ParameterDef* pParam, float value);
    // A polling cycle began: every ticked value is read once before the next.
    void PollCycleStarted();
    // Rows were ticked or unticked, or the list shows other rows.
    void CheckedRowsChanged();
    void RecordingChanged(bool bRecording);
    // The log file was closed, after Stop once its last row was finished.
    void LogFileClosed();

protected:
    // Asks the user for the log file, proposing strPath; the save dialog by
    // default. Tests replace it.
    virtual bool PromptLogPath(QString& strPath);
    // The time of day written at the start of each row, and the millisecond
    // clock of cycles and freshness.
    virtual LogTimeOfDay ReadLocalTime() const { return CurrentLogTimeOfDay(); }
    virtual std::uint32_t ReadTick() const;

    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The list's own label editing is always refused; the gesture only serves
    // to open the value editor.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    // A value arrived (LogViewValues.cpp).
    void OnReadParameter(std::uint32_t raw, const ParameterDef* pParam);
    // bStartsRow: the value answers the request that opened a cycle, and
    // begins the cycle's row in the log.
    void UpdateValue(const ParameterDef* pParam, float value, bool bStartsRow);
    // A cycle began: the checked channel rows take their values now, and a
    // cycle without parameters writes its row.
    void OnCycleStarted(bool bChannelsOnly);
    // What a checked channel shows and logs: its value, what its sensor does
    // instead ("Heating"), or nothing while it is stale.
    QString ChannelText(const ValueSnapshot& snapshot, int nChannel, float& chartValue) const;
    // The input's channels, all under one wait for its table, judged now.
    std::vector<ValueSnapshot> ReadChannels() const;
    // A row's last value judged at dwNow; channels: the input's snapshots
    // of that moment (ReadChannels).
    ValueSnapshot JudgeRow(int nRow, std::uint32_t dwNow, const std::vector<ValueSnapshot>& channels) const;
    std::vector<std::string> LoggedChannelFields() const;
    std::vector<LogColumn> LoggedColumns() const;
    // A link went down: the values of whatever it carried empty now.
    void OnLinkDown();
    // Empties the Value cell of a row that showed a value, keeping when it came.
    void MarkStale(int nRow);
    void CheckFreshness();
    void UpdateFreshnessTimer();

    // Value editor (LogViewEdit.cpp).
    void OnBeginLabelEdit(int nRow, QPoint ptPointer);
    void OnCharTyped(QChar ch);

    void AddRow(int nRow, ParameterDef* pParam);
    void OnItemChanged(QTableWidgetItem* pItem);
    // Puts the text in the row's Value cell now.
    void SetValueText(int nRow, const QString& strText);
    // Shows a new value of a parameter: at once when none was shown within
    // the repaint interval, else with the others at its end, so that the list
    // repaints its values at most ten times a second however fast the line
    // brings them. The channel rows change together once a cycle and are
    // set at once.
    void ShowValueText(int nRow, const QString& strText);
    void ShowPendingValues();
    int ParameterRowCount() const;
    int ChannelRowCount() const;
    int IndexInGroup(const ParameterDef* pParam) const;

    CEditParam m_editor;
    ViewLinks m_links;
    const ParameterGroup* m_pGroup = nullptr;
    std::int32_t m_nChecked = 0;
    // SetGroup is adding its rows: their ticks are told once, at the end.
    bool m_bFilling = false;

    // Each row's last value, and whether the cell shows it still.
    struct RowValue {
        ValueSnapshot snapshot;  // as received; judged when looked at
        bool bShown = false;     // the cell shows a fresh value
        bool bStale = false;     // it had one, which grew stale or lost its link
    };
    std::vector<RowValue> m_rowValues;
    // Looks for values grown stale while any is shown.
    QTimer m_freshnessTimer;

    // Values that came within the repaint interval, by row, shown at its end.
    QTimer m_valueRepaintTimer;
    std::map<int, QString> m_pendingValueTexts;

    CWindowRegistration m_registration{this};
    CLogWalk m_walk;
    CLogRecorder m_recorder;
};
