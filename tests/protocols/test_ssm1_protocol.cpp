// CProtocolSSM1 with its worker thread on the fake line: connecting,
// disconnecting, faults that end the worker, and a busy queue mutex.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "protocols/SSM1Line.h"
#include "serial/COBDPort.h"
#include "tests/protocols/MessagePump.h"
#include "tests/protocols/SSM1TestEcu.h"
#include "tests/support/FakeLine.h"
#include "tests/support/MessageLog.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A simulated second takes 50 real milliseconds: the worker never races
// through simulated time, and a start-up is over in 50 ms.
constexpr double REAL_TIME_SCALE = 0.05;

// The protocol under test exposes its queue mutex, so that a test can hold it.
class CTestProtocol : public CProtocolSSM1 {
public:
    using CProtocolSSM1::CProtocolSSM1;
    std::recursive_timed_mutex& QueueMutex() { return m_hMutex; }
    bool Running() const { return m_bRunning; }
};

struct ThreadedFixture : ::testing::Test {
    FakeLine line;
    CSSM1TestEcu ecu{line};
    CMessageLog owner;
    int opened = 0;
    CTestProtocol protocol{owner.Handle(),
                           [this](CProtocolSSM1&) {
                               ++opened;
                               return line.OpenHandle();
                           },
                           nullptr, nullptr};

    ThreadedFixture() { line.SetRealTimeScale(REAL_TIME_SCALE); }

    // Delivers messages until pred holds or the bound passes.
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = 5s)
    {
        return PumpMessagesUntil(pred, bound);
    }
};

TEST_F(ThreadedFixture, ConnectReadDisconnect)
{
    ecu.SetByte(0x1410, 0x56);
    ParameterDef temp;
    temp.address = 0x1410;
    ASSERT_TRUE(protocol.Connect());
    ASSERT_TRUE(protocol.ReadParameter(&temp, owner.Handle()));
    ASSERT_TRUE(PumpUntil([&] { return owner.Messages().size() >= 2; }));
    EXPECT_EQ(owner.Messages()[0], (LoggedMessage{WM_PROTOCOL_CONNECTED, 1, 0}));
    EXPECT_EQ(owner.Messages()[1],
              (LoggedMessage{WM_PROTOCOL_READ_PARAMETER, 0x56, reinterpret_cast<LPARAM>(&temp)}));
    EXPECT_TRUE(protocol.IsConnected());
    EXPECT_TRUE(protocol.Disconnect());
    EXPECT_FALSE(protocol.IsConnected());
    EXPECT_FALSE(protocol.HasWorker());
    EXPECT_FALSE(line.IsOpen());
}

TEST_F(ThreadedFixture, ConnectTwiceNeitherReopensNorClearsTheQueue)
{
    ecu.SetSilent(true);
    ASSERT_TRUE(protocol.Connect());
    ASSERT_TRUE(protocol.ReadAddress(0x20, 1, owner.Handle()));
    ASSERT_TRUE(protocol.Connect());
    EXPECT_EQ(opened, 1);
    bool bQueued = false;
    for (const auto& r : protocol.PendingRequests())
        bQueued = bQueued || (r.kind == REQUEST_READ && r.address == 0x20);
    EXPECT_TRUE(bQueued);
    protocol.Disconnect();
    // A new Connect drops what the last run left queued.
    ASSERT_TRUE(protocol.Connect());
    EXPECT_EQ(opened, 2);
    for (const auto& r : protocol.PendingRequests())
        EXPECT_NE(r.kind, REQUEST_READ);
}

// A worker with nothing to send waits for the next frame; the request that
// gives it something wakes it, one behind that does not need to.
TEST_F(ThreadedFixture, RequestOnAnEmptyQueueWakesTheWorker)
{
    ecu.SetByte(0x1410, 0x56);
    ecu.SetByte(0x1411, 0x57);
    ParameterDef first, second;
    first.address = 0x1410;
    second.address = 0x1411;
    ASSERT_TRUE(protocol.Connect());
    ASSERT_TRUE(PumpUntil([&] { return protocol.IsConnected() && protocol.PendingRequests().empty(); }));
    const int nudges = line.NudgeCount();
    ASSERT_TRUE(protocol.ReadParameter(&first, owner.Handle()));
    ASSERT_TRUE(protocol.ReadParameter(&second, owner.Handle()));
    EXPECT_EQ(line.NudgeCount(), nudges + 1);
    ASSERT_TRUE(PumpUntil([&] { return owner.Messages().size() >= 3; }));
    EXPECT_EQ(owner.Messages()[1], (LoggedMessage{WM_PROTOCOL_READ_PARAMETER, 0x56, reinterpret_cast<LPARAM>(&first)}));
    EXPECT_EQ(owner.Messages()[2], (LoggedMessage{WM_PROTOCOL_READ_PARAMETER, 0x57, reinterpret_cast<LPARAM>(&second)}));
}

TEST_F(ThreadedFixture, DisconnectWhileStreamingEndsAtOnceAndStopsTheEcu)
{
    ecu.SetFramesPerCommand(2000);
    ASSERT_TRUE(protocol.Connect());
    ASSERT_TRUE(protocol.ReadAddress(0x1000, 1000000, owner.Handle()));
    ASSERT_TRUE(PumpUntil([&] { return owner.Messages().size() >= 5; }));
    const auto start = Clock::now();
    EXPECT_TRUE(protocol.Disconnect());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(SSM1_DISCONNECT_WAIT_MS));
    EXPECT_FALSE(protocol.IsConnected());
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.BreakCount(), 0);
    const auto writes = line.Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().bytes, std::vector<std::uint8_t>(SSM1_STOP.begin(), SSM1_STOP.end()));
}

TEST_F(ThreadedFixture, DisconnectDuringTheStartUpIsPrompt)
{
    // Each pause of the start-up takes 2 s of real time here: a worker whose
    // pause is not cut short keeps Disconnect waiting that long.
    constexpr double SLOW_MOTION = 4.0;
    ecu.SetSilent(true);
    line.SetRealTimeScale(SLOW_MOTION);
    ASSERT_TRUE(protocol.Connect());
    // The start-up purges the line, then pauses.
    ASSERT_TRUE(PumpUntil([&] { return line.PurgeCount() >= 1; }));
    const auto start = Clock::now();
    protocol.Disconnect();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(SSM1_STARTUP_PAUSE_MS) * SLOW_MOTION / 2);
    EXPECT_FALSE(line.IsOpen());
}

TEST_F(ThreadedFixture, BreakEndsTheWorker)
{
    ASSERT_TRUE(protocol.Connect());
    ASSERT_TRUE(PumpUntil([&] { return protocol.IsConnected(); }));
    line.ScheduleEvent(line.NowUs() + 1, EV_BREAK);
    ASSERT_TRUE(PumpUntil([&] { return !protocol.Running() && !protocol.IsConnected(); }));
    // The worker has left by itself: a Connect now finds its thread and
    // refuses until the owner has disconnected.
    EXPECT_FALSE(protocol.Connect());
    EXPECT_TRUE(protocol.Disconnect());
    EXPECT_TRUE(protocol.Connect());
}

TEST_F(ThreadedFixture, LineThatCannotBeOpenedStartsNoWorker)
{
    CTestProtocol failing(owner.Handle(), [](CProtocolSSM1&) { return std::unique_ptr<ILine>(); }, nullptr, nullptr);
    EXPECT_FALSE(failing.Connect());
    EXPECT_FALSE(failing.HasWorker());
    EXPECT_TRUE(failing.Disconnect());
}

TEST(SSM1Port, MissingOrBusyPortIsRefused)
{
    CMessageLog owner;
    CProtocolSSM1 missing(owner.Handle(), std::string("/dev/no-such-serial-port"), nullptr, nullptr);
    EXPECT_FALSE(missing.Connect());
    CProtocolSSM1 noNumber(owner.Handle(), 0, nullptr, nullptr);
    EXPECT_FALSE(noNumber.Connect());

    // A pseudo-terminal held open by another port object is busy.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string path = ptsname(master);
    COBDPort holder;
    ASSERT_TRUE(holder.OpenPath(path, true));
    CProtocolSSM1 busy(owner.Handle(), path, nullptr, nullptr);
    EXPECT_FALSE(busy.Connect());
    holder.Close();
    close(master);
}

TEST_F(ThreadedFixture, QueueingGivesUpWhenTheMutexStaysBusy)
{
    std::atomic<bool> bHeld{false};
    std::atomic<bool> bRelease{false};
    std::thread holder([&] {
        std::lock_guard lock(protocol.QueueMutex());
        bHeld = true;
        const auto end = Clock::now() + 10s;
        while (!bRelease && Clock::now() < end)
            std::this_thread::sleep_for(5ms);
    });
    while (!bHeld)
        std::this_thread::sleep_for(1ms);
    const auto start = Clock::now();
    EXPECT_FALSE(protocol.ReadAddress(0x10, 1, owner.Handle()));
    const auto waited = Clock::now() - start;
    // A queue that cannot be looked at is not known to be done.
    EXPECT_TRUE(protocol.HasPendingRequests());
    bRelease = true;
    holder.join();
    EXPECT_GE(waited, std::chrono::milliseconds(SSM1_QUEUE_MUTEX_WAIT_MS - 50));
    EXPECT_TRUE(protocol.PendingRequests().empty());
    EXPECT_FALSE(protocol.HasPendingRequests());
}

}  // namespace
