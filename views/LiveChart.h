// The live chart beside the live data list: a strip for every ticked row,
// parameters and auxiliary channels alike, over the last 30, 60, 120 or 300
// seconds, scrolling as the list shows new values. It takes its values where
// the list shows them, so it draws what is shown and recorded and asks the
// vehicle for nothing. Recording starts and stops are marked; hovering shows
// the values at that time; "Pause" freezes the drawing while polling and
// recording go on ("Resume" and "Paused" on the time axis say so).
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "logfile/LiveSampleSource.h"

class CCursorTable;
class CLogView;
class CStripChart;
class QComboBox;
class QToolButton;
struct ParameterDef;

class CLiveChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int WINDOW_CHOICES_SECONDS[] = {30, 60, 120, 300};

    explicit CLiveChart(QWidget* pParent = nullptr);
    ~CLiveChart() override;

    // Follows the list: its ticked rows, the values it shows and its
    // recording. The list must outlive the chart or be followed no more
    // (nullptr) first.
    void Follow(CLogView* pList);
    // Seconds of the local day, never going back; tests set their own.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

    int WindowSeconds() const;
    // One of WINDOW_CHOICES_SECONDS; any other leaves the choice as it is.
    void SetWindowSeconds(int seconds);
    bool IsPaused() const;
    void SetPaused(bool bPaused);

    // Draws what came since the last drawing now, rather than with the next
    // tick of the redraw timer.
    void Redraw();

    const CLiveSampleSource& Source() const { return m_source; }
    CStripChart* Chart() const { return m_pChart; }
    CCursorTable* Cursors() const { return m_pCursors; }

signals:
    // The user chose another time window.
    void WindowChosen(int seconds);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPausedState(bool bPaused);
    void OnCheckedRowsChanged();
    void OnValueShown(const ParameterDef* pParam, float value);
    void OnRecordingChanged(bool bRecording);
    void UpdateCursorTable();
    void UpdateTimeMarks();
    double Now();

    CLogView* m_pList = nullptr;
    CLiveSampleSource m_source;
    CStripChart* m_pChart = nullptr;
    CCursorTable* m_pCursors = nullptr;
    QComboBox* m_pWindow = nullptr;
    QToolButton* m_pPause = nullptr;
    // Values come up to 60 times a second; the chart draws at most at the
    // timer's pace, and only when something came.
    QTimer m_redrawTimer;
    struct RecordingMark {
        double time;
        bool bStart;
    };
    std::vector<RecordingMark> m_recordingMarks;
    // Each parameter's colour for the session, by the order it was first
    // ticked: unticking another does not recolour it.
    std::map<std::uintptr_t, std::size_t> m_colourOfKey;
    std::function<double()> m_clock;
};
