// The polling walk alone, without the list: which parameter it asks for
// next, when a cycle opens, what the rate says, and the clock that keeps the
// channels going when no reply drives the cycles.
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <vector>

#include "LogViewRig.h"
#include "tests/support/EventLoopWait.h"
#include "views/LogWalk.h"

namespace {

class LogWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        protocol.bRespond = false;
        protocol.SetConnected(true);
        walk.SetProtocol(&protocol);
        walk.SetGroup(&group);
    }
    void TearDown() override
    {
        for (ParameterDef& p : FirstEmbeddedModule().parameters)
            p.logged = false;
    }
    void Mark(int nRow, bool bLogged = true)
    {
        group.parameters[static_cast<std::size_t>(nRow)]->logged = bLogged;
        walk.OnMarkChanged(bLogged);
    }
    // Answers the request on its way; true when its value begins a row.
    bool Answer() { return walk.OnReply(protocol.calls.back().pParameter, 0).bOpensRow; }
    const ParameterDef* Asked() const { return protocol.calls.back().pParameter; }

    ParameterGroup& group = FirstEmbeddedModule().groups.front();
    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    std::uint32_t dwTick = 5000;
    CLogWalk walk{NULL_HWND, [this] { return dwTick; }};
};

TEST_F(LogWalkTest, AsksForTheLoggedParametersInTurnAndOpensACyclePerPass)
{
    QSignalSpy cycles(&walk, &CLogWalk::CycleStarted);
    Mark(ROW_ENGINE_SPEED);
    Mark(ROW_COOLANT);  // a request is on its way: the walk goes on as it is
    ASSERT_EQ(protocol.calls.size(), 1u);
    std::vector<const ParameterDef*> asked;
    std::vector<bool> rowStarts;
    for (int i = 0; i < 5; ++i) {
        asked.push_back(Asked());
        dwTick += 100;
        rowStarts.push_back(Answer());
    }
    const ParameterDef* speed = group.parameters[ROW_ENGINE_SPEED];
    const ParameterDef* coolant = group.parameters[ROW_COOLANT];
    EXPECT_EQ(asked, (std::vector<const ParameterDef*>{speed, coolant, speed, coolant, speed}));
    // The replies to the requests that opened a cycle begin the rows.
    EXPECT_EQ(rowStarts, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(cycles.size(), 3);
    ASSERT_TRUE(walk.IsRateKnown());
    EXPECT_FLOAT_EQ(walk.GetSampleRate(), 5.0f);  // two replies of 100 ms a cycle
    EXPECT_EQ(walk.GetSamplingPeriodMs(speed), 200u) << "every parameter is sampled once a cycle";
    // A reply the walk does not wait for moves nothing.
    const CLogWalk::Reply late = walk.OnReply(speed, 0x2A);
    EXPECT_TRUE(late.bWhole);  // still a whole value, to show
    EXPECT_FALSE(late.bOpensRow);
    EXPECT_EQ(protocol.calls.size(), 6u);
}

// A value wider than a byte comes a byte at a time, high byte first: it is
// one value, shown once its last byte came, and only then is the next asked.
TEST_F(LogWalkTest, WiderValueIsJoinedHighByteFirst)
{
    ParameterDef wide;
    wide.bits = 16;
    wide.logged = true;
    ParameterGroup wideGroup{u"Wide", {&wide}};
    walk.SetGroup(&wideGroup);
    walk.OnMarkChanged(true);
    ASSERT_EQ(protocol.calls.size(), 1u);

    const CLogWalk::Reply high = walk.OnReply(&wide, 0x12);
    EXPECT_FALSE(high.bWhole);
    EXPECT_EQ(protocol.calls.size(), 1u);  // the low byte is still owed
    const CLogWalk::Reply low = walk.OnReply(&wide, 0x34);
    EXPECT_TRUE(low.bWhole);
    EXPECT_TRUE(low.bOpensRow);
    EXPECT_EQ(low.raw, 0x1234u);
    ASSERT_EQ(protocol.calls.size(), 2u);

    // A stray byte of a wider value, after the request it answered was
    // dropped, is no value at all.
    walk.OnRequestsDropped();
    EXPECT_FALSE(walk.OnReply(&wide, 0x56).bWhole);
    walk.SetGroup(&group);
}

TEST_F(LogWalkTest, ChannelsGoOnByTheClockWhileTheVehicleLinkIsDown)
{
    CFakeAuxProtocol aux(1);
    aux.SetLinkUp(true);
    aux.GetChannel(0).logged = true;
    walk.SetAuxInput(&aux);
    Mark(ROW_ENGINE_SPEED);
    QSignalSpy cycles(&walk, &CLogWalk::CycleStarted);
    ASSERT_TRUE(RunEventLoopPast(3 * CLogWalk::CHANNEL_ONLY_CYCLE_MS));
    EXPECT_EQ(cycles.size(), 0);  // the vehicle's replies drive them

    protocol.SetConnected(false);
    walk.OnLinkDown();
    ASSERT_TRUE(cycles.wait(5000));
    EXPECT_TRUE(cycles.last().at(0).toBool());  // a row of the channels alone
    EXPECT_FALSE(walk.IsRateKnown());

    protocol.SetConnected(true);
    walk.Restart();
    cycles.clear();
    ASSERT_TRUE(RunEventLoopPast(3 * CLogWalk::CHANNEL_ONLY_CYCLE_MS));
    EXPECT_EQ(cycles.size(), 0);
    walk.SetAuxInput(nullptr);
}

}  // namespace
