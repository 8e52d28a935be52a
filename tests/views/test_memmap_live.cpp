// The engine's cell on the memory map, placed by the values the live data
// list shows: a stream of replies posted to the list as the protocol posts
// them moves the marker, ticking the axis parameters through the map's
// "Follow Engine" starts their polling, stale or unticked values take the
// marker away, and values in imperial units land in the cells of labels in
// metric ones.
#include <QPushButton>
#include <QTest>

#include "LogViewRig.h"
#include "tests/support/EventLoopWait.h"
#include "views/MapInfoBar.h"
#include "views/MemMapView.h"

namespace {

constexpr int ROW_ENGINE_LOAD = 5;  // "Engine Load" in the first group
constexpr std::int64_t START_MS = 1'000'000;
// Far longer than three polling cycles of the fake protocol.
constexpr std::int64_t LONG_SILENCE_MS = 60'000;

// A map view on a clock the test sets.
class CTestMapView : public CMemMapView {
public:
    std::int64_t nowMs = START_MS;

protected:
    std::int64_t NowMs() const override { return nowMs; }
};

class MemMapLiveTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        map.resize(1000, 400);
        map.show();
        map.FollowList(&view);
    }
    void TearDown() override
    {
        map.SetMap(nullptr);
        map.FollowList(nullptr);
        LogViewTest::TearDown();
    }

    std::optional<MapCell> Marker() const { return map.EngineCell().Cell(map.nowMs); }
    // Answers the walk's requests as the protocol would, the engine speed
    // with speedRaw and the other ticked row with raw, until both have had
    // a reply (a restart of the walk may ask for one twice).
    void Answer(std::uint8_t speedRaw, std::uint8_t raw)
    {
        bool bSpeed = false, bOther = false;
        for (int i = 0; i < 4 && !(bSpeed && bOther); ++i) {
            const bool bIsSpeed = LastRequest() == Row(ROW_ENGINE_SPEED);
            Reply(bIsSpeed ? speedRaw : raw);
            (bIsSpeed ? bSpeed : bOther) = true;
        }
        ASSERT_TRUE(bSpeed && bOther);
    }
    QString Status() const { return map.InfoBar()->StatusText(); }
    QString Notice() const { return map.InfoBar()->FollowNotice(); }

    CTestMapView map;
};

const MemoryMapDef& KnockCounts()
{
    return FirstEmbeddedModule().memoryMaps.at(2);
}

}  // namespace

TEST_F(MemMapLiveTest, TheMarkerFollowsTheValuesTheListShows)
{
    view.SetGroup(&Group(0));
    map.SetMap(&KnockCounts());
    EXPECT_EQ(Notice(), "Engine Speed and Engine Load are not ticked in the live data list.");
    EXPECT_EQ(Status(), "Engine Speed (no fresh value), Engine Load (no fresh value)");
    // One line: the reason, not its echo in the values.
    EXPECT_EQ(map.InfoBar()->LineText(), Notice());
    EXPECT_LE(map.InfoBar()->height(), map.InfoBar()->FollowButton()->sizeHint().height() + 4);
    ASSERT_TRUE(map.InfoBar()->FollowButton()->isVisible());
    LinkUp();

    // "Follow Engine" ticks both in the list, which starts polling them.
    QTest::mouseClick(map.InfoBar()->FollowButton(), Qt::LeftButton);
    EXPECT_EQ(view.item(ROW_ENGINE_SPEED, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(view.item(ROW_ENGINE_LOAD, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(Notice(), "");
    EXPECT_TRUE(map.InfoBar()->FollowButton()->isChecked());
    EXPECT_EQ(map.InfoBar()->LineText(), Status());
    ASSERT_FALSE(protocol.calls.empty());

    struct Step {
        std::uint8_t speedRaw;  // 25 RPM a count
        std::uint8_t loadRaw;   // 0.390625 % a count
        int row;
        int column;
    };
    const Step stream[] = {
        {43, 115, 0, 0},    // 1075 RPM, 44.9 %: the first cell
        {80, 128, 3, 7},    // 2000 RPM and 50 %: halfway on both axes, the higher cells
        {79, 127, 2, 6},    // 1975 RPM, 49.6 %: just below both
        {255, 255, 10, 15}, // 6375 RPM, 99.6 %
        {0, 0, 0, 0},       // below the first labels
    };
    for (const Step& step : stream) {
        SCOPED_TRACE(step.speedRaw);
        Answer(step.speedRaw, step.loadRaw);
        ASSERT_TRUE(Marker());
        EXPECT_EQ(*Marker(), (MapCell{step.row, step.column}));
    }
    // The cells passed are shaded, fading over five seconds.
    EXPECT_EQ(map.EngineCell().TrailStrength({10, 15}, map.nowMs), 1.0);
    EXPECT_EQ(map.EngineCell().TrailStrength({0, 0}, map.nowMs), 0.0);  // where the engine is
    map.nowMs += CEngineCell::TRAIL_MS / 2;
    EXPECT_EQ(map.EngineCell().TrailStrength({10, 15}, map.nowMs), 0.5);

    // The map asked the line for nothing: the list's own requests only.
    EXPECT_TRUE(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).empty());
    for (const CFakeOBDProtocol::Call& call : protocol.CallsOf(CFakeOBDProtocol::Call::READ_PARAMETER))
        EXPECT_TRUE(call.pParameter == Row(ROW_ENGINE_SPEED) || call.pParameter == Row(ROW_ENGINE_LOAD));

    // No value for a long time: no marker, and the status line says so.
    map.nowMs += LONG_SILENCE_MS;
    EXPECT_FALSE(Marker());
    EXPECT_TRUE(WaitForCondition(
        [&] { return Status() == "Engine Speed (no fresh value), Engine Load (no fresh value)"; }, 2000))
        << Status().toStdString();

    // Fresh values again: marker and status line come back.
    Answer(80, 128);
    EXPECT_EQ(Marker(), (MapCell{3, 7}));
    EXPECT_TRUE(WaitForCondition([&] { return Status() == "Engine Speed 2000 RPM, Engine Load 50.0 %"; }, 2000))
        << Status().toStdString();

    // Unticking an axis parameter takes the marker away at once.
    Check(ROW_ENGINE_LOAD, false);
    EXPECT_FALSE(Marker());
    EXPECT_EQ(Notice(), "Engine Load is not ticked in the live data list.");
}

TEST_F(MemMapLiveTest, MapsThatCannotPlaceTheEngineShowNoMarker)
{
    view.SetGroup(&Group(0));
    // The long term fuel trims: no axis parameters, labels "1" to "Idle (A/C on)".
    map.SetMap(&FirstEmbeddedModule().memoryMaps.at(0));
    EXPECT_FALSE(map.EngineCell().CanPlace());
    EXPECT_FALSE(map.InfoBar()->isVisible());
    Check(ROW_ENGINE_SPEED);
    Check(ROW_ENGINE_LOAD);
    LinkUp();
    Answer(80, 128);
    EXPECT_FALSE(Marker());

    // Numbers for labels, but not increasing: no marker either.
    MemoryMapDef odd = KnockCounts();
    std::swap(odd.rowLabels[0], odd.rowLabels[1]);
    map.SetMap(&odd);
    EXPECT_FALSE(map.EngineCell().CanPlace());
    Answer(80, 128);
    EXPECT_FALSE(Marker());
    map.SetMap(nullptr);
}

TEST_F(MemMapLiveTest, ImperialValuesArePlacedOnMetricLabels)
{
    // A map of coolant temperature (°C, labels 0, 50 and 90) by engine speed.
    MemoryMapDef map2 = KnockCounts();
    map2.rowAxis = FindParameter(FirstEmbeddedModule(), u"Coolant Temperature");
    map2.rowLabels = {u"0", u"50", u"90"};
    map2.columnLabels = {u"1000", u"3000"};
    struct Case {
        std::uint8_t coolantRaw;  // °C + 50
        int row;
        const char* status;
    };
    for (const bool bImperial : {false, true}) {
        SCOPED_TRACE(bImperial ? "imperial" : "metric");
        view.SetLinks({.pProtocol = &protocol, .bImperialUnits = bImperial});
        map.SetLinks({.pProtocol = &protocol, .bImperialUnits = bImperial});
        view.SetGroup(&Group(0));
        map.SetMap(&map2);
        Check(ROW_ENGINE_SPEED);
        Check(ROW_COOLANT);
        LinkUp();
        const Case cases[] = {
            {119, 1, bImperial ? "Engine Speed 2000 RPM, Coolant Temperature 156 \xC2\xB0" "F"
                               : "Engine Speed 2000 RPM, Coolant Temperature 69 \xC2\xB0" "C"},
            {121, 2, bImperial ? "Engine Speed 2000 RPM, Coolant Temperature 160 \xC2\xB0" "F"
                               : "Engine Speed 2000 RPM, Coolant Temperature 71 \xC2\xB0" "C"},
            {60, 0, bImperial ? "Engine Speed 2000 RPM, Coolant Temperature 50 \xC2\xB0" "F"
                              : "Engine Speed 2000 RPM, Coolant Temperature 10 \xC2\xB0" "C"},
        };
        for (const Case& c : cases) {
            Answer(80, c.coolantRaw);
            ASSERT_TRUE(Marker());
            EXPECT_EQ(*Marker(), (MapCell{c.row, 1}));
            EXPECT_TRUE(WaitForCondition([&] { return Status() == c.status; }, 2000)) << Status().toStdString();
        }
        Check(ROW_ENGINE_SPEED, false);
        Check(ROW_COOLANT, false);
        DispatchMessages();
    }
    map.SetMap(nullptr);
}

// While "Follow Engine" is on, the grid scrolls to keep the engine's cell in
// view below the frozen column labels; off, it stays where the user left it.
TEST_F(MemMapLiveTest, FollowingTheEngineKeepsItsCellInView)
{
    map.resize(260, 150);  // room for a few cells only
    view.SetGroup(&Group(0));
    map.SetMap(&KnockCounts());
    LinkUp();
    QTest::mouseClick(map.InfoBar()->FollowButton(), Qt::LeftButton);
    ASSERT_TRUE(map.IsFollowingEngine());
    CGridCtrl::CGridChild& list = map.GetList();
    auto inView = [&](const MapCell& cell) {
        const QRect rect = list.visualRect(list.model()->index(cell.row + 1, cell.column + 1));
        return rect.top() >= list.rowHeight(0) && rect.left() >= list.columnWidth(0) &&
               rect.bottom() <= list.viewport()->rect().bottom() && rect.right() <= list.viewport()->rect().right();
    };
    Answer(255, 255);  // 6375 RPM, 99.6 %: the last cell
    ASSERT_EQ(Marker(), (MapCell{10, 15}));
    EXPECT_TRUE(inView({10, 15}));
    Answer(43, 115);  // back to the first
    ASSERT_EQ(Marker(), (MapCell{0, 0}));
    EXPECT_TRUE(inView({0, 0}));

    QTest::mouseClick(map.InfoBar()->FollowButton(), Qt::LeftButton);
    EXPECT_FALSE(map.IsFollowingEngine());
    Answer(255, 255);
    EXPECT_FALSE(inView({10, 15}));
}
