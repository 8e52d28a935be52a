// The MTS input on a real port: the built-in driver reading the simulated
// chain over a pseudo-terminal, through the termios port layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/ChannelFreshness.h"
#include "auxinputs/MtsSerialDriver.h"
#include "auxinputs/ProtocolMTS.h"
#include "platform/TickCount.h"
#include "protocols/LineSlot.h"
#include "tests/support/DeviceLink.h"
#include "tests/support/MessageLog.h"
#include "tests/support/WaitFor.h"
#include "tools/ecusim/MtsSimulator.h"

namespace {

using Clock = std::chrono::steady_clock;


// MTS inputs made in its scope read the device at path.
class ScopedMtsPath {
public:
    // The installed factory gives each MTS input made from now on a serial driver bound to path,
    // including the one CProtocolMTS creates when it is constructed. The factory it replaced is
    // kept so it can be put back.
    explicit ScopedMtsPath(std::string path)
        : m_previous(SetMtsDriverFactory([path = std::move(path)] {
              auto driver = std::make_unique<CMtsSerialDriver>();
              driver->SetPortPath(path);
              return driver;
          }))
    {
    }
    // Putting the earlier factory back keeps later tests from opening a terminal that is gone.
    ~ScopedMtsPath() { SetMtsDriverFactory(std::move(m_previous)); }

private:
    MtsDriverFactory m_previous;
};

// The default voltages 1 to 4 V are what channels 1 to 4 are checked against once connected.
MtsSimValues Values(double lambda, std::array<double, 4> volts = {1.0, 2.0, 3.0, 4.0})
{
    MtsSimValues values;
    values.lambda = lambda;
    values.auxVolts = volts;
    return values;
}

// The order in SetUp matters. The simulator must run and the factory must point at its terminal
// before CProtocolMTS is made, because the input learns its channels while it is being
// constructed.
struct MtsOverPty : ::testing::Test {
    // warmUpMs is 0 by default, so the lambda channel reads at once. MtsWarmingUp passes 1500.
    explicit MtsOverPty(int warmUpMs = 0) : sim(MtsSimulatorOptions{.warmUpMs = warmUpMs}) {}

    void SetUp() override
    {
        sim.SetValues(Values(1.0));
        // If the simulator cannot start, this ASSERT ends SetUp before any input exists, and the
        // message carries the simulator's error.
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        path = std::make_unique<ScopedMtsPath>(sim.SlavePath());
        mts = std::make_unique<CProtocolMTS>(NULL_HWND, 0);
    }
    // The input is destroyed first, before the factory scope and the simulator it reads.
    void TearDown() override { mts.reset(); }

    float Afr() { return mts->GetChannelValue(0, false); }
    std::u16string Status() { return mts->GetChannelStatus(0); }

    CMtsSimulator sim;
    std::unique_ptr<ScopedMtsPath> path;
    std::unique_ptr<CProtocolMTS> mts;
};

struct MtsWarmingUp : MtsOverPty {
    MtsWarmingUp() : MtsOverPty(1500) {}
};

}  // namespace

TEST_F(MtsOverPty, LearnsTheChainWithItsNamesAndFollowsItsValues)
{
    // The five channels, one LC-1 and four AUX-4 inputs, are known before Connect. Their names
    // come from the answered names query.
    ASSERT_EQ(mts->GetChannelCount(), 5);
    EXPECT_GE(sim.QueriesAnswered(), 1u);
    const char16_t* const names[] = {u"LC-1 AFR", u"AUX-4 Aux 1", u"AUX-4 Aux 2", u"AUX-4 Aux 3", u"AUX-4 Aux 4"};
    for (int i = 0; i < 5; ++i) {
        const ParameterDef& channel = mts->GetChannel(i);
        EXPECT_EQ(channel.name, names[i]);
        ASSERT_NE(channel.unit, nullptr);
        EXPECT_EQ(channel.unit->Label(true), i == 0 ? u"AFR" : u"V");
    }
    EXPECT_EQ(mts->GetChannel(0).description, u"Innovate MTS Input\r\nDevice: LC-1\r\nChannel: 1\r\n");
    EXPECT_EQ(mts->GetChannel(3).description, u"Innovate MTS Input\r\nDevice: AUX-4\r\nChannel: 3\r\n");

    ASSERT_TRUE(mts->Connect());
    // At lambda 1.0 the AFR is 1.0 × 14.7 = 14.7.
    ASSERT_TRUE(WaitFor([&] { return mts->IsConnected() && Afr() > 14.6f; }));
    EXPECT_NEAR(Afr(), 14.7, 1e-4);
    EXPECT_EQ(Status(), u"");
    // The tolerance covers the 10-bit sampling. One step is 5 V / 1023 ≈ 0.0049 V, so rounding is
    // off by at most about 0.0024 V.
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(mts->GetChannelValue(i, false), i, 0.003) << i;

    // Lean past lambda 1.023, where 10 bits would have wrapped.
    sim.SetValues(Values(1.5, {0.0, 5.0, 2.5, 0.1}));
    // 1.5 × 14.7 = 22.05.
    ASSERT_TRUE(WaitFor([&] { return Afr() > 22.0f; }));
    EXPECT_NEAR(Afr(), 22.05, 1e-3);
    // 0 V and 5 V are the ends of the sample range, so they come back near exactly. 2.5 V falls
    // between steps and gets the rounding tolerance.
    EXPECT_NEAR(mts->GetChannelValue(1, false), 0.0, 1e-6);
    EXPECT_NEAR(mts->GetChannelValue(2, false), 5.0, 1e-4);
    EXPECT_NEAR(mts->GetChannelValue(3, false), 2.5, 0.003);

    // Function 6 with detail 9 is shown as the status text, and the AFR keeps its last reading.
    MtsSimValues error = Values(1.0);
    error.function = 6;
    error.detail = 9;
    sim.SetValues(error);
    ASSERT_TRUE(WaitFor([&] { return Status() == u"Err 9"; }));
    EXPECT_NEAR(Afr(), 22.05, 1e-3) << "no AFR made up from the error code";

    // Disconnect has to stop the reading within a second of real time.
    const auto start = Clock::now();
    EXPECT_TRUE(mts->Disconnect());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(mts->IsConnected());
}

TEST_F(MtsOverPty, KeepsReadingThroughNoiseAndCutPackets)
{
    ASSERT_TRUE(mts->Connect());
    double lambda = 0.8;
    // Each fault raises lambda by 0.1, so the targets are 0.9, 1.0 and 1.1, or 13.23, 14.7 and
    // 16.17 AFR.
    const MtsSimFaults faults[] = {{.noise = true}, {.cutPackets = true}, {.noise = true, .cutPackets = true}};
    for (const MtsSimFaults& fault : faults) {
        sim.SetFaults(fault);
        lambda += 0.1;
        sim.SetValues(Values(lambda));
        const float expected = static_cast<float>(lambda * 14.7);
        ASSERT_TRUE(WaitFor([&] { return std::abs(Afr() - expected) < 1e-3f; }));
        const std::uint64_t packets = sim.PacketsSent();
        // After eight more packets under the fault, the value must be unchanged. This shows that
        // no damaged packet published a wrong reading.
        ASSERT_TRUE(sim.WaitForPackets(packets + 8, std::chrono::seconds(5)));
        EXPECT_NEAR(Afr(), expected, 1e-3) << "no wrong value published meanwhile";
        EXPECT_TRUE(mts->IsConnected());
    }
    mts->Disconnect();
}

TEST_F(MtsOverPty, SilenceTakesTheLinkDownAndDataBringsItBack)
{
    ASSERT_TRUE(mts->Connect());
    ASSERT_TRUE(WaitFor([&] { return mts->IsConnected() && Afr() > 14.6f; }));
    sim.SetFaults({.silence = true});
    // With the chain silent, the link goes down but the last AFR stays.
    ASSERT_TRUE(WaitFor([&] { return !mts->IsConnected(); }));
    EXPECT_NEAR(Afr(), 14.7, 1e-4) << "the last reading stays";

    sim.SetValues(Values(0.9));
    sim.SetFaults({});
    // 0.9 × 14.7 = 13.23. The link comes back without a new Connect.
    ASSERT_TRUE(WaitFor([&] { return mts->IsConnected() && Afr() < 13.3f; }));
    EXPECT_NEAR(Afr(), 13.23, 1e-3);
    mts->Disconnect();
}

TEST_F(MtsWarmingUp, TheWarmUpShowsInsteadOfAnAfr)
{
    ASSERT_EQ(mts->GetChannelCount(), 5) << "a warming sensor is still a lambda channel";
    ASSERT_TRUE(mts->Connect());
    // During the 1500 ms warm-up the lambda channel shows "Heating" instead of a value, while the
    // auxiliary channels read normally.
    ASSERT_TRUE(WaitFor([&] { return Status() == u"Heating"; }));
    EXPECT_TRUE(mts->IsConnected());
    EXPECT_EQ(mts->GetChannelStatus(1), u"") << "the auxiliary inputs read meanwhile";
    ASSERT_TRUE(WaitFor([&] { return Status().empty(); }));
    EXPECT_NEAR(Afr(), 14.7, 1e-4);
    mts->Disconnect();
}

// Each reason the port cannot be opened reaches the caller in the words the
// other inputs use, and nothing is left running.
TEST(MtsPort, APortThatCannotBeOpenedSaysWhy)
{
    // This simulator's terminal is locked by this process, so that the third case finds it in use.
    CMtsSimulator held(MtsSimulatorOptions{.warmUpMs = 0});
    ASSERT_TRUE(held.Start()) << held.LastError();
    // This process holds the chain's port as another program would.
    const int fd = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An exclusive, non-blocking lock. The expected failure text for this port is "in use by
    // another program".
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    struct Case {
        std::string port;
        std::string failure;
    } cases[] = {
        {"/dev/nonexistent-mts", "The device /dev/nonexistent-mts is missing. Is the cable plugged in?"},
        {"/dev/null", "/dev/null is not a serial device."},
        {held.SlavePath(), "The port " + held.SlavePath() + " is in use by another program."},
    };
    // Each case gets its own factory scope and input. The input must report the failure with no
    // channels, refuse Connect, and be left in the Stopped state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        ScopedMtsPath path(c.port);
        CProtocolMTS mts(NULL_HWND, 0);  // said at once: no second waited for a chain
        EXPECT_EQ(mts.GetChannelCount(), 0);
        EXPECT_FALSE(mts.Connect()) << "nothing to read";
        EXPECT_EQ(mts.GetConnectFailure(), c.failure);
        EXPECT_EQ(mts.GetInputState(), AuxInputState::Stopped);
    }
    ::close(fd);
}

// A silent chain makes construction wait about a second, bounded here between 1 and 3 s, before
// giving up with no channels. Connect then fails with a message naming the port.
TEST(MtsPort, ASilentChainGivesNoChannelsAfterASecond)
{
    CMtsSimulator sim(MtsSimulatorOptions{.warmUpMs = 0});
    sim.SetFaults({.silence = true});
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    ScopedMtsPath path(sim.SlavePath());
    const auto start = Clock::now();
    CProtocolMTS mts(NULL_HWND, 0);
    const auto took = Clock::now() - start;
    EXPECT_EQ(mts.GetChannelCount(), 0);
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_FALSE(mts.Connect());
    EXPECT_EQ(mts.GetConnectFailure(), "No MTS chain sends on " + sim.SlavePath() + ". Is it switched on and connected?");
}

// The chain's terminal behind a link that stands for the adapter's stable
// name: unplugging closes it, plugging in points the link at a new one.
struct MtsUnplug : ::testing::Test {
    CDeviceLink link;
    std::unique_ptr<CMtsSimulator> sim;
    std::unique_ptr<ScopedMtsPath> path;
    CMessageLog owner;
    std::unique_ptr<CProtocolMTS> mts;

    // The link exists before the factory is pointed at its path. The input is made with the log's
    // handle so that the messages it posts land there.
    void SetUp() override
    {
        ASSERT_TRUE(PlugIn(1.0));
        path = std::make_unique<ScopedMtsPath>(link.Path());
        mts = std::make_unique<CProtocolMTS>(owner.Handle(), 0);
        ASSERT_EQ(mts->GetChannelCount(), 5);
        ASSERT_TRUE(mts->Connect());
        ASSERT_TRUE(WaitFor([&] { return mts->GetInputState() == AuxInputState::Live && AfrIs(14.7); }));
    }
    void TearDown() override { mts.reset(); }

    // Unplug stops the old simulator, so each plug-in starts a new one and points the link at its
    // terminal. The result is false if either step fails.
    bool PlugIn(double lambda)
    {
        sim = std::make_unique<CMtsSimulator>(MtsSimulatorOptions{.warmUpMs = 0});
        sim->SetValues(Values(lambda));
        return sim->Start() && link.PointAt(sim->SlavePath());
    }
    // Both the name the input opens by and the terminal behind it go away.
    void Unplug()
    {
        link.Remove();
        sim->Stop();
    }
    bool AfrIs(double afr) { return std::abs(mts->GetChannelValue(0, false) - afr) < 1e-3; }
    // One tick reading serves every channel, so all of them are judged against the same moment.
    int CountFresh()
    {
        const std::uint32_t dwNow = GetTickCount();
        int fresh = 0;
        for (int i = 0; i < mts->GetChannelCount(); ++i)
            fresh += IsChannelFresh(*mts, i, dwNow) ? 1 : 0;
        return fresh;
    }
};

TEST_F(MtsUnplug, ComesBackByItselfAndReadsTheNewChain)
{
    const auto unpluggedAt = Clock::now();
    Unplug();
    // The input must notice within a second. The time it took is recorded as a test property.
    ASSERT_TRUE(WaitFor([&] { return mts->IsUnplugged(); }, std::chrono::seconds(1)));
    RecordProperty("noticed_after_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - unpluggedAt).count()));
    EXPECT_EQ(mts->GetInputState(), AuxInputState::Unplugged);
    EXPECT_FALSE(mts->IsConnected());
    ASSERT_TRUE(WaitFor([&] { return CountFresh() == 0; })) << "the last readings go stale";
    EXPECT_TRUE(AfrIs(14.7)) << "and stay, for what they are worth";
    // A reopening has failed by now, and says why.
    ASSERT_TRUE(WaitFor([&] { return !mts->GetInputReason().empty(); }, std::chrono::seconds(3)));
    EXPECT_EQ(mts->GetInputReason(), "The device " + link.Path() + " is missing. Is the cable plugged in?");
    // Posted messages are delivered to the log before it is searched for the connection notice.
    DispatchMessages();
    EXPECT_NE(std::find(owner.Messages().begin(), owner.Messages().end(), LoggedMessage{WM_PROTOCOL_CONNECTED, 0, 0}),
              owner.Messages().end())
        << "the owner hears of it";

    // The new chain reads lambda 0.9, so seeing 13.23 proves the values come from the new
    // terminal.
    ASSERT_TRUE(PlugIn(0.9));
    // Tried again every second; opening learns from a packet and the names.
    ASSERT_TRUE(WaitFor([&] { return !mts->IsUnplugged(); }, std::chrono::seconds(3)));
    ASSERT_TRUE(WaitFor([&] { return mts->GetInputState() == AuxInputState::Live && AfrIs(13.23); }))
        << "without a new Connect";
    EXPECT_TRUE(mts->IsConnected());
    EXPECT_EQ(mts->GetInputReason(), "");
    // All five channels are fresh again.
    EXPECT_EQ(CountFresh(), 5);
}

TEST_F(MtsUnplug, DisconnectEndsTheWaitForTheChainAtOnce)
{
    Unplug();
    ASSERT_TRUE(WaitFor([&] { return mts->IsUnplugged(); }, std::chrono::seconds(1)));
    const auto start = Clock::now();
    EXPECT_TRUE(mts->Disconnect());
    // Disconnect returns in less than one retry interval, so it does not wait out a reopening
    // attempt.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(REPLUG_RETRY_MS));
    EXPECT_FALSE(mts->IsUnplugged());
    EXPECT_EQ(mts->GetInputState(), AuxInputState::Stopped);
}
