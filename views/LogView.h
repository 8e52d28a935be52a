// The live data list in the "Logging" pane: one row per parameter of the
// shown group, then one per channel of the auxiliary input, each with a check
// box, its value and its unit. Checked parameter rows are polled one at a
// time, the next request going out as soon as a value comes back; the same
// check marks choose the columns of the log file, which this view also
// writes (LogRecorder.cpp).
#pragma once

#include <QString>
#include <QTableWidget>
#include <QTimer>

#include <cstdint>
#include <map>
#include <string>

#include "platform/Window.h"
#include "protocols/Protocol.h"
#include "views/EditParam.h"
#include "views/LogFileFormat.h"
#include "views/ViewLinks.h"

struct ParameterDef;
struct ParameterGroup;

// The rate shown for a polling cycle that took dwIntervalMs: cycles per
// second, 1000 for a cycle of no measurable length.
float SampleRateForInterval(std::uint32_t dwIntervalMs);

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

    // Log file (LogRecorder.cpp).
    bool NewLogFile();
    void StartRecording();
    void StopRecording();
    bool IsRecording() const { return m_file >= 0; }
    float GetSampleRate() const { return SampleRateForInterval(m_dwInterval); }
    std::int32_t GetRowCount() const { return m_nRowsRecorded; }
    // The log file's name for the title bar, and its full path; empty until
    // one was chosen.
    const QString& GetLogTitle() const { return m_strLogTitle; }
    const QString& GetLogPath() const { return m_strLogPath; }

    // The tip of a row: name, " (Writeable)" when it can be written, " - " and
    // the description; empty for a row without parameter.
    QString GetInfoTip(int nRow) const;
    // The parameter or channel a row stands for; none outside the rows.
    ParameterDef* GetRowParameter(int nRow) const;
    // How many rows are checked, and the row at which the current polling
    // cycle began (-1 before the first).
    std::int32_t GetCheckedCount() const { return m_nChecked; }
    std::int32_t GetCycleStart() const { return m_nCycleStart; }
    // Values shown since the last repaint of the values that wait for the next.
    bool HasPendingValues() const { return !m_pendingValueTexts.empty(); }
    // The value editor: a child of the list's viewport, hidden until a value is edited.
    CEditParam& GetEditor() { return m_editor; }

    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // The frame calls this where the vehicle protocol's queue is emptied
    // (Connect) or the protocol object goes: the walk's request will never be
    // answered, so the next restart of the walk sends a new one.
    void OnRequestsDropped();

signals:
    // The log file could not be opened or written; recording is off. The
    // text says which file, why, and what was kept.
    void LogFileFailed(const QString& strMessage);
protected:
    // Asks the user for the log file, starting from strPath; the save dialog
    // by default. Tests replace it.
    virtual bool PromptLogPath(QString& strPath);
    // The time of day written at the start of each row.
    virtual LocalTimeOfDay ReadLocalTime() const { return CurrentLocalTimeOfDay(); }

    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The list's own label editing is always refused; the gesture only serves
    // to open the value editor.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    // Polling walk (LogWalk.cpp).
    void RequestNext();
    void StartCycle();
    void RestartWalk();
    void OnDropFence();
    void OnReadParameter(std::uint32_t raw, const ParameterDef* pParam);
    void UpdateValue(const ParameterDef* pParam, float value);
    // With only channel rows checked no reply drives the cycles: a clock
    // does, while an auxiliary input exists.
    void UpdateChannelCycles();
    void OnChannelCycle();
    bool HasCheckedParameterRow() const;

    // Log file (LogRecorder.cpp).
    void RecordValue(int nIndex, const QString& strText);
    // A row of the logged channels alone, for a cycle without parameters.
    void RecordChannelRow();
    // Writes the header block when the selection has none yet; false when
    // that write failed (recording has then stopped).
    bool WriteHeaderIfDue();
    // The line break, the time and the channel fields that begin a row.
    std::string StartRow();
    bool WriteLog(const std::string& piece);
    // A write failed with errno nError: cut the file back to its last whole
    // row, close it and say so.
    void FailRecording(int nError);
    void CloseLogFile();
    std::string ChannelFields() const;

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
    bool IsRowChecked(int nRow) const;
    int IndexInGroup(const ParameterDef* pParam) const;

    QString m_strLogTitle;
    CEditParam m_editor;
    ViewLinks m_links;
    const ParameterGroup* m_pGroup = nullptr;
    std::int32_t m_nChecked = 0;
    std::int32_t m_nCurrent = 0;
    std::int32_t m_nCycleStart = -1;
    QString m_strLogPath;
    int m_file = -1;
    bool m_bHeaderWritten = false;
    bool m_bRowOpen = false;
    std::uint32_t m_dwLastCycle = 0;
    std::uint32_t m_dwInterval = 0;
    std::int32_t m_nRowsRecorded = 0;

    // The one request of the walk that is on its way: the parameter asked for
    // and how many byte replies it still owes. The walk sends only while none
    // is on its way, and a restart only moves its position, so never more
    // than one circulates.
    const ParameterDef* m_pRequested = nullptr;
    int m_nRepliesDue = 0;
    // Replies of dropped requests may still be queued for this view. Each drop
    // posts this message to the view itself; until the last one is delivered,
    // a reply answers a dropped request and must not advance the walk, or a
    // request sent meanwhile would gain a twin.
    static constexpr std::uint32_t WM_LOGVIEW_DROP_FENCE = WM_APP + 0x40;
    int m_nDropFences = 0;

    // The file's length after its last whole row or header block, where a
    // failed write cuts it back to, and the whole rows written since
    // recording started.
    long long m_nKeptLength = 0;
    int m_nRowsWritten = 0;

    QTimer m_channelCycleTimer;
    // Values that came within the repaint interval, by row, shown at its end.
    QTimer m_valueRepaintTimer;
    std::map<int, QString> m_pendingValueTexts;

    CWindowRegistration m_registration{this};

public:
    // The unit label a row shows.
    QString GetRowUnits(int nRow) const;

signals:
    // A row shows a new value of its parameter or channel (display units).
    void ValueShown(const ParameterDef* pParam, float value);
    // Rows were ticked or unticked, or the list shows other rows.
    void CheckedRowsChanged();
    void RecordingChanged(bool bRecording);
};
