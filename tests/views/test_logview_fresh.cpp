// Only live values are shown as live: a parameter's value empties once it is
// older than three cycle times (at least a second), a channel's once its
// reading is older than half a second (five packets where longer), every value once its link goes; the tip then says how old
// the last one is, and the chart gets a gap. Replies and link notices come
// through the list's window handle, as the protocols post them.
#include <QTest>

#include <cmath>
#include <vector>

#include "LogViewRig.h"
#include "tests/support/EventLoopWait.h"

namespace {

struct Shown {
    const ParameterDef* pParam;
    float value;
};

class LogViewFreshTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        QObject::connect(&view, &CLogView::ValueShown,
                         [this](const ParameterDef* pParam, float value) { shown.push_back({pParam, value}); });
    }
    // Moves the clock and lets the list look at its values.
    void Age(std::uint32_t dwMs)
    {
        g_dwRigTick += dwMs;
        ASSERT_TRUE(RunEventLoopPast(FRESHNESS_SETTLE_MS));
    }
    bool ChartGotGapFor(const ParameterDef* pParam) const
    {
        return !shown.empty() && shown.back().pParam == pParam && std::isnan(shown.back().value);
    }
    QString Cell(int nRow) const { return view.item(nRow, CLogView::COLUMN_VALUE)->text(); }

    // Several of the list's freshness checks, on a loaded machine.
    static constexpr int FRESHNESS_SETTLE_MS = 400;
    std::vector<Shown> shown;
};

TEST_F(LogViewFreshTest, ParameterValueEmptiesAfterThreeCyclesOrASecond)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    LinkUp();
    for (int i = 0; i < 3; ++i) {
        g_dwRigTick += 500;  // cycles of half a second: stale after 1.5 s
        Reply(100);
    }
    EXPECT_EQ(Value(ROW_ENGINE_SPEED), "2500");
    Age(1500);
    EXPECT_EQ(Cell(ROW_ENGINE_SPEED), "2500");  // exactly at the limit: still fresh
    Age(1);
    EXPECT_EQ(Cell(ROW_ENGINE_SPEED), "");
    EXPECT_TRUE(ChartGotGapFor(Row(ROW_ENGINE_SPEED)));
    EXPECT_EQ(view.GetValueAgeTip(ROW_ENGINE_SPEED), "No fresh value: the last came 1.5 s ago.");
    EXPECT_FALSE(view.IsRateKnown());

    // The next value shows again, and its tip has no age.
    Reply(101);
    EXPECT_EQ(Value(ROW_ENGINE_SPEED), "2525");
    EXPECT_EQ(view.GetValueAgeTip(ROW_ENGINE_SPEED), "");

    // Fast cycles: the limit is never below a second.
    for (int i = 0; i < 3; ++i) {
        g_dwRigTick += 20;
        Reply(100);
    }
    Age(999);
    EXPECT_EQ(Cell(ROW_ENGINE_SPEED), "2500");
    Age(2);
    EXPECT_EQ(Cell(ROW_ENGINE_SPEED), "");
}

TEST_F(LogViewFreshTest, ChannelShowsOnlyWhileItsInputSaysFresh)
{
    CFakeAuxProtocol aux(2);
    aux.SetLinkUp(true);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    const int nAfr = FIRST_GROUP_ROWS;
    const int nEgt = FIRST_GROUP_ROWS + 1;
    aux.SetRaw(0, 147);
    aux.SetRaw(1, 33);
    Check(nAfr);
    Check(nEgt);
    Check(ROW_ENGINE_SPEED);  // the first cycle begins
    EXPECT_EQ(Value(nAfr), "14.7");
    EXPECT_EQ(Value(nEgt), "3.3");

    // The controller stops; the vehicle goes on, each reply a new cycle.
    g_dwRigTick += CFreshnessRule::CHANNEL_FLOOR_MS;
    Reply(100);
    EXPECT_EQ(Value(nAfr), "14.7");  // at the limit
    g_dwRigTick += 1;
    Reply(100);
    EXPECT_EQ(Value(nAfr), "");
    EXPECT_EQ(Value(nEgt), "");
    EXPECT_EQ(Value(ROW_ENGINE_SPEED), "2500");
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Shown& s) {
        return s.pParam == &aux.GetChannel(0) && std::isnan(s.value);
    }));

    // Without cycles (the vehicle silent too) the list finds it by itself.
    aux.SetRaw(0, 150);
    aux.SetRaw(1, 34);
    Reply(100);
    EXPECT_EQ(Value(nAfr), "15.0");
    Age(CFreshnessRule::CHANNEL_FLOOR_MS + 1);
    EXPECT_EQ(Cell(nAfr), "");
    EXPECT_FALSE(view.GetValueAgeTip(nAfr).isEmpty());
}

TEST_F(LogViewFreshTest, StateWordIsShownButDrawnAsAGap)
{
    CFakeAuxProtocol aux(1);
    aux.SetLinkUp(true);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    aux.SetRaw(0, 0);
    aux.SetStatus(0, u"Heating");
    Check(FIRST_GROUP_ROWS);
    Check(ROW_ENGINE_SPEED);
    EXPECT_EQ(Value(FIRST_GROUP_ROWS), "Heating");
    ASSERT_TRUE(ChartGotGapFor(&aux.GetChannel(0)));  // not a 0 AFR
    aux.SetStatus(0, u"");
    aux.SetRaw(0, 147);
    Reply(100);
    const auto drawn = std::find_if(shown.rbegin(), shown.rend(), [&](const Shown& s) { return s.pParam == &aux.GetChannel(0); });
    ASSERT_NE(drawn, shown.rend());
    EXPECT_FLOAT_EQ(drawn->value, 14.7f);
}

// Disconnect, an unplug or a lost link: the values of that link empty at
// once, and the rate is not known until a cycle completes again.
TEST_F(LogViewFreshTest, LinkDownEmptiesWhatItCarried)
{
    CFakeAuxProtocol aux(1);
    aux.SetLinkUp(true);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    Check(FIRST_GROUP_ROWS);
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    aux.SetRaw(0, 147);
    LinkUp();
    Reply(100);
    g_dwRigTick += 100;
    Reply(135);
    Reply(100);
    ASSERT_TRUE(view.IsRateKnown());
    EXPECT_EQ(Value(ROW_COOLANT), "85");

    // The vehicle link goes; the sensor still delivers.
    protocol.SetConnected(false);
    Post(WM_PROTOCOL_CONNECTED, 0, 0);
    EXPECT_EQ(Value(ROW_ENGINE_SPEED), "");
    EXPECT_EQ(Value(ROW_COOLANT), "");
    EXPECT_EQ(Value(FIRST_GROUP_ROWS), "14.7");
    EXPECT_FALSE(view.IsRateKnown());

    // The sensor's link goes too.
    aux.SetLinkUp(false);
    Post(WM_PROTOCOL_CONNECTED, 0, 0);
    EXPECT_EQ(Value(FIRST_GROUP_ROWS), "");
}

}  // namespace
