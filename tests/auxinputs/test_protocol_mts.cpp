// The MTS input over a fake driver: channel scaling by type, units, and the
// polling worker.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "auxinputs/ProtocolMTS.h"

#include "tests/auxinputs/FakeMtsDriver.h"
#include "tests/support/WaitFor.h"

namespace {

std::shared_ptr<FakeMtsState> ChainOfFour()
{
    auto state = std::make_shared<FakeMtsState>();
    state->channels = {
        {u"Lambda", u"V", u"LC-1", 0, 1},
        {u"Boost", u"psi", u"SSI-4", 1, 2, 20.0},
        {u"AFR", u"AFR", u"LM-2", 2, 3, 0.0, 7.35, 22.39, 0.0, 1023.0},
        {u"Odd", u"?", u"XD-16", 7, 4},
    };
    return state;
}

// Waits (bounded) until the worker has polled every channel at least once more.
bool WaitForPolls(FakeMtsState& state, int count)
{
    const int target = state.samplesRead + count;
    return WaitFor([&] { return state.samplesRead >= target; }, std::chrono::seconds(2));
}

}  // namespace

TEST(ProtocolMTS, ScalesChannelsByType)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 3);

    EXPECT_EQ(state->selectedDevice, 3);
    ASSERT_EQ(mts.GetChannelCount(), 4);
    struct Expect {
        float scale;
        float offset;
    } expects[] = {{0.001f, 0.0f}, {0.02f, 0.0f}, {0.014701857f, 7.35f}, {0.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        const ParameterDef& channel = mts.GetChannel(i);
        EXPECT_FLOAT_EQ(channel.coefficients[1], expects[i].scale) << i;
        EXPECT_FLOAT_EQ(channel.coefficients[0], expects[i].offset) << i;
        EXPECT_EQ(channel.coefficients[2], 0.0f) << i;
        EXPECT_EQ(channel.bits, 10);
        EXPECT_EQ(channel.decimals, 2);
        EXPECT_EQ(channel.flags, PARAM_AUXILIARY);
        EXPECT_FALSE(channel.logged);
    }
    EXPECT_EQ(mts.GetChannel(2).name, u"AFR");
    EXPECT_EQ(mts.GetChannel(2).description, u"Innovate MTS Input\r\nDevice: LM-2\r\nChannel: 3\r\n");
    // The device is closed again once the channels are known.
    EXPECT_EQ(state->opens, 1);
    EXPECT_EQ(state->closes, 1);
}

TEST(ProtocolMTS, ReadsPolledSamplesInEitherUnitSystem)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mts.GetChannelValue(i, false), mts.GetChannel(i).RawToValue(0, false)) << "before any poll";

    state->SetSample(0, 500);
    state->SetSample(1, 100);
    state->SetSample(2, 512);
    state->SetSample(3, 777);
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(WaitForPolls(*state, 8));
    EXPECT_TRUE(mts.IsConnected());

    for (bool imperial : {false, true}) {
        EXPECT_NEAR(mts.GetChannelValue(0, imperial), 0.5, 1e-6);
        EXPECT_NEAR(mts.GetChannelValue(1, imperial), 2.0, 1e-5);
        EXPECT_NEAR(mts.GetChannelValue(2, imperial), 14.877, 0.0005);
        EXPECT_EQ(mts.GetChannelValue(3, imperial), 0.0f) << "unknown type reads 0";
        ASSERT_NE(mts.GetChannel(1).unit, nullptr);
        EXPECT_EQ(mts.GetChannel(1).unit->Label(imperial), u"psi");
    }

    state->SetSample(2, 1023 + 1024);  // masked to 10 bits
    ASSERT_TRUE(WaitForPolls(*state, 8));
    EXPECT_NEAR(mts.GetChannelValue(2, false), 22.39, 0.001);

    EXPECT_TRUE(mts.Disconnect());
    EXPECT_FALSE(mts.IsConnected());
    EXPECT_EQ(state->opens, 2);
    EXPECT_EQ(state->closes, 2) << "the worker closes the device";
}

TEST(ProtocolMTS, PollsAboutTwelveTimesASecond)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0);
    ASSERT_TRUE(mts.Connect());
    const int before = state->samplesRead;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int polls = (state->samplesRead - before) / 4;
    mts.Disconnect();
    // 500 / 82 is about 6; generous bounds, as the machine may be busy.
    EXPECT_GE(polls, 3);
    EXPECT_LE(polls, 8);
}

TEST(ProtocolMTS, ConnectTwiceStartsOneWorkerAndDisconnectEndsItAtOnce)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0);
    ASSERT_TRUE(mts.Connect());
    EXPECT_TRUE(mts.Connect());
    ASSERT_TRUE(WaitForPolls(*state, 4));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(mts.Disconnect());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(state->opens, 2) << "one worker opened the device once";
    EXPECT_TRUE(mts.Disconnect()) << "no worker";
    EXPECT_TRUE(mts.Connect()) << "connects again after a disconnect";
    mts.Disconnect();
}

TEST(ProtocolMTS, WithoutADriverThereAreNoChannelsAndNoConnection)
{
    CProtocolMTS mts(NULL_HWND, 0);
    EXPECT_EQ(mts.GetChannelCount(), 0);
    EXPECT_FALSE(mts.Connect());
    EXPECT_FALSE(mts.IsConnected());
    EXPECT_TRUE(mts.Disconnect());
}

TEST(ProtocolMTS, ADeviceThatDoesNotOpenOrStart)
{
    auto state = ChainOfFour();
    state->openResult = 1;
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0);
    EXPECT_EQ(mts.GetChannelCount(), 0);
    // Still a worker, polling nothing, not connected.
    ASSERT_TRUE(mts.Connect());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(mts.IsConnected());
    EXPECT_EQ(state->samplesRead, 0);
    mts.Disconnect();

    auto noStart = ChainOfFour();
    noStart->startResult = 1;
    ScopedFakeMtsDriver driver2(noStart);
    CProtocolMTS mts2(NULL_HWND, 0);
    ASSERT_TRUE(mts2.Connect());
    ASSERT_TRUE(WaitForPolls(*noStart, 4)) << "polls although acquisition did not start";
    EXPECT_FALSE(mts2.IsConnected());
}
