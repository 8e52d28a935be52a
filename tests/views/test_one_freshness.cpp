// One freshness rule for every reader: when the polling cycle (the sampling
// period) or the controller's packet period changes, the list's cell, the
// map's engine marker, the chart's gap and the log's field all go stale at
// the new limit together, to the millisecond.
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <iterator>

#include "LogViewRig.h"
#include "tests/support/EventLoopWait.h"
#include "views/MemMapView.h"

namespace {

constexpr int ROW_ENGINE_LOAD = 5;  // "Engine Load" in the first group
constexpr std::uint8_t SPEED_RAW = 80;  // 2000 RPM
constexpr std::uint8_t LOAD_RAW = 128;  // 50 %: with the speed, cell {3, 7} of the knock map
// Several of the list's freshness checks, on a loaded machine.
constexpr int FRESHNESS_SETTLE_MS = 400;

// A map view on the list's clock.
class CRigClockMapView : public CMemMapView {
protected:
    std::int64_t NowMs() const override { return g_dwRigTick; }
};

class OneFreshnessTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        view.strPromptAnswer = dir.filePath("drive.csv");
        aux.SetLinkUp(true);
        view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
        view.SetGroup(&Group(0));
        map.resize(1000, 400);
        map.show();
        map.FollowList(&view);
        map.SetMap(&FirstEmbeddedModule().memoryMaps.at(2));
        QObject::connect(&view, &CLogView::ValueShown, [this](const ParameterDef* pParam, float value) {
            if (pParam == Row(ROW_ENGINE_SPEED))
                lastSpeedDrawn = value;
        });
        aux.SetRaw(0, 147);
        Check(FIRST_GROUP_ROWS);
        Check(ROW_ENGINE_LOAD);
        ASSERT_TRUE(view.NewLogFile());
        view.StartRecording();
        Check(ROW_ENGINE_SPEED);
        LinkUp();
    }
    void TearDown() override
    {
        map.SetMap(nullptr);
        map.FollowList(nullptr);
        LogViewTest::TearDown();
        view.SetLinks({.pProtocol = &protocol});
    }
    // Answers the request on its way, as the ECU would.
    void Answer() { Reply(LastRequest() == Row(ROW_ENGINE_SPEED) ? SPEED_RAW : LOAD_RAW); }
    // Answers until a cycle begins now (the channel rows take their
    // readings) and its log row is begun by the engine speed's answer.
    void OpenCycleAndRow()
    {
        do
            Answer();
        while (LastRequest() != Row(ROW_ENGINE_SPEED));
        Answer();
    }
    // The channel's field in the last row of the log.
    std::string LastChannelField() const
    {
        std::ifstream in(view.GetLogPath().toStdString(), std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string row = file.substr(file.rfind("\r\n") + 2);
        const std::size_t first = row.find(',') + 1;
        return row.substr(first, row.find(',', first) - first);
    }
    QString Cell(int nRow) const { return view.item(nRow, CLogView::COLUMN_VALUE)->text(); }
    std::optional<MapCell> Marker() const { return map.EngineCell().Cell(g_dwRigTick); }

    QTemporaryDir dir;
    CFakeAuxProtocol aux{1};
    CRigClockMapView map;
    float lastSpeedDrawn = 0.0f;
};

}  // namespace

TEST_F(OneFreshnessTest, EveryReaderFollowsTheSamplingPeriod)
{
    struct Pace {
        const char* what;
        std::uint32_t replyGapMs;      // two replies a cycle
        std::uint32_t packetPeriodMs;  // the controller's
        std::uint32_t parameterLimitMs;
        std::uint32_t channelLimitMs;
    };
    const Pace paces[] = {
        {"slow cycle, slow packets", 400, 200, 3 * 800, 5 * 200},
        {"fast cycle, packets of no known period", 100, 0, 1000, 500},
        {"slow again", 600, 150, 3 * 1200, 5 * 150},
    };
    for (const Pace& pace : paces) {
        SCOPED_TRACE(pace.what);
        aux.dwPacketPeriodMs = pace.packetPeriodMs;
        // A few whole cycles at this pace, each begun by the engine speed:
        // the walk measures it.
        for (int i = 0; i < 3 && LastRequest() != Row(ROW_ENGINE_SPEED); ++i)
            Answer();
        std::uint32_t dwSpeedAt = 0;
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(LastRequest(), Row(ROW_ENGINE_SPEED));
            dwSpeedAt = g_dwRigTick;
            Answer();
            g_dwRigTick += pace.replyGapMs;
            Answer();
            g_dwRigTick += pace.replyGapMs;
        }
        EXPECT_EQ(view.GetSamplingPeriodMs(Row(ROW_ENGINE_SPEED)), 2 * pace.replyGapMs);

        // The engine speed, answered last at dwSpeedAt, is fresh to its limit...
        g_dwRigTick = dwSpeedAt + pace.parameterLimitMs;
        EXPECT_EQ(view.GetValueSnapshot(ROW_ENGINE_SPEED).value, 2000.0);
        EXPECT_EQ(Marker(), (MapCell{3, 7}));
        ASSERT_TRUE(RunEventLoopPast(FRESHNESS_SETTLE_MS));
        EXPECT_EQ(Cell(ROW_ENGINE_SPEED), "2000");
        EXPECT_FLOAT_EQ(lastSpeedDrawn, 2000.0f);
        // ...and stale a millisecond later, for every reader.
        g_dwRigTick += 1;
        EXPECT_FALSE(view.GetValueSnapshot(ROW_ENGINE_SPEED).bFresh);
        EXPECT_FALSE(view.GetValueSnapshot(ROW_ENGINE_SPEED).value);
        EXPECT_FALSE(Marker()) << "the map judges by the same rule";
        ASSERT_TRUE(RunEventLoopPast(FRESHNESS_SETTLE_MS));
        EXPECT_EQ(Cell(ROW_ENGINE_SPEED), "");
        EXPECT_TRUE(std::isnan(lastSpeedDrawn)) << "the chart draws a gap";

        // The channel, received at dwChannelAt, goes into the log's rows to
        // its limit and no further.
        const std::uint32_t dwChannelAt = g_dwRigTick;
        aux.SetRaw(0, 147);
        g_dwRigTick = dwChannelAt + pace.channelLimitMs;
        OpenCycleAndRow();
        EXPECT_EQ(LastChannelField(), "14.7");
        EXPECT_EQ(Cell(FIRST_GROUP_ROWS), "14.7");
        g_dwRigTick += 1;
        OpenCycleAndRow();
        EXPECT_EQ(LastChannelField(), "");
        EXPECT_EQ(Cell(FIRST_GROUP_ROWS), "");
        EXPECT_FALSE(view.GetValueSnapshot(FIRST_GROUP_ROWS).value);
    }
}
