// The ZT-2 input on a real port: the simulated controller over a
// pseudo-terminal, through the termios port layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/ChannelFreshness.h"
#include "auxinputs/ProtocolZT2.h"
#include "platform/TickCount.h"
#include "protocols/LineSlot.h"
#include "tests/support/DeviceLink.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/auxinputs/Zt2Packets.h"
#include "tests/support/MessageLog.h"
#include "tests/support/WaitFor.h"
#include "tools/ecusim/Zt2Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A hang-up is seen at once and silence when the last packet goes stale
// (half a second); a second is what the user is promised.
constexpr auto NOTICED_WITHIN = 1s;
// The port is tried again once a second; the rest is room for opening it.
constexpr auto BACK_WITHIN = 2s;

// Waits, bounded, delivering posted messages meanwhile.
template <typename Done>
bool WaitDelivering(Done done)
{
    // The dispatcher runs as the idle step, so notifications posted to the owner are delivered
    // while the condition is polled, up to WAIT_FOR_LIMIT.
    return WaitFor(done, WAIT_FOR_LIMIT, [] { DispatchMessages(); });
}

// The input with the owner of its notifications, and what a view asks of it.
struct Zt2Input {
    // Receives the input's posted notifications. Tests search its log through OwnerHeard and clear
    // it to look only at later messages.
    CMessageLog owner;
    // Declared after owner, so owner is built first and its handle exists when the input is
    // constructed.
    CProtocolZT2 zt2{owner.Handle(), 0, ZT2_RPM_DIVISOR, &EmbeddedDatabase()};

    // Channel 0; the tests compare it with the afr given to the simulator.
    float Afr() { return zt2.GetChannelValue(0, false); }
    bool AllFresh() { return CountFresh() == zt2.GetChannelCount(); }
    bool NoneFresh() { return CountFresh() == 0; }
    int CountFresh()
    {
        // One timestamp for all channels, so every channel is judged against the same moment.
        const std::uint32_t dwNow = GetTickCount();
        int fresh = 0;
        for (int i = 0; i < zt2.GetChannelCount(); ++i)
            fresh += IsChannelFresh(zt2, i, dwNow) ? 1 : 0;
        return fresh;
    }
    bool OwnerHeard(const LoggedMessage& message) const
    {
        // A logged message matches only if its id and both parameters are equal.
        const auto& log = owner.Messages();
        return std::find(log.begin(), log.end(), message) != log.end();
    }
    // Waits, bounded, delivering the owner's messages meanwhile.
    template <typename Done>
    bool Within(std::chrono::milliseconds bound, Done done)
    {
        // Same as WaitDelivering, but bounded by the caller, for the times the user is promised.
        return WaitFor(done, bound, [] { DispatchMessages(); });
    }
};

struct Zt2OverPty : ::testing::Test, Zt2Input {
    CZt2Simulator sim;

    void SetUp() override
    {
        // Start creates the pseudo-terminal, and its slave path is known only after that, so
        // SetPortPath comes second.
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        zt2.SetPortPath(sim.SlavePath());
    }
};

}  // namespace

TEST_F(Zt2OverPty, ReadsTheStreamAndFollowsItsValues)
{
    // Data is set before Connect, so the first packets read already carry these values.
    sim.SetData(DATA_3000_RPM);
    ASSERT_TRUE(zt2.Connect());
    // Channel 2 passing 2999 shows that a packet was decoded, not just that the port opened.
    ASSERT_TRUE(WaitDelivering([&] { return zt2.GetChannelValue(2, false) > 2999.0f; }));
    EXPECT_TRUE(zt2.IsConnected());
    EXPECT_NEAR(Afr(), 14.7f, 1e-4);
    EXPECT_EQ(zt2.GetChannelValue(1, false), 300.0f);
    EXPECT_NEAR(zt2.GetChannelValue(3, false), 170.27f, 0.01);
    EXPECT_EQ(zt2.GetChannelValue(4, false), 64.0f);
    EXPECT_EQ(zt2.GetChannelValue(5, false), 2.5f);
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Live);
    EXPECT_TRUE(AllFresh());
    // wParam 1 reports the connection made; the unplug test looks for 0 when it is lost.
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 1, 0}));

    Zt2Values vacuum;
    vacuum.afr = 12.0;
    vacuum.mapKpa = 67.54;
    // Only afr and mapKpa are changed. Both arrive in the same packet, so waiting for the AFR is
    // enough before checking channel 3.
    sim.SetData(Zt2DataBytes(vacuum));
    ASSERT_TRUE(WaitDelivering([&] { return Afr() == 12.0f; }));
    EXPECT_NEAR(zt2.GetChannelValue(3, false), 67.54f, 0.01);

    const auto start = Clock::now();
    EXPECT_TRUE(zt2.Disconnect());
    // Disconnect is timed from its call and must return within a second.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(zt2.IsConnected());
}

TEST_F(Zt2OverPty, KeepsReadingThroughStrayBytesCorruptSyncAndSplitPackets)
{
    struct Case {
        const char* what;
        Zt2Faults faults;
    } cases[] = {
        {"stray bytes", {.strayBytes = true}},
        {"corrupt sync", {.corruptSync = true}},
        {"packets split inside their sync", {.splitAfterBytes = 2}},
        {"packets split inside their data", {.splitAfterBytes = 8}},
        {"all of them at once", {.strayBytes = true, .corruptSync = true, .splitAfterBytes = 8}},
    };
    // Each case raises the AFR by one (11, 12, 13, 14 and 15), so the wait below can be met only
    // by a packet sent under that case's faults.
    double afr = 10.0;
    ASSERT_TRUE(zt2.Connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetFaults(c.faults);
        Zt2Values values;
        values.afr = afr += 1.0;
        sim.SetData(Zt2DataBytes(values));
        // The expected float is made through channel 0's own conversion of the raw value in tenths
        // (11.0 gives raw 110), so the == in the wait compares exactly.
        const float expected = zt2.GetChannel(0).RawToValue(static_cast<std::uint32_t>(std::lround(afr * 10)), false);
        ASSERT_TRUE(WaitDelivering([&] { return Afr() == expected; }));
        const std::uint64_t packets = sim.PacketsSent();
        // After the value has arrived, six more packets are sent under the same faults. The value
        // must stay the same, so no damaged or split packet was published as a reading.
        ASSERT_TRUE(sim.WaitForPackets(packets + 6, std::chrono::seconds(5)));
        EXPECT_EQ(Afr(), expected) << "no wrong value published meanwhile";
    }
    zt2.Disconnect();
}

TEST_F(Zt2OverPty, SilenceIsNoticedWithinASecondAndDataBringsItBack)
{
    sim.SetData(DATA_3000_RPM);
    ASSERT_TRUE(zt2.Connect());
    // The first reading must be in before silence starts, so the Waiting state below comes from
    // the silence and not from a slow start.
    ASSERT_TRUE(WaitDelivering([&] { return zt2.IsConnected() && Afr() > 14.6f; }));

    Zt2Faults silent;
    silent.silence = true;
    sim.SetFaults(silent);
    const auto silentFrom = Clock::now();
    // Waiting, not Unplugged: the terminal is still there and only the data stops.
    ASSERT_TRUE(Within(NOTICED_WITHIN, [&] { return zt2.GetInputState() == AuxInputState::Waiting; }));
    RecordProperty("noticed_after_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silentFrom).count()));
    EXPECT_FALSE(zt2.IsConnected());
    EXPECT_FALSE(zt2.IsUnplugged()) << "the port is there";
    EXPECT_TRUE(Within(NOTICED_WITHIN, [&] { return NoneFresh(); })) << "the readings go stale";
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Waiting);
    EXPECT_NEAR(Afr(), 14.7f, 1e-4) << "the last reading stays, for what it is worth";

    // Cleared so that the connected message awaited below must be a new one, sent on recovery.
    owner.Clear();
    // An empty Zt2Faults ends the silence. No Connect is called again; the input recovers by
    // itself.
    sim.SetFaults({});
    ASSERT_TRUE(WaitDelivering([&] { return zt2.IsConnected() && OwnerHeard({WM_PROTOCOL_CONNECTED, 1, 0}); }));
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Live);
    EXPECT_TRUE(AllFresh());
    zt2.Disconnect();
    // Disconnect leaves the input Stopped, a state apart from Waiting and Unplugged.
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Stopped);
}

// The controller's terminal behind a link that stands for the adapter's
// stable name: unplugging closes it, plugging in points the link at a new one.
struct Zt2Unplug : ::testing::Test, Zt2Input {
    // The path the input opens. PointAt aims it at a simulator's slave path, and Remove takes it
    // away.
    CDeviceLink link;
    // Held by pointer so each PlugIn can put a new simulator, with a new terminal, behind the
    // link.
    std::unique_ptr<CZt2Simulator> sim;

    void SetUp() override
    {
        // PlugIn comes before SetPortPath and Connect, so the link already points at a live
        // terminal when the input first opens it.
        ASSERT_TRUE(PlugIn(14.7));
        zt2.SetPortPath(link.Path());
        ASSERT_TRUE(zt2.Connect());
        // Confirms that packets from this simulator are being read before any test unplugs it.
        ASSERT_TRUE(WaitDelivering([&] { return zt2.IsConnected() && AfrIs(14.7); }));
    }

    bool PlugIn(double afr)
    {
        // Replaces any earlier simulator. Its data is set before Start, so the first packets
        // already carry this afr.
        sim = std::make_unique<CZt2Simulator>();
        Zt2Values values;
        values.afr = afr;
        sim->SetData(Zt2DataBytes(values));
        // The && skips PointAt when Start fails, and either failure returns false.
        return sim->Start() && link.PointAt(sim->SlavePath());
    }
    void Unplug()
    {
        link.Remove();
        sim->Stop();
    }
    // A tolerance, not an exact match, because Afr() is a float made through the channel's
    // conversion.
    bool AfrIs(double afr) { return std::fabs(Afr() - afr) < 1e-3; }
};

TEST_F(Zt2Unplug, ComesBackByItselfAndReadsTheNewStream)
{
    // Cleared so that the disconnect message checked below comes from this unplug.
    owner.Clear();
    Unplug();
    ASSERT_TRUE(Within(NOTICED_WITHIN, [&] { return zt2.IsUnplugged(); }));
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Unplugged);
    EXPECT_FALSE(zt2.IsConnected());
    // wParam 0 reports that the connection was lost.
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 0, 0})) << "the owner hears of it";
    EXPECT_TRUE(AfrIs(14.7)) << "the last reading stays";
    ASSERT_TRUE(WaitDelivering([&] { return NoneFresh(); })) << "and goes stale";
    // A reopening has failed by now, and says why.
    ASSERT_TRUE(WaitDelivering([&] { return !zt2.GetInputReason().empty(); }));
    // The reason names the link's path, the name the input was given, not the simulator's
    // terminal.
    EXPECT_EQ(zt2.GetInputReason(), "The device " + link.Path() + " is missing. Is the cable plugged in?");
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Unplugged);

    ASSERT_TRUE(PlugIn(12.0));
    ASSERT_TRUE(Within(BACK_WITHIN, [&] { return !zt2.IsUnplugged(); }));
    // No Connect is called: the input reopens the link by itself and reads the new simulator's
    // 12.0.
    ASSERT_TRUE(WaitDelivering([&] { return zt2.IsConnected() && AfrIs(12.0); })) << "without a new Connect";
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Live);
    // The reason is cleared once the port is open again.
    EXPECT_EQ(zt2.GetInputReason(), "");
    EXPECT_TRUE(AllFresh());
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 1, 0}));
    zt2.Disconnect();
}

TEST_F(Zt2Unplug, DisconnectEndsTheWaitForTheAdapterAtOnce)
{
    Unplug();
    ASSERT_TRUE(WaitDelivering([&] { return zt2.IsUnplugged(); }));
    const auto start = Clock::now();
    EXPECT_TRUE(zt2.Disconnect());
    // Disconnect returns in less than one retry interval, so it does not wait for the next attempt
    // to reopen the port.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(REPLUG_RETRY_MS));
    // After Disconnect the input no longer reports Unplugged, since it has stopped waiting for the
    // adapter.
    EXPECT_FALSE(zt2.IsUnplugged());

    // Connect again once the adapter is back: it reads the new stream.
    ASSERT_TRUE(PlugIn(13.0));
    // Here Connect is needed, unlike after a replug while connected, because Disconnect ended the
    // wait.
    ASSERT_TRUE(zt2.Connect());
    ASSERT_TRUE(WaitDelivering([&] { return AfrIs(13.0); }));
    zt2.Disconnect();
}

TEST(Zt2Port, AMissingPortDoesNotConnect)
{
    // No owner window and no definitions database; Connect fails before either would be used.
    CProtocolZT2 zt2(NULL_HWND, 0, ZT2_RPM_DIVISOR, nullptr);
    zt2.SetPortPath("/dev/nonexistent-zt2");
    EXPECT_FALSE(zt2.Connect());
    EXPECT_EQ(zt2.GetConnectFailure(), "The device /dev/nonexistent-zt2 is missing. Is the cable plugged in?");
    EXPECT_FALSE(zt2.IsConnected());
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Stopped);
    // Disconnect on an input that never connected still returns true.
    EXPECT_TRUE(zt2.Disconnect());
}

TEST(Zt2Port, APortThatRefusesTheLineSettingsIsNotOpened)
{
    CZt2Simulator sim;
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    CProtocolZT2 zt2(NULL_HWND, 0, ZT2_RPM_DIVISOR, nullptr);
    zt2.SetPortPath(sim.SlavePath());
    // An adapter that cannot make the rate: the stream would read as noise.
    zt2.SetSpeedReader([](int, std::uint32_t& baud) {
        baud = 4800;
        return true;
    });
    EXPECT_FALSE(zt2.Connect());
    // Only the part of the failure text that names both rates is checked.
    EXPECT_NE(zt2.GetConnectFailure().find("was asked for 9600 baud but set 4800"), std::string::npos)
        << zt2.GetConnectFailure();
    // The port opened to try the settings is closed again when they are refused.
    EXPECT_FALSE(zt2.IsOpen()) << "closed again";
    EXPECT_EQ(zt2.GetInputState(), AuxInputState::Stopped);
}
