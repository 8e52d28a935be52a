// The live chart following the live data list on the offscreen platform:
// ticking and unticking rows adds and removes strips, values the list shows
// land in the chart at their times, hovering reads them back, "Pause" freezes
// the drawing but not the sampling, and recording starts and stops are marked.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>

#include <qcustomplot.h>

#include "LogViewRig.h"
#include "views/CursorTable.h"
#include "views/LiveChart.h"
#include "views/StripChart.h"

namespace {

// Positions in the first group ("Logging (Stock MAF)").
constexpr int ROW_ENGINE_SPEED = 0;
constexpr int ROW_COOLANT = 3;
constexpr int FIRST_GROUP_ROWS = 39;

class LiveChartTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        chart.SetClock([this] { return now; });
        chart.resize(800, 500);
        chart.Follow(&view);
    }
    void TearDown() override
    {
        chart.Follow(nullptr);
        LogViewTest::TearDown();
    }
    std::vector<std::string> ChannelNames() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < chart.Source().ChannelCount(); ++i)
            names.push_back(chart.Source().Channel(i).name);
        return names;
    }
    int PixelOf(double time) const
    {
        const QCPAxis* pAxis = chart.Chart()->Plot()->axisRect(0)->axis(QCPAxis::atBottom);
        return static_cast<int>(std::lround(pAxis->coordToPixel(time)));
    }

    double now = 36000.0;  // 10:00:00
    CLiveChart chart;
};

TEST_F(LiveChartTest, TickingAndUntickingRowsAddsAndRemovesStrips)
{
    CFakeAuxProtocol aux(1);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    EXPECT_EQ(chart.Chart()->StripCount(), 0);

    Check(ROW_COOLANT);
    Check(FIRST_GROUP_ROWS);  // the auxiliary channel
    Check(ROW_ENGINE_SPEED);
    // Strips follow the rows' order, whatever the order of ticking.
    EXPECT_EQ(chart.Chart()->StripCount(), 3);
    EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Engine Speed", "Coolant Temperature", "Channel A"}));
    EXPECT_EQ(chart.Source().Channel(0).unit, "RPM");
    EXPECT_EQ(chart.Cursors()->Table()->rowCount(), 3);

    Check(ROW_ENGINE_SPEED, false);
    EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Coolant Temperature", "Channel A"}));
    EXPECT_EQ(chart.Chart()->StripCount(), 2);
    view.SetGroup(nullptr);
    EXPECT_EQ(chart.Chart()->StripCount(), 0);
}

TEST_F(LiveChartTest, ValuesTheListShowsAppearAtTheirTimes)
{
    chart.show();
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    LinkUp();
    const ParameterDef* pSpeed = Row(ROW_ENGINE_SPEED);
    // Every reply at its own time; the chart must hold exactly what was shown.
    std::map<const ParameterDef*, std::vector<std::pair<double, float>>> shown;
    for (int i = 0; i < 20; ++i) {
        now = 36000.0 + i * 0.25;
        const ParameterDef* pParam = LastRequest();
        Reply(static_cast<std::uint8_t>(10 + i));
        shown[pParam].emplace_back(now, pParam->RawToValue(static_cast<std::uint8_t>(10 + i), false));
    }
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [pParam, samples] : shown) {
        const auto channel = chart.Source().Find(reinterpret_cast<std::uintptr_t>(pParam));
        ASSERT_TRUE(channel.has_value());
        const CSampleRing& ring = chart.Source().Ring(*channel);
        ASSERT_EQ(ring.Size(), samples.size());
        for (std::size_t k = 0; k < samples.size(); ++k) {
            EXPECT_EQ(ring.Times()[k], samples[k].first);
            EXPECT_FLOAT_EQ(ring.Values()[k], samples[k].second);
        }
    }
    const auto& speed = shown[pSpeed];

    // Drawn on the next tick: the real points, the window ending at the newest.
    chart.Redraw();
    EXPECT_EQ(chart.Chart()->DrawnPoints(0), static_cast<int>(speed.size()));
    EXPECT_EQ(chart.Chart()->TimeRange(), std::make_pair(now - 30, now));
    chart.SetWindowSeconds(120);
    EXPECT_EQ(chart.Chart()->TimeRange(), std::make_pair(now - 120, now));

    // Hovering reads the value at that time, as in the log viewer.
    chart.SetWindowSeconds(30);
    const auto [time, value] = speed[2];
    chart.Chart()->Plot()->replot(QCustomPlot::rpImmediateRefresh);
    QTest::mouseMove(chart.Chart()->Plot(), QPoint(PixelOf(time) + 1, 40));
    ASSERT_TRUE(chart.Chart()->Cursor().has_value());
    EXPECT_EQ(chart.Cursors()->Table()->item(0, 1)->text(), QString::number(double(value), 'f', pSpeed->decimals));
}

TEST_F(LiveChartTest, PauseFreezesTheChartWhileSamplingGoesOn)
{
    chart.show();
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    LinkUp();
    Reply(20);
    chart.Redraw();
    const auto frozen = chart.Chart()->TimeRange();

    chart.SetPaused(true);
    now += 12.0;
    Reply(21);
    Reply(22);
    chart.Redraw();
    EXPECT_EQ(chart.Source().Ring(0).Size(), 3u);  // sampled all the same
    EXPECT_EQ(chart.Chart()->TimeRange(), frozen);
    EXPECT_EQ(chart.Chart()->DrawnPoints(0), 1);
    // Ticking a row while paused changes the strips, not the time range.
    Check(ROW_COOLANT);
    EXPECT_EQ(chart.Chart()->StripCount(), 2);
    EXPECT_EQ(chart.Chart()->TimeRange(), frozen);

    chart.SetPaused(false);
    EXPECT_EQ(chart.Chart()->TimeRange().second, now);
    EXPECT_EQ(chart.Chart()->DrawnPoints(0), 3);
}

TEST_F(LiveChartTest, PausedChartSaysSoOnItsButtonAndTimeAxis)
{
    chart.show();
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    auto* pButton = chart.findChild<QToolButton*>("chartPause");
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->text(), "Pause");
    EXPECT_EQ(chart.Chart()->TimeAxis()->ShownLabel(), "Time of day");

    pButton->click();
    EXPECT_TRUE(chart.IsPaused());
    EXPECT_EQ(pButton->text(), "Resume");
    EXPECT_EQ(chart.Chart()->TimeAxis()->ShownLabel(), "Paused");
    // The strips change while paused; the note stays.
    Check(ROW_COOLANT);
    EXPECT_EQ(chart.Chart()->TimeAxis()->ShownLabel(), "Paused");

    pButton->click();
    EXPECT_FALSE(chart.IsPaused());
    EXPECT_EQ(pButton->text(), "Pause");
    EXPECT_EQ(chart.Chart()->TimeAxis()->ShownLabel(), "Time of day");
}

TEST_F(LiveChartTest, RecordingStartAndStopAreMarked)
{
    QTemporaryDir dir;
    view.strPromptAnswer = QDir(dir.path()).filePath("drive.csv");
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    view.StartRecording();
    ASSERT_TRUE(view.IsRecording());
    EXPECT_EQ(chart.Chart()->TimeMarkCount(), 1);
    view.StartRecording();  // already recording: no second mark
    EXPECT_EQ(chart.Chart()->TimeMarkCount(), 1);
    now += 5;
    view.StopRecording();
    view.StopRecording();
    EXPECT_EQ(chart.Chart()->TimeMarkCount(), 2);
    // Marks stay across changes of the strips.
    Check(ROW_COOLANT);
    EXPECT_EQ(chart.Chart()->TimeMarkCount(), 2);
    // A mark older than the longest window is dropped with the next one.
    now += CLiveSampleSource::MAX_WINDOW_SECONDS + 10;
    view.StartRecording();
    EXPECT_EQ(chart.Chart()->TimeMarkCount(), 1);
}

}  // namespace
