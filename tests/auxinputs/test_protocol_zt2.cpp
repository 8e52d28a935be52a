// The ZT-2 input: its channels, and its listening worker on the scripted line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/ChannelFreshness.h"
#include "auxinputs/ProtocolZT2.h"
#include "tests/auxinputs/Zt2Packets.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/FakeLine.h"
#include "tests/support/MessageLog.h"
#include "tests/support/WaitFor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t ZT2_BAUD = 9600;
constexpr int ZT2_BITS_PER_BYTE = 10;  // 8N1
constexpr std::uint64_t MS = 1000;     // FakeLine times are in microseconds

std::string Shown(float value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

// A ZT-2 input whose line is the scripted one; counts how often it was opened.
struct Zt2OnFakeLine {
    FakeLine line{ZT2_BAUD, ZT2_BITS_PER_BYTE};
    CMessageLog owner;
    CProtocolZT2 zt2{owner.Handle(), 7, ZT2_RPM_DIVISOR, &EmbeddedDatabase()};
    int opened = 0;

    Zt2OnFakeLine()
    {
        // A second of silence passes in a millisecond: the worker neither
        // spins nor runs far ahead of the test.
        line.SetRealTimeScale(0.001);
        zt2.SetLineFactory([this] {
            ++opened;
            return line.OpenHandle();
        });
    }

    // Lets the simulated line run past atUs and delivers what was posted.
    bool RunUntil(std::uint64_t atUs)
    {
        const bool reached = WaitFor([&] { return line.NowUs() > atUs; });
        DispatchMessages();
        return reached;
    }

    // What the input said at line time atUs: asked on its worker, in the
    // midst of the wait that passes that time.
    struct Seen {
        std::atomic<bool> bLooked{false};
        std::atomic<bool> bConnected{false};
        std::atomic<AuxInputState> state{AuxInputState::Stopped};
    };
    std::shared_ptr<const Seen> LookAt(std::uint64_t atUs)
    {
        auto seen = std::make_shared<Seen>();
        line.ScheduleCall(atUs, [this, seen] {
            seen->bConnected = zt2.IsConnected();
            seen->state = zt2.GetInputState();
            seen->bLooked = true;
        });
        return seen;
    }

    // Link-ups posted; a lost link posts the same notification with 0.
    int Connections() const
    {
        int n = 0;
        for (const LoggedMessage& m : owner.Messages()) {
            EXPECT_EQ(m.message, WM_PROTOCOL_CONNECTED);
            if (m.wParam != 0)
                ++n;
        }
        return n;
    }
};

}  // namespace

TEST(ProtocolZT2, ChannelsAsTheControllerDescribesThem)
{
    CProtocolZT2 zt2(NULL_HWND, 3, ZT2_RPM_DIVISOR, &EmbeddedDatabase());
    ASSERT_EQ(zt2.GetChannelCount(), 6);
    struct Expect {
        const char16_t* name;
        const char16_t* description;
        int bits;
        int decimals;
        int flags;
        const char16_t* metric;  // unit labels
        const char16_t* imperial;
    } expects[] = {
        {u"ZT-2 AFR", u"Air fuel ratio", 8, 1, PARAM_AUXILIARY, u"AFR", u"AFR"},  // a ratio: no imperial form
        {u"ZT-2 EGT", u"Exhaust Gas Temperature", 16, 0, PARAM_AUXILIARY, u"\u00B0C", u"\u00B0F"},
        {u"ZT-2 RPM", u"RPM", 16, 0, PARAM_AUXILIARY, u"RPM", u"RPM"},
        {u"ZT-2 MAP", u"Manifold Absolute Pressure", 16, 0, PARAM_AUXILIARY | PARAM_SIGNED, u"kPa", u"psig"},
        {u"ZT-2 TPS", u"Throttle Position Sensor", 8, 0, PARAM_AUXILIARY, u"%", u"%"},
        {u"ZT-2 USER1", u"User Input", 8, 2, PARAM_AUXILIARY, u"V", u"V"},
    };
    for (int i = 0; i < 6; ++i) {
        const ParameterDef& channel = zt2.GetChannel(i);
        EXPECT_EQ(channel.name, expects[i].name);
        EXPECT_EQ(channel.description, expects[i].description);
        EXPECT_EQ(channel.bits, expects[i].bits) << i;
        EXPECT_EQ(channel.decimals, expects[i].decimals) << i;
        EXPECT_EQ(channel.flags, expects[i].flags) << i;
        EXPECT_FALSE(channel.logged);
        ASSERT_NE(channel.unit, nullptr) << i;
        EXPECT_EQ(channel.unit->metricName, expects[i].metric);
        EXPECT_EQ(channel.unit->imperialName, expects[i].imperial);
    }
    EXPECT_EQ(zt2.GetChannel(2).coefficients[2], static_cast<float>(4608080.0 / 4));
    EXPECT_EQ(zt2.GetChannel(3).coefficients[0], 101.325f);
    EXPECT_EQ(zt2.GetChannel(3).coefficients[1], 0.6894757f);
}

TEST(ProtocolZT2, ConvertsRawValuesThroughTheDatabaseUnits)
{
    CProtocolZT2 zt2(NULL_HWND, 3, ZT2_RPM_DIVISOR, &EmbeddedDatabase());
    struct Case {
        int channel;
        std::uint32_t raw;
        bool imperial;
        double value;
        const char* shown;
    } cases[] = {
        {0, 0x93, false, 14.7, "14.7"},
        {0, 0x93, true, 14.7, "14.7"},  // "AFR" is the same ratio in either system
        {1, 300, false, 300.0, "300"},
        {1, 300, true, 572.0, "572"},
        {2, 384, false, 3000.05, "3000"},
        {2, 0, false, 0.0, "0"},  // a period of 0 is a stopped engine
        {3, 100, false, 170.27257, "170"},
        {3, 100, true, 10.0, "10"},
        {3, (-49) & 0xFFFF, false, 67.5406, "68"},  // vacuum
        {3, (-49) & 0xFFFF, true, -4.9001, "-5"},
        {4, 64, false, 64.0, "64"},
        {5, 128, false, 2.5, "2.50"},
        {5, 128, true, 2.5, "2.50"},
    };
    for (const Case& c : cases) {
        const ParameterDef& channel = zt2.GetChannel(c.channel);
        const float value = channel.RawToValue(c.raw, c.imperial);
        EXPECT_NEAR(value, c.value, 0.01) << c.channel << " raw " << c.raw << " imperial " << c.imperial;
        EXPECT_EQ(Shown(value, channel.decimals), c.shown) << c.channel << " raw " << c.raw;
    }
}

TEST(ProtocolZT2, BeforeAnyDataEveryChannelReadsRawZero)
{
    CProtocolZT2 zt2(NULL_HWND, 3, ZT2_RPM_DIVISOR, &EmbeddedDatabase());
    const float expected[] = {0.0f, 0.0f, 0.0f, 101.325f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(zt2.GetChannelValue(i, false), expected[i]) << i;
    EXPECT_EQ(zt2.GetChannelValue(6, false), 0.0f) << "no such channel";
}

TEST(ProtocolZT2, ListensPublishesAndStops)
{
    Zt2OnFakeLine f;
    Bytes stream = Stream3000Rpm();
    const std::uint64_t endUs = f.line.SchedulePaced(10 * MS, stream);
    const auto beforeData = f.LookAt(5 * MS);
    const auto afterData = f.LookAt(endUs + 50 * MS);
    // The packet was published as its last byte came; it stays live for
    // half a second, and then the input waits for data again.
    const auto stillLive = f.LookAt(endUs + 500 * MS);
    const auto stale = f.LookAt(endUs + 502 * MS);
    EXPECT_EQ(ChannelFreshLimitMs(f.zt2), 500u) << "half a second; five packets are less";
    ASSERT_TRUE(f.zt2.Connect());
    ASSERT_TRUE(f.RunUntil(endUs + 600 * MS));

    EXPECT_EQ(f.Connections(), 1);
    ASSERT_TRUE(beforeData->bLooked && afterData->bLooked && stillLive->bLooked && stale->bLooked);
    EXPECT_EQ(beforeData->state, AuxInputState::Waiting);
    EXPECT_FALSE(beforeData->bConnected);
    EXPECT_EQ(afterData->state, AuxInputState::Live);
    EXPECT_TRUE(afterData->bConnected);
    EXPECT_EQ(stillLive->state, AuxInputState::Live);
    EXPECT_EQ(stale->state, AuxInputState::Waiting);
    EXPECT_FALSE(stale->bConnected);
    EXPECT_FALSE(f.zt2.IsUnplugged());
    EXPECT_NEAR(f.zt2.GetChannelValue(0, false), 14.7f, 1e-4);
    EXPECT_EQ(f.zt2.GetChannelValue(1, true), 572.0f);
    EXPECT_NEAR(f.zt2.GetChannelValue(2, false), 3000.0f, 0.1);
    EXPECT_NEAR(f.zt2.GetChannelValue(3, false), 170.27f, 0.01);
    EXPECT_EQ(f.zt2.GetChannelValue(4, false), 64.0f);
    EXPECT_EQ(f.zt2.GetChannelValue(5, false), 2.5f);
    EXPECT_EQ(f.line.PurgeCount(), 1);
    EXPECT_TRUE(f.line.Writes().empty()) << "the input never sends";

    // Silence afterwards keeps the last reading, and announces no link.
    ASSERT_TRUE(f.RunUntil(endUs + 3000 * MS));
    EXPECT_EQ(f.Connections(), 1);
    EXPECT_NEAR(f.zt2.GetChannelValue(0, false), 14.7f, 1e-4);
    EXPECT_EQ(f.zt2.GetInputState(), AuxInputState::Waiting);

    const auto start = Clock::now();
    EXPECT_TRUE(f.zt2.Disconnect());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "woken, not waited out";
    EXPECT_FALSE(f.zt2.IsConnected());
    EXPECT_EQ(f.zt2.GetInputState(), AuxInputState::Stopped);
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_EQ(f.line.BreakCount(), 0);
    EXPECT_TRUE(f.zt2.Disconnect()) << "no worker";
}

TEST(ProtocolZT2, ConnectTwiceStartsOneWorker)
{
    Zt2OnFakeLine f;
    ASSERT_TRUE(f.zt2.Connect());
    EXPECT_TRUE(f.zt2.Connect());
    EXPECT_EQ(f.opened, 1);
    f.zt2.Disconnect();
    EXPECT_TRUE(f.zt2.Connect()) << "connects again after a disconnect";
    EXPECT_EQ(f.opened, 2);
    f.zt2.Disconnect();
}

TEST(ProtocolZT2, DisconnectRightAfterConnectPostsNothing)
{
    Zt2OnFakeLine f;
    f.line.SchedulePaced(600'000 * MS, Stream3000Rpm());  // 0.6 s away in real time
    ASSERT_TRUE(f.zt2.Connect());
    EXPECT_TRUE(f.zt2.Disconnect());
    DispatchMessages();
    EXPECT_EQ(f.Connections(), 0);
    EXPECT_FALSE(f.zt2.IsConnected());
    EXPECT_FALSE(f.line.IsOpen());
}

TEST(ProtocolZT2, ABreakEndsTheWorkerAndConnectStartsAnother)
{
    Zt2OnFakeLine f;
    f.line.SetRealTimeScale(0.01);  // the quiet minute below lasts 0.6 s
    const std::uint64_t endUs = f.line.SchedulePaced(10 * MS, Stream3000Rpm());
    const std::uint64_t breakUs = endUs + 60'000 * MS;
    f.line.ScheduleEvent(breakUs, EV_BREAK);
    const auto live = f.LookAt(endUs + 50 * MS);
    ASSERT_TRUE(f.zt2.Connect());
    ASSERT_TRUE(f.RunUntil(endUs + 50 * MS));
    ASSERT_TRUE(WaitFor([&] { return f.zt2.GetInputState() == AuxInputState::Stopped; }));
    EXPECT_TRUE(live->bConnected);
    // The worker has ended: nothing drives the line's clock past the break any more.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(f.line.NowUs(), breakUs);
    EXPECT_FALSE(f.zt2.IsConnected());

    const std::uint64_t againEndUs = f.line.SchedulePaced(breakUs + 10 * MS, Stream3000Rpm());
    const auto liveAgain = f.LookAt(againEndUs + 50 * MS);
    ASSERT_TRUE(f.zt2.Connect()) << "Connect after a break starts a new worker";
    EXPECT_EQ(f.opened, 2);
    ASSERT_TRUE(f.RunUntil(againEndUs + 50 * MS));
    ASSERT_TRUE(liveAgain->bLooked);
    EXPECT_TRUE(liveAgain->bConnected);
    EXPECT_EQ(f.Connections(), 2);
    f.zt2.Disconnect();
}

TEST(ProtocolZT2, ALinkThatFailsAndComesBackIsAnnouncedTwice)
{
    // The next packet after the stream3000 one: its sync is the stream3000 one's trailer.
    const Bytes second = {0x88, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02};
    struct Case {
        const char* what;
        std::uint64_t errorAfterMs;  // a line error this long after the first packet, or none
        std::size_t bytesBeforeStall;  // of the second packet, before a 300 ms stall
    } cases[] = {
        {"line error between packets", 10, 0},
        {"stream stalls inside a packet for longer than a read waits", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zt2OnFakeLine f;
        std::uint64_t at = f.line.SchedulePaced(10 * MS, Stream3000Rpm());
        if (c.errorAfterMs)
            f.line.ScheduleEvent(at + c.errorAfterMs * MS, EV_ERR);
        at = f.line.SchedulePaced(at + 20 * MS, Bytes(second.begin(), second.begin() + c.bytesBeforeStall));
        if (c.bytesBeforeStall)
            at += 300 * MS;
        const std::uint64_t endUs = f.line.SchedulePaced(at, Bytes(second.begin() + c.bytesBeforeStall, second.end()));
        const auto back = f.LookAt(endUs + 50 * MS);
        ASSERT_TRUE(f.zt2.Connect());
        ASSERT_TRUE(f.RunUntil(endUs + 50 * MS));
        EXPECT_EQ(f.Connections(), 2);
        ASSERT_TRUE(back->bLooked);
        EXPECT_TRUE(back->bConnected);
        EXPECT_NEAR(f.zt2.GetChannelValue(0, false), 13.6f, 1e-4) << "nothing that arrived was lost";
        f.zt2.Disconnect();
    }
}

TEST(ProtocolZT2, AStallInsideTheTrailingSyncDropsThatPacketButNotTheNext)
{
    Zt2OnFakeLine f;
    f.line.SetRealTimeScale(0.01);  // the quiet minute below lasts 0.6 s
    const Bytes first = Stream3000Rpm();
    // The first packet's trailing sync stops after 00 01; its 02 comes 300 ms
    // later, and the next packet's data after a quiet minute.
    std::uint64_t at = f.line.SchedulePaced(10 * MS, Bytes(first.begin(), first.end() - 1));
    const std::uint64_t stallEndUs = f.line.SchedulePaced(at + 300 * MS, {0x02});
    const Bytes second = Zt2Packet({0x88, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    const std::uint64_t endUs =
        f.line.SchedulePaced(stallEndUs + 60'000 * MS, Join({Bytes(second.begin() + 3, second.end()), {0x00, 0x01, 0x02}}));

    ASSERT_TRUE(f.zt2.Connect());
    ASSERT_TRUE(f.RunUntil(stallEndUs + 100 * MS));
    EXPECT_EQ(f.zt2.GetChannelValue(0, false), 0.0f) << "the first packet was not published";
    ASSERT_TRUE(f.RunUntil(endUs + 50 * MS));
    EXPECT_NEAR(f.zt2.GetChannelValue(0, false), 13.6f, 1e-4) << "the next one was";
    f.zt2.Disconnect();
}
