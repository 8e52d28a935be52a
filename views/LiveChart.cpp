/*
 * Charts the values the followed list shows, one strip per ticked, logged row. Follow connects the
 * list's signals. OnCheckedRowsChanged rebuilds the channels of m_source, which both the strip
 * chart and the cursor table read. OnValueShown appends a timed sample and arms a single-shot
 * timer. When it fires, Redraw refreshes the chart and cursor table unless the chart is paused or
 * hidden. Recording starts and stops become time marks. The window combo sets the time span of
 * both the source and the chart.
 */
#include "views/LiveChart.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "definitions/Definitions.h"
#include "views/CursorTable.h"
#include "views/LogView.h"
#include "views/StripChart.h"

namespace {

// Ten frames a second scroll a 30 s window by a few pixels a frame: smooth
// enough to read, cheap enough to leave the program idle between values.
constexpr int REDRAW_INTERVAL_MS = 100;
const QColor RECORDING_STARTED_COLOUR(0, 150, 0);
const QColor RECORDING_STOPPED_COLOUR(200, 0, 0);

// A parameter's address is its channel key: the same definition always maps to the same channel
// for as long as it lives.
std::uintptr_t KeyOf(const ParameterDef* pParam)
{
    return reinterpret_cast<std::uintptr_t>(pParam);
}

// Seconds since local midnight when first asked, then counted on the
// monotonic clock, so a clock set back or a midnight does not reorder samples.
double LocalSecondsOfDay()
{
    // Both statics are set once, on the first call. After that, only monotonic elapsed time is
    // added. E.g. a first call at 23:59:50 gives 86390, and ten seconds later this returns 86400,
    // not 0.
    static const double start = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    static const QElapsedTimer elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return start + static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
}

}  // namespace

// The default clock; SetClock replaces it.
CLiveChart::CLiveChart(QWidget* pParent) : QWidget(pParent), m_clock(LocalSecondsOfDay)
{
    m_pWindow = new QComboBox;
    m_pWindow->setObjectName(QStringLiteral("chartWindow"));
    // Each item's data holds its seconds, which WindowSeconds reads and SetWindowSeconds searches.
    for (int seconds : WINDOW_CHOICES_SECONDS)
        m_pWindow->addItem(tr("%1 s").arg(seconds), seconds);
    m_pPause = new QToolButton;
    m_pPause->setObjectName(QStringLiteral("chartPause"));
    m_pPause->setText(tr("Pause"));
    m_pPause->setCheckable(true);
    m_pPause->setToolTip(tr("Freeze the chart; polling and recording go on"));

    auto* pBar = new QHBoxLayout;
    pBar->setContentsMargins(4, 2, 4, 2);
    pBar->addWidget(new QLabel(tr("Last")));
    pBar->addWidget(m_pWindow);
    pBar->addWidget(m_pPause);
    pBar->addStretch(1);

    m_pChart = new CStripChart;
    m_pCursors = new CCursorTable;
    auto* pSplit = new QSplitter(Qt::Vertical);
    pSplit->addWidget(m_pChart);
    pSplit->addWidget(m_pCursors);
    pSplit->setStretchFactor(0, 3);
    pSplit->setStretchFactor(1, 1);
    pSplit->setSizes({300, 100});

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addLayout(pBar);
    pLayout->addWidget(pSplit, 1);

    // Single-shot and only started by a value, so values arriving within the interval share one
    // redraw. At 60 values a second that is at most about ten redraws.
    m_redrawTimer.setSingleShot(true);
    m_redrawTimer.setInterval(REDRAW_INTERVAL_MS);
    connect(&m_redrawTimer, &QTimer::timeout, this, &CLiveChart::Redraw);
    // activated fires only on a user's choice, so SetWindowSeconds does not emit WindowChosen.
    // currentIndexChanged fires for both kinds of change.
    connect(m_pWindow, &QComboBox::activated, this, [this] { emit WindowChosen(WindowSeconds()); });
    connect(m_pWindow, &QComboBox::currentIndexChanged, this, [this] {
        m_source.SetRangeWindow(WindowSeconds());
        m_pChart->SetFollowWindow(WindowSeconds());
        if (!IsPaused())
            m_pChart->Refresh();
    });
    // toggled also fires from SetPaused. Leaving pause redraws at once instead of waiting for the
    // next value.
    connect(m_pPause, &QToolButton::toggled, this, [this](bool bPaused) {
        ShowPausedState(bPaused);
        if (!bPaused)
            Redraw();
    });
    connect(m_pChart, &CStripChart::CursorMoved, this, &CLiveChart::UpdateCursorTable);
    connect(m_pChart, &CStripChart::MarkerChanged, this, &CLiveChart::UpdateCursorTable);

    // The first item became current when it was added, before the handler above was connected, so
    // the initial window is applied by hand here.
    m_source.SetRangeWindow(WindowSeconds());
    m_pChart->SetFollowWindow(WindowSeconds());
    m_pChart->SetSource(&m_source);
    m_pCursors->SetSource(&m_source);
}

CLiveChart::~CLiveChart()
{
    // Follow(nullptr) ends with OnCheckedRowsChanged, which may hand the source to both views
    // again. The detaching below must therefore come after it. m_source, a member, is destroyed
    // before QWidget's destructor deletes the child views, so they must not keep pointing at it.
    Follow(nullptr);
    m_pChart->SetSource(nullptr);
    m_pCursors->SetSource(nullptr);
}

void CLiveChart::Follow(CLogView* pList)
{
    // Drops every connection from the old list to this chart, not only the three made below.
    if (m_pList)
        disconnect(m_pList, nullptr, this, nullptr);
    m_pList = pList;
    if (m_pList) {
        connect(m_pList, &CLogView::CheckedRowsChanged, this, &CLiveChart::OnCheckedRowsChanged);
        connect(m_pList, &CLogView::ValueShown, this, &CLiveChart::OnValueShown);
        connect(m_pList, &CLogView::RecordingChanged, this, &CLiveChart::OnRecordingChanged);
    }
    // Brings the channels in line with the new list at once; with no list they become empty.
    OnCheckedRowsChanged();
}

int CLiveChart::WindowSeconds() const
{
    return m_pWindow->currentData().toInt();
}

void CLiveChart::SetWindowSeconds(int seconds)
{
    const int index = m_pWindow->findData(seconds);
    if (index >= 0)
        m_pWindow->setCurrentIndex(index);
}

bool CLiveChart::IsPaused() const
{
    return m_pPause->isChecked();
}

void CLiveChart::SetPaused(bool bPaused)
{
    m_pPause->setChecked(bPaused);
}

void CLiveChart::ShowPausedState(bool bPaused)
{
    // The button offers what it does next; the chart says why it stands still.
    m_pPause->setText(bPaused ? tr("Resume") : tr("Pause"));
    m_pPause->setToolTip(bPaused ? tr("Draw the chart again from the newest values")
                                 : tr("Freeze the chart; polling and recording go on"));
    m_pChart->SetTimeAxisNote(bPaused ? tr("Paused") : QString());
}

void CLiveChart::OnCheckedRowsChanged()
{
    std::vector<LiveChannel> channels;
    // The m_pList test in the loop condition makes a null list yield no channels; rows without a
    // parameter, or whose parameter is not logged, are skipped.
    for (int row = 0; m_pList && row < m_pList->rowCount(); ++row) {
        const ParameterDef* pParam = m_pList->GetRowParameter(row);
        if (!pParam || !pParam->logged)
            continue;
        channels.push_back({KeyOf(pParam),
                            {QString::fromStdU16String(pParam->name).toStdString(),
                             m_pList->GetRowUnits(row).toStdString(), pParam->decimals}});
    }
    // The same list again (a repeated notice) leaves the chart as it is.
    bool bSame = channels.size() == m_source.ChannelCount();
    for (std::size_t i = 0; bSame && i < channels.size(); ++i) {
        const SourceChannel have = m_source.Channel(i);
        bSame = m_source.Find(channels[i].key) == i && have.name == channels[i].info.name &&
                have.unit == channels[i].info.unit;
    }
    if (bSame)
        return;
    // Taken before the channels change, so a paused chart can be put back on the same stretch of
    // time below.
    const auto range = m_pChart->TimeRange();
    std::vector<QColor> colours;
    for (const LiveChannel& channel : channels)
        colours.push_back(CStripChart::ChannelColour(
            m_colourOfKey.try_emplace(channel.key, m_colourOfKey.size()).first->second));
    m_pChart->SetChannelColours(std::move(colours));
    m_source.SetChannels(channels);
    m_pChart->SetSource(&m_source);
    m_pCursors->SetSource(&m_source);
    UpdateTimeMarks();
    if (IsPaused())
        m_pChart->SetTimeRange(range.first, range.second);
    else
        m_pChart->Refresh();
}

void CLiveChart::OnValueShown(const ParameterDef* pParam, float value)
{
    // Values for parameters that are not charted are dropped.
    const auto channel = m_source.Find(KeyOf(pParam));
    if (!channel)
        return;
    m_source.Append(*channel, Now(), value);
    // Starting only when idle keeps a steady stream of values from pushing the redraw back
    // forever.
    if (!m_redrawTimer.isActive())
        m_redrawTimer.start();
}

void CLiveChart::OnRecordingChanged(bool bRecording)
{
    const double now = Now();
    m_recordingMarks.push_back({now, bRecording});
    // Marks older than the longest window can never be shown again.
    std::erase_if(m_recordingMarks, [now](const RecordingMark& mark) {
        // Marks older than the longest window are pruned at each change, so the list stays
        // bounded.
        return mark.time < now - CLiveSampleSource::MAX_WINDOW_SECONDS;
    });
    UpdateTimeMarks();
}

void CLiveChart::UpdateTimeMarks()
{
    std::vector<StripTimeMark> marks;
    for (const RecordingMark& mark : m_recordingMarks) {
        if (mark.bStart)
            marks.push_back({mark.time, tr("Recording"), RECORDING_STARTED_COLOUR});
        else
            marks.push_back({mark.time, tr("Stopped"), RECORDING_STOPPED_COLOUR});
    }
    m_pChart->SetTimeMarks(marks);
}

void CLiveChart::Redraw()
{
    // Stopping the timer means a direct call does not leave a second, redundant redraw pending.
    m_redrawTimer.stop();
    // A hidden chart keeps its samples and draws when it is shown.
    if (IsPaused() || !isVisible())
        return;
    m_pChart->Refresh();
    UpdateCursorTable();
}

void CLiveChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Samples gathered while hidden are drawn as soon as the chart is shown.
    Redraw();
}

void CLiveChart::UpdateCursorTable()
{
    // Also run on every cursor or marker change from the chart, so the table follows the pointer
    // between redraws.
    m_pCursors->Update(m_pChart->Cursor(), m_pChart->Marker());
}

double CLiveChart::Now()
{
    // Every sample and mark is timed by this one clock, so a test clock set with SetClock governs
    // them all.
    return m_clock();
}
