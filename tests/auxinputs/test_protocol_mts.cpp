// The MTS input over a fake driver: channel scaling by type, units, and the
// polling worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChannelFreshness.h"
#include "auxinputs/ProtocolMTS.h"

#include "tests/auxinputs/FakeMtsDriver.h"
#include "tests/auxinputs/FakePollTimer.h"
#include "tests/support/MessageLog.h"
#include "tests/support/WaitFor.h"

namespace {

// Builds a new fake driver state with a four-entry chain; each test takes its own, so settings
// such as hooks or set results never carry over. The entries differ in their fourth field (0, 1,
// 2, 7), and the tests expect a different scaling for each; the fifth field is the number the
// description reports as "Channel".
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
    // Taking the target from the count before waiting means samples already read don't count; with
    // four channels, 8 more samples include at least one full round, so every channel is read
    // again after the last SetSample. A false return means the bounded wait ran out.
    const int target = state.samplesRead + count;
    return WaitFor([&] { return state.samplesRead >= target; });
}

}  // namespace

TEST(ProtocolMTS, ScalesChannelsByType)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    // Device 3 is selected during construction, and the constructor opens the device to learn its
    // channels and then closes it, as the counts at the end of this test show.
    CProtocolMTS mts(NULL_HWND, 3);

    EXPECT_EQ(state->selectedDevice, 3);
    ASSERT_EQ(mts.GetChannelCount(), 4);
    // Samples in thousandths keep 16 bits: lambda runs past 1.023.
    struct Expect {
        float scale;
        float offset;
        int bits;
    } expects[] = {{0.001f, 0.0f, 16}, {0.02f, 0.0f, 16}, {0.014701857f, 7.35f, 10}, {0.0f, 0.0f, 10}};
    for (int i = 0; i < 4; ++i) {
        const ParameterDef& channel = mts.GetChannel(i);
        // Coefficient 1 is the scale, 0 the offset, and 2 stays zero for every channel here.
        EXPECT_FLOAT_EQ(channel.coefficients[1], expects[i].scale) << i;
        EXPECT_FLOAT_EQ(channel.coefficients[0], expects[i].offset) << i;
        EXPECT_EQ(channel.coefficients[2], 0.0f) << i;
        EXPECT_EQ(channel.bits, expects[i].bits) << i;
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

    // The samples are set before Connect, so the first rounds the worker polls already carry them.
    state->SetSample(0, 500);
    state->SetSample(1, 100);
    state->SetSample(2, 512);
    state->SetSample(3, 777);
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(WaitForPolls(*state, 8));
    EXPECT_TRUE(mts.IsConnected());

    // Every channel here gives the same value in both unit systems, and the second channel's label
    // is "psi" either way.
    for (bool imperial : {false, true}) {
        EXPECT_NEAR(mts.GetChannelValue(0, imperial), 0.5, 1e-6);
        EXPECT_NEAR(mts.GetChannelValue(1, imperial), 2.0, 1e-5);
        // 7.35 + 512 × 0.014701857 = 7.35 + 7.5273 ≈ 14.877.
        EXPECT_NEAR(mts.GetChannelValue(2, imperial), 14.877, 0.0005);
        EXPECT_EQ(mts.GetChannelValue(3, imperial), 0.0f) << "unknown type reads 0";
        ASSERT_NE(mts.GetChannel(1).unit, nullptr);
        EXPECT_EQ(mts.GetChannel(1).unit->Label(imperial), u"psi");
    }

    // 1023 + 1024 = 2047; keeping the low 10 bits leaves 1023, the top of the range, so the value
    // is 7.35 + 1023 × 0.014701857 = 22.39.
    state->SetSample(2, 1023 + 1024);  // masked to 10 bits
    ASSERT_TRUE(WaitForPolls(*state, 8));
    EXPECT_NEAR(mts.GetChannelValue(2, false), 22.39, 0.001);

    EXPECT_TRUE(mts.Disconnect());
    EXPECT_FALSE(mts.IsConnected());
    // One open and close came from the constructor, the second pair from the worker's session.
    EXPECT_EQ(state->opens, 2);
    EXPECT_EQ(state->closes, 2) << "the worker closes the device";
}

TEST(ProtocolMTS, PollsTwelveTimesASecondWhateverAPollCosts)
{
    // The period runs from the start of one poll to the next: the time the
    // driver takes comes off the rest, and a poll longer than the period is
    // followed by the next at once.
    struct Case {
        // Simulated milliseconds the onSample hook adds per channel read; with four channels a
        // poll costs four times this.
        std::uint32_t msPerChannel;
        std::uint32_t firstStarts[4];
        // Counts poll starts within the timer's 2000 ms: at an 82 ms period the starts 0 .. 24 ×
        // 82 = 1968 make 25; at 100 ms a poll the starts 0 .. 2000 make 21, so a start exactly at
        // the end still counts.
        std::size_t pollsInTwoSeconds;
    } cases[] = {
        {0, {0, 82, 164, 246}, 25},      // at 0, 82, ... 1968
        {10, {0, 82, 164, 246}, 25},     // 40 ms a poll, 42 ms rest
        {25, {0, 100, 200, 300}, 21},    // 100 ms a poll: no rest at all, the 21st starts at 2000
    };
    for (const Case& c : cases) {
        auto state = ChainOfFour();
        std::vector<std::uint32_t> starts;
        auto timerOwned = std::make_unique<FakePollTimer>(2000);
        FakePollTimer& timer = *timerOwned;
        // Runs on the worker for each channel read: a poll's start is stamped when channel 0 is
        // read, and each read then moves simulated time on, which is what gives a poll its cost.
        state->onSample = [&](int channel) {
            if (channel == 0)
                starts.push_back(timer.NowMs());
            timer.Advance(c.msPerChannel);
        };
        ScopedFakeMtsDriver driver(state);
        // The test keeps a reference to the timer after moving it into the input, to steer and
        // read the simulated clock.
        CProtocolMTS mts(NULL_HWND, 0, std::move(timerOwned));
        ASSERT_TRUE(mts.Connect());
        ASSERT_TRUE(timer.WaitForEnd()) << c.msPerChannel;
        // starts is read only after Disconnect has ended the worker that appends to it.
        mts.Disconnect();

        ASSERT_GE(starts.size(), 4u) << c.msPerChannel;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(starts[i], c.firstStarts[i]) << c.msPerChannel << " poll " << i;
        EXPECT_EQ(starts.size(), c.pollsInTwoSeconds) << c.msPerChannel;
    }
}

TEST(ProtocolMTS, ConnectTwiceStartsOneWorkerAndDisconnectEndsItsRestAtOnce)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    // Simulated time ends at the first poll: the rest after it lasts until
    // Stop, or ten seconds when nothing stops it.
    auto timerOwned = std::make_unique<FakePollTimer>(0);
    FakePollTimer& timer = *timerOwned;
    CProtocolMTS mts(NULL_HWND, 0, std::move(timerOwned));
    // Before any Connect the input reports Stopped.
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Stopped);
    for (int round = 0; round < 2; ++round) {
        timer.RunUntil(0);  // the end is to be reached anew
        ASSERT_TRUE(mts.Connect()) << round;
        EXPECT_TRUE(mts.Connect()) << "a second Connect starts no second worker";
        ASSERT_TRUE(timer.WaitForEnd());
        // The constructor's open counts as the first, so round 0 expects 2 and round 1 expects 3.
        EXPECT_EQ(state->Opens(), 2 + round) << "one worker opened the device once";
        EXPECT_EQ(mts.GetInputState(), AuxInputState::Live);

        EXPECT_TRUE(mts.Disconnect());
        // Disconnect ended the rest: the worker did not wait it out.
        EXPECT_EQ(timer.HoldsRunOut(), 0) << round;
        EXPECT_EQ(mts.GetInputState(), AuxInputState::Stopped);
        EXPECT_FALSE(mts.IsConnected());
        EXPECT_TRUE(mts.Disconnect()) << "no worker";
    }
}

TEST(ProtocolMTS, WithoutChannelsConnectFailsAndSaysWhy)
{
    struct Case {
        const char* what;
        bool bDriver;
        // Both MTS_E_FAIL and 1 make the open fail here; the driver's reason is shown when it
        // gives one, otherwise a fixed message.
        HRESULT openResult;
        const char* driverSays;
        const char* failure;
    } cases[] = {
        {"no driver installed", false, 0, "", "No MTS driver is installed."},
        {"a device the driver cannot open", true, MTS_E_FAIL,
         "The port /dev/ttyUSB0 is in use by minicom (process 4242). Close it, or stop it, and try again.",
         "The port /dev/ttyUSB0 is in use by minicom (process 4242). Close it, or stop it, and try again."},
        {"a driver that gives no reason", true, 1, "", "The MTS device did not open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = ChainOfFour();
        state->SetOpenResult(c.openResult, c.driverSays);
        // With bDriver false no driver is installed; the state still exists so its open count can
        // be checked as 0.
        ScopedFakeMtsDriver driver(c.bDriver ? state : nullptr);
        CProtocolMTS mts(NULL_HWND, 0);
        // Without a successful open the constructor learns no channels, so Connect has nothing to
        // read and refuses.
        EXPECT_EQ(mts.GetChannelCount(), 0);
        EXPECT_FALSE(mts.Connect()) << "nothing to read";
        EXPECT_EQ(mts.GetConnectFailure(), c.failure);
        EXPECT_EQ(mts.GetInputState(), AuxInputState::Stopped);
        // The constructor's attempt is the only open: a refused Connect starts no worker to retry.
        EXPECT_EQ(state->Opens(), c.bDriver ? 1 : 0) << "no worker opens it again";
        EXPECT_TRUE(mts.Disconnect());
    }
}

TEST(ProtocolMTS, ADeviceThatOpensButDoesNotStartIsTriedEverySecond)
{
    auto state = ChainOfFour();
    // A start result of 1 makes the device open but fail to start.
    state->startResult = 1;
    std::vector<std::uint32_t> opensAt;
    auto timerOwned = std::make_unique<FakePollTimer>(2500);
    FakePollTimer& timer = *timerOwned;
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0, std::move(timerOwned));
    // The hook is set after construction, so the constructor's open is not recorded.
    state->onOpen = [&] { opensAt.push_back(timer.NowMs()); };  // the worker's opens
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(timer.WaitForEnd());
    // Within 2500 ms of simulated time the tries come at 0, 1000 and 2000; the next, at 3000, lies
    // past the end.
    EXPECT_EQ(opensAt, (std::vector<std::uint32_t>{0, 1000, 2000}));
    EXPECT_EQ(state->samplesRead, 0) << "nothing polled from a device that did not start";
    EXPECT_EQ(state->Closes(), 1 + 3) << "closed again after each try";
    EXPECT_FALSE(mts.IsConnected());
    // A device that will not start counts as Unplugged with the fixed reason, not as Waiting.
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Unplugged);
    EXPECT_EQ(mts.GetInputReason(), "The MTS device did not open.");
    mts.Disconnect();
}

TEST(ProtocolMTS, ALambdaChannelThatIsNotMeasuringShowsWhatItDoesInstead)
{
    auto state = ChainOfFour();
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0);
    // On this channel 735 × 0.02 = 14.7.
    state->SetSample(1, 735);
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(WaitForPolls(*state, 8));
    EXPECT_EQ(mts.GetChannelStatus(1), u"") << "a reading";
    EXPECT_NEAR(mts.GetChannelValue(1, false), 14.7, 1e-4);

    struct Case {
        int function;
        int detail;
        const char16_t* status;
    } cases[] = {
        {1, 209, u"O2 20.9"},
        {2, 0, u"Air cal"},
        {3, 0, u"Cal req"},
        {4, 35, u"Heating"},
        {5, 0, u"Htr cal"},
        {6, 9, u"Err 9"},
        {7, 4095, u"State 7"},
    };
    for (const Case& c : cases) {
        // The third argument sets a non-zero function on the sample, which turns the channel's
        // status from a reading into the state in the table; the detail supplies the number some
        // states show, 209 as "20.9" for O2 and 9 for an error, while an unknown function such as
        // 7 is shown by its number.
        state->SetSample(1, c.detail, c.function);
        ASSERT_TRUE(WaitForPolls(*state, 8));
        EXPECT_EQ(mts.GetChannelStatus(1), c.status) << c.function;
        EXPECT_NEAR(mts.GetChannelValue(1, false), 14.7, 1e-4) << "the detail is not taken for a reading";
        EXPECT_EQ(mts.GetChannelStatus(0), u"") << "other channels go on";
    }
    // Back to a plain sample: 600 × 0.02 = 12.0 is read again and the status empties.
    state->SetSample(1, 600);
    ASSERT_TRUE(WaitForPolls(*state, 8));
    EXPECT_EQ(mts.GetChannelStatus(1), u"");
    EXPECT_NEAR(mts.GetChannelValue(1, false), 12.0, 1e-4);
    // Indexes outside 0..3 give an empty status.
    EXPECT_EQ(mts.GetChannelStatus(-1), u"");
    EXPECT_EQ(mts.GetChannelStatus(4), u"");
    mts.Disconnect();
}

TEST(ProtocolMTS, AQuietChainIsWaitedForOnTheOpenDevice)
{
    auto state = ChainOfFour();
    // Simulated time ends at 400, after polls at 0, 82, 164, 246 and 328; the one due at 410 lies
    // past it.
    auto timerOwned = std::make_unique<FakePollTimer>(400);
    FakePollTimer& timer = *timerOwned;
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0, std::move(timerOwned));
    state->SetSample(0, 900);
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(timer.WaitForEnd());  // polled at 0, 82, ... 328
    EXPECT_TRUE(mts.IsConnected());
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Live);

    // From the next poll on the driver reports the sample as pending, so the new value of 100 is
    // not delivered.
    state->SetSampleResult(MTS_E_PENDING);
    state->SetSample(0, 100);
    timer.RunUntil(1500);
    ASSERT_TRUE(timer.WaitForEnd());  // nothing to give from 410 on
    EXPECT_FALSE(mts.IsConnected());
    // Pending samples count as Waiting, not Unplugged: the device is neither closed nor opened
    // again.
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Waiting);
    EXPECT_FALSE(mts.IsUnplugged());
    EXPECT_EQ(state->Opens(), 2) << "a quiet device stays open";
    // 900 × 0.001 = 0.9, from the last good poll.
    EXPECT_NEAR(mts.GetChannelValue(0, false), 0.9, 1e-6) << "the last reading stays";
    // Freshness runs from the poll at 328: 500 ms later is still fresh, 501 ms is stale.
    EXPECT_TRUE(IsChannelFresh(mts, 0, 328 + 500));
    EXPECT_FALSE(IsChannelFresh(mts, 0, 328 + 501)) << "but is stale half a second after its poll";

    // Once samples come again, the next poll restores Live and the value 100 × 0.001 = 0.1.
    state->SetSampleResult(0);
    timer.RunUntil(1600);
    ASSERT_TRUE(timer.WaitForEnd());
    EXPECT_TRUE(mts.IsConnected());
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Live);
    EXPECT_NEAR(mts.GetChannelValue(0, false), 0.1, 1e-6);
    EXPECT_TRUE(IsChannelFresh(mts, 0, timer.NowMs()));
    mts.Disconnect();
}

TEST(ProtocolMTS, AnUnpluggedDeviceIsOpenedAgainEverySecondAndReadAsBefore)
{
    const std::string missing = "The device /dev/ttyUSB0 is missing. Is the cable plugged in?";
    auto state = ChainOfFour();
    std::vector<std::uint32_t> opensAt;
    auto timerOwned = std::make_unique<FakePollTimer>(400);
    FakePollTimer& timer = *timerOwned;
    ScopedFakeMtsDriver driver(state);
    CMessageLog owner;
    // The owner is a message log, so notifications the input posts can be checked after
    // dispatching them.
    CProtocolMTS mts(owner.Handle(), 0, std::move(timerOwned));
    state->onOpen = [&] { opensAt.push_back(timer.NowMs()); };  // the worker's opens
    state->SetSample(0, 900);
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(timer.WaitForEnd());  // polled at 0, 82, ... 328
    ASSERT_EQ(mts.GetInputState(), AuxInputState::Live);

    // Unplugged: the next poll (410) finds it gone.
    state->SetSampleResult(MTS_E_FAIL);
    state->SetOpenResult(MTS_E_FAIL, missing);
    // Reopens come a second after the loss, at 1410 and 2410; the one at 3410 lies past 2500.
    timer.RunUntil(2500);
    ASSERT_TRUE(timer.WaitForEnd());  // tried again at 1410 and 2410
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Unplugged);
    EXPECT_TRUE(mts.IsUnplugged());
    EXPECT_FALSE(mts.IsConnected());
    EXPECT_EQ(mts.GetInputReason(), missing);
    // The constructor's close, the close when the loss is found at 410, and one after each failed
    // reopen.
    EXPECT_EQ(state->Closes(), 1 + 3) << "closed when lost and after each try";
    EXPECT_NEAR(mts.GetChannelValue(0, false), 0.9, 1e-6) << "the last reading stays";
    EXPECT_FALSE(IsChannelFresh(mts, 0, timer.NowMs())) << "stale";
    DispatchMessages();
    // A lost link is posted as WM_PROTOCOL_CONNECTED with both parameters 0.
    EXPECT_TRUE(std::find(owner.Messages().begin(), owner.Messages().end(), LoggedMessage{WM_PROTOCOL_CONNECTED, 0, 0}) !=
                owner.Messages().end())
        << "the owner hears of it";

    // Plugged in again: read without a new Connect.
    state->SetSample(0, 100);
    state->SetSampleResult(0);
    state->SetOpenResult(0);
    timer.RunUntil(3500);
    ASSERT_TRUE(timer.WaitForEnd());
    // The first entry is the worker's open at 0; the reopen at 3410 succeeds and reading resumes.
    EXPECT_EQ(opensAt, (std::vector<std::uint32_t>{0, 1410, 2410, 3410}));
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Live);
    EXPECT_FALSE(mts.IsUnplugged());
    EXPECT_TRUE(mts.IsConnected());
    // A successful reopen clears the reason.
    EXPECT_EQ(mts.GetInputReason(), "");
    EXPECT_NEAR(mts.GetChannelValue(0, false), 0.1, 1e-6);
    EXPECT_TRUE(IsChannelFresh(mts, 0, timer.NowMs()));
    mts.Disconnect();
    EXPECT_EQ(mts.GetInputState(), AuxInputState::Stopped);
}

TEST(ProtocolMTS, AReadingIsFreshFromWhenTheDeviceSentIt)
{
    auto state = ChainOfFour();
    // The fake reports every sample as 300 ms older than the poll that reads it.
    state->sampleAgeMs = 300;
    auto timerOwned = std::make_unique<FakePollTimer>(0);
    FakePollTimer& timer = *timerOwned;
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0, std::move(timerOwned));
    // 500 ms is more than five 82 ms poll periods.
    EXPECT_EQ(ChannelFreshLimitMs(mts), 500u) << "half a second; five polls are less";
    EXPECT_FALSE(IsChannelFresh(mts, 0, 0)) << "nothing received yet";
    ASSERT_TRUE(mts.Connect());
    ASSERT_TRUE(timer.WaitForEnd());  // polled at 0 a sample 300 ms old: across the tick count's wrap
    for (int i = 0; i < 4; ++i) {
        // Age counts from when the device sent the reading: sent 300 ms before the poll at 0, it
        // stays fresh until 200 and is stale at 201, even though the send time falls before the
        // tick count's zero.
        EXPECT_TRUE(IsChannelFresh(mts, i, 0)) << i;
        EXPECT_TRUE(IsChannelFresh(mts, i, 200)) << i;
        EXPECT_FALSE(IsChannelFresh(mts, i, 201)) << i;
    }
    mts.Disconnect();
}

TEST(ProtocolMTS, DisconnectWakesADriverThatWaitsForItsDevice)
{
    auto state = ChainOfFour();
    // The worker's open then blocks inside the driver until woken; the constructor's open still
    // returns, as construction completes.
    state->blockWorkerOpen = true;
    ScopedFakeMtsDriver driver(state);
    CProtocolMTS mts(NULL_HWND, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(mts.Connect());
        // Waits until the worker is inside its open: one open from the constructor plus one per
        // round.
        ASSERT_TRUE(WaitFor([&] { return state->Opens() == 2 + round; })) << round;
        EXPECT_TRUE(mts.Disconnect());
        // Disconnect woke the driver: its wait for the device did not run out.
        EXPECT_EQ(state->OpenWaitsRunOut(), 0) << round;
        EXPECT_FALSE(mts.IsConnected());
    }
}
