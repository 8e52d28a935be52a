#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "PseudoTerminal.h"
#include "serial/COBDPort.h"
#include "serial/PortLine.h"
#include "serial/WriteTracker.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Generous upper bounds: the tests share two cores with sanitizers.
constexpr long long SLACK_MS = 400;

// The line's clock in a test: time stands still until the test moves it, so
// a stamp says exactly in which step a byte came, however late threads run.
class CTestClock final : public ILineClock {
public:
    std::chrono::microseconds Now() const override { return std::chrono::microseconds(m_nowUs.load()); }
    void Set(std::uint64_t us) { m_nowUs = us; }

private:
    std::atomic<std::uint64_t> m_nowUs{1'000'000};
};

// poll() as the line calls it, watched: how often it settled down to wait,
// how often it only looked, and failures to inject.
struct PollWatch {
    std::mutex mutex;
    std::condition_variable waiting;
    int waits = 0;     // calls with a time to wait
    int looks = 0;     // calls that only looked (no time)
    int failures = 0;  // calls still to fail
    int failureErrno = 0;

    void Reset()
    {
        std::lock_guard lock(mutex);
        waits = looks = failures = failureErrno = 0;
    }
    // Until the line has settled down to wait count times in all; false after
    // a bound that only a line that never waits exceeds.
    bool UntilWaits(int count)
    {
        std::unique_lock lock(mutex);
        return waiting.wait_for(lock, std::chrono::seconds(10), [&] { return waits >= count; });
    }
};
PollWatch g_poll;

int WatchedPoll(pollfd* fds, nfds_t count, int timeoutMs)
{
    {
        std::lock_guard lock(g_poll.mutex);
        if (g_poll.failures > 0) {
            --g_poll.failures;
            errno = g_poll.failureErrno;
            return -1;
        }
        ++(timeoutMs > 0 ? g_poll.waits : g_poll.looks);
    }
    g_poll.waiting.notify_all();
    return ::poll(fds, count, timeoutMs);
}

class PortLine : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        ASSERT_TRUE(m_port.OpenPath(m_pty.SlavePath(), true));
        const COMMTIMEOUTS vehicle{200, 100, 500, 200, 500};
        ASSERT_TRUE(m_port.Configure("baud=1953 parity=E data=8 stop=1", &vehicle, 0));
        m_line = CreatePortLine(m_port);
        g_poll.Reset();
    }
    void TearDown() override { g_poll.Reset(); }

    // The line on the test's clock, its polls watched.
    void UseTestClock()
    {
        m_line = CreatePortLine(m_port, {&m_clock, &WatchedPoll});
    }

    Bytes ReadBytes(int count, std::uint32_t timeoutMs)
    {
        Bytes bytes(static_cast<std::size_t>(count));
        bytes.resize(static_cast<std::size_t>(m_line->Read(bytes.data(), count, timeoutMs)));
        return bytes;
    }

    CPseudoTerminal m_pty;
    COBDPort m_port;
    CTestClock m_clock;
    std::unique_ptr<ILine> m_line;
};

TEST_F(PortLine, ReadsAFrameAndLeavesTheRestQueued)
{
    m_pty.Send({0x14, 0x0B, 0x2A, 0x14, 0x0C});
    EXPECT_EQ(ReadBytes(3, 150), (Bytes{0x14, 0x0B, 0x2A}));
    EXPECT_EQ(m_line->WaitEvents(0), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(3, 150), (Bytes{0x14, 0x0C}));
}

TEST_F(PortLine, ReadTimesOutWithNothing)
{
    const auto start = Clock::now();
    EXPECT_TRUE(ReadBytes(3, 150).empty());
    EXPECT_GE(MsSince(start), 150);
    EXPECT_LT(MsSince(start), 150 + SLACK_MS);
}

TEST_F(PortLine, PartialReadEndsAtTheIntervalTimeOut)
{
    const COMMTIMEOUTS shortGap{30, 0, 0, 0, 0};
    ASSERT_TRUE(m_port.Configure("baud=9600", &shortGap, 0));
    m_pty.Send({0x01, 0x02});
    const auto start = Clock::now();
    EXPECT_EQ(ReadBytes(3, 2000), (Bytes{0x01, 0x02}));
    EXPECT_GE(MsSince(start), 30);
    EXPECT_LT(MsSince(start), 30 + SLACK_MS);
}

TEST_F(PortLine, ReadCollectsBytesArrivingInPieces)
{
    std::thread device([this] {
        for (std::uint8_t byte : {0x10, 0x20, 0x30}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            m_pty.Send({byte});
        }
    });
    EXPECT_EQ(ReadBytes(3, 1000), (Bytes{0x10, 0x20, 0x30}));
    device.join();
}

// A byte that comes while the line looks is stamped when it came; one that
// waited while nobody looked only with the span since the line last looked.
// On the test's clock the stamps are exact, so a gap between bytes that the
// line squeezed (or stretched) shows to the microsecond.
TEST_F(PortLine, ReadStampsWhenEachByteCame)
{
    UseTestClock();
    const COMMTIMEOUTS noInterval{};  // no interval time-out: a late device thread ends no read
    ASSERT_TRUE(m_port.Configure("baud=9600", &noInterval, 0));
    constexpr std::uint64_t FIRST_AT_US = 2'000'000;
    constexpr std::uint64_t GAP_US = 150'000;
    std::thread device([this] {
        // Each send once the line waits, so that it sees the bytes come.
        if (!g_poll.UntilWaits(1))
            return;
        m_clock.Set(FIRST_AT_US);
        m_pty.Send({0x10});
        if (!g_poll.UntilWaits(2))
            return;
        m_clock.Set(FIRST_AT_US + GAP_US);
        m_pty.Send({0x20, 0x30});
    });
    std::uint8_t bytes[3] = {};
    ByteArrival watched[3];
    ASSERT_EQ(m_line->ReadStamped(bytes, 3, 10000, watched), 3);
    device.join();
    EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0x10, 0x20, 0x30}));
    EXPECT_EQ(watched[0].fromUs, FIRST_AT_US);
    EXPECT_EQ(watched[0].toUs, FIRST_AT_US);
    for (const ByteArrival& a : {watched[1], watched[2]}) {
        EXPECT_EQ(a.fromUs, FIRST_AT_US + GAP_US);
        EXPECT_EQ(a.toUs, FIRST_AT_US + GAP_US);
    }
    EXPECT_EQ(watched[1].fromUs - watched[0].toUs, GAP_US) << "the shortest gap the stamps allow";

    // Bytes that arrive while nobody reads: the span from the line's last
    // look, when it found nothing, to when it found them.
    const std::uint64_t lastLookUs = FIRST_AT_US + GAP_US;
    m_clock.Set(lastLookUs + 10'000);
    m_pty.Send({0x40, 0x50});
    int waiting = 0;
    for (const auto start = Clock::now(); waiting < 2 && MsSince(start) < 5000;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(ioctl(m_pty.Slave(), FIONREAD, &waiting), 0);
    }
    m_clock.Set(lastLookUs + 100'000);
    ByteArrival waited[2];
    ASSERT_EQ(m_line->ReadStamped(bytes, 2, 150, waited), 2);
    for (const ByteArrival& a : waited) {
        EXPECT_EQ(a.fromUs, lastLookUs);
        EXPECT_EQ(a.toUs, lastLookUs + 100'000);
    }
}

// A worker comes back to the line within moments of finding the driver
// empty: it then waits for the next byte straight away, one poll and one read
// a byte, without first looking whether one came meanwhile. Away longer, it
// looks first, so that a byte that waited is not stamped as just come.
TEST_F(PortLine, ComingBackAtOnceCostsNoExtraLook)
{
    UseTestClock();
    constexpr int BYTES = 6;
    std::thread device([this] {
        for (int i = 1; i <= BYTES; ++i) {
            if (!g_poll.UntilWaits(i))
                return;
            m_pty.Send({static_cast<std::uint8_t>(i)});
        }
    });
    for (int i = 1; i <= BYTES; ++i) {
        ASSERT_EQ(m_line->WaitEvents(10000), static_cast<std::uint32_t>(EV_RXCHAR)) << i;
        EXPECT_EQ(ReadBytes(1, 150), Bytes{static_cast<std::uint8_t>(i)});
    }
    device.join();
    EXPECT_EQ(g_poll.looks, 1) << "only the new line's first wait looks first";

    m_clock.Set(m_line->NowUs() + 2'000);
    EXPECT_EQ(m_line->WaitEvents(10), 0u);
    EXPECT_EQ(g_poll.looks, 2);
}

// Only a device that went away hangs the line up. A signal is no error at
// all, and a poll() that failed for want of memory is a line error with its
// reason, after which the line goes on.
TEST_F(PortLine, FailedPollIsALineErrorNotAHangUp)
{
    UseTestClock();
    {
        std::lock_guard lock(g_poll.mutex);
        g_poll.failures = 1;
        g_poll.failureErrno = EINTR;
    }
    m_pty.Send({0x42});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(1, 150), Bytes{0x42});
    EXPECT_EQ(m_line->FailureText(), "");

    {
        std::lock_guard lock(g_poll.mutex);
        g_poll.failures = 1;
        g_poll.failureErrno = ENOMEM;
    }
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_ERR));
    EXPECT_FALSE(m_line->HungUp());
    EXPECT_EQ(m_line->FailureText(), std::string("poll: ") + std::strerror(ENOMEM));
    m_pty.Send({0x43});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(1, 150), Bytes{0x43});

    // One that keeps failing: every wait still takes its time, one try each,
    // so a worker that asks again does not spin.
    {
        std::lock_guard lock(g_poll.mutex);
        g_poll.failures = 100;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_line->WaitEvents(20), static_cast<std::uint32_t>(EV_ERR));
    std::lock_guard lock(g_poll.mutex);
    EXPECT_EQ(g_poll.failures, 97);
}

// The driver hands over a burst in pieces. A piece that fills the whole read
// has not seen the driver empty, so the bytes behind it waited as long: none
// may be stamped as come after the burst was sent.
TEST_F(PortLine, LongBurstKeepsTheStampOfBytesThatWaited)
{
    constexpr int BURST_BYTES = 300;  // more than one read from the driver takes
    Bytes burst(BURST_BYTES);
    for (int i = 0; i < BURST_BYTES; ++i)
        burst[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 0xF0);  // no mark byte 0xFF
    const std::uint64_t sentFromUs = m_line->NowUs();
    m_pty.Send(burst);
    // Wait until the whole burst is in the driver, where the line finds it.
    int waiting = 0;
    for (const auto start = Clock::now(); waiting < BURST_BYTES && MsSince(start) < 5000;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(ioctl(m_pty.Slave(), FIONREAD, &waiting), 0);
    }
    ASSERT_EQ(waiting, BURST_BYTES);

    Bytes got(BURST_BYTES);
    std::vector<ByteArrival> arrivals(BURST_BYTES);
    ASSERT_EQ(m_line->ReadStamped(got.data(), BURST_BYTES, 1000, arrivals.data()), BURST_BYTES);
    EXPECT_EQ(got, burst);
    const auto stampedLate = std::count_if(arrivals.begin(), arrivals.end(),
                                           [&](const ByteArrival& a) { return a.fromUs > sentFromUs; });
    EXPECT_EQ(stampedLate, 0);
}

TEST_F(PortLine, ReadOfNoTimeTakesWhatHasArrived)
{
    m_pty.Send({0x01, 0x02});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadBytes(3, 0), (Bytes{0x01, 0x02}));
    EXPECT_TRUE(ReadBytes(1, 0).empty());
}

TEST_F(PortLine, EscapedMarkByteArrivesAsData)
{
    m_pty.Send({0xFF, 0x00, 0xFF});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(3, 150), (Bytes{0xFF, 0x00, 0xFF}));
}

// What a UART driver's TIOCGICOUNT would say; pseudo-terminals count nothing.
std::uint64_t g_overruns = 0;
bool CountFakeOverruns(int, std::uint64_t& count)
{
    count = g_overruns;
    return true;
}

TEST_F(PortLine, OverrunCountedByTheDriverIsALineError)
{
    g_overruns = 3;  // counted before this line was opened: not ours
    m_port.SetOverrunCounter(&CountFakeOverruns);
    m_line = CreatePortLine(m_port);

    m_pty.Send({0x14});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(1, 150), (Bytes{0x14}));

    // Bytes were lost in the driver while these arrived.
    g_overruns = 4;
    m_pty.Send({0x0B, 0x2A});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR | EV_ERR));
    EXPECT_EQ(ReadBytes(2, 150), (Bytes{0x0B, 0x2A}));

    m_pty.Send({0x14});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
}

TEST_F(PortLine, WaitEventsSeesACharacterOrTimesOut)
{
    auto start = Clock::now();
    EXPECT_EQ(m_line->WaitEvents(100), 0u);
    EXPECT_GE(MsSince(start), 100);
    m_pty.Send({0x42});
    start = Clock::now();
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_LT(MsSince(start), SLACK_MS);
}

TEST_F(PortLine, NudgeEndsOneEventWaitAndNothingElse)
{
    std::thread nudger([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_line->Nudge();
    });
    auto start = Clock::now();
    EXPECT_EQ(m_line->WaitEvents(5000), static_cast<std::uint32_t>(EV_NUDGED));
    EXPECT_LT(MsSince(start), SLACK_MS);
    nudger.join();

    // Once per nudge; a nudge while nobody waits ends the next wait. Reads
    // and pauses do not give way to it.
    EXPECT_EQ(m_line->WaitEvents(20), 0u);
    m_line->Nudge();
    start = Clock::now();
    EXPECT_TRUE(ReadBytes(3, 100).empty());
    EXPECT_TRUE(m_line->Pause(50));
    EXPECT_GE(MsSince(start), 150);
    EXPECT_EQ(m_line->WaitEvents(5000), static_cast<std::uint32_t>(EV_NUDGED));
    EXPECT_EQ(m_line->WaitEvents(20), 0u);
}

TEST_F(PortLine, WakeEndsAWaitAtOnceUntilReset)
{
    std::thread waker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_line->Wake();
    });
    auto start = Clock::now();
    EXPECT_EQ(m_line->WaitEvents(5000), 0u);
    EXPECT_LT(MsSince(start), SLACK_MS);
    waker.join();

    // every later wait, read and pause ends at once too
    start = Clock::now();
    EXPECT_EQ(m_line->WaitEvents(5000), 0u);
    EXPECT_TRUE(ReadBytes(3, 5000).empty());
    EXPECT_FALSE(m_line->Pause(5000));
    EXPECT_LT(MsSince(start), SLACK_MS);

    m_line->ResetWake();
    start = Clock::now();
    EXPECT_TRUE(m_line->Pause(50));
    EXPECT_GE(MsSince(start), 50);
}

TEST_F(PortLine, HangUpIsALineErrorWithoutSpinning)
{
    m_pty.CloseMaster();
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_ERR));
    // From then on every wait still takes its time.
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_line->WaitEvents(50), static_cast<std::uint32_t>(EV_ERR));
    EXPECT_TRUE(ReadBytes(3, 50).empty());
    EXPECT_GE(MsSince(start), 200);
    EXPECT_FALSE(m_line->Write(Bytes{0x12, 0, 0, 0}.data(), 4));
    EXPECT_EQ(m_line->WriteStatus(), WriteState::Failed);
}

TEST_F(PortLine, WakeEndsAWaitOnADeadLine)
{
    m_pty.CloseMaster();
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_ERR));
    m_line->Wake();
    const auto start = Clock::now();
    EXPECT_EQ(m_line->WaitEvents(5000), 0u);
    EXPECT_LT(MsSince(start), SLACK_MS);
}

TEST_F(PortLine, WrittenCommandIsPendingForItsTimeOnTheWire)
{
    const Bytes command{0x78, 0x14, 0x0B, 0x00};
    const auto start = Clock::now();
    ASSERT_TRUE(m_line->Write(command.data(), 4));
    EXPECT_EQ(m_line->WriteStatus(), WriteState::Pending);
    while (m_line->WriteStatus() == WriteState::Pending && MsSince(start) < 2000)
        m_line->Pause(1);
    EXPECT_EQ(m_line->WriteStatus(), WriteState::Done);
    EXPECT_GE(MsSince(start), 22);  // 44 bits at 1953 baud
    EXPECT_EQ(m_pty.Receive(4, 1000), command);
}

TEST_F(PortLine, WaitWriteSleepsUntilTheCommandHasLeft)
{
    const Bytes stop{0x12, 0x00, 0x00, 0x00};
    const auto start = Clock::now();
    ASSERT_TRUE(m_line->Write(stop.data(), 4));
    EXPECT_EQ(m_line->WaitWrite(500), WriteState::Done);
    EXPECT_GE(MsSince(start), 22);
    EXPECT_LT(MsSince(start), 22 + SLACK_MS);

    ASSERT_TRUE(m_line->Write(stop.data(), 4));
    m_line->Wake();
    EXPECT_EQ(m_line->WaitWrite(500), WriteState::Pending);  // woken before the bytes left
}

TEST_F(PortLine, PurgeDropsWhatWasReceived)
{
    m_pty.Send({0x01, 0x02, 0x03});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_TRUE(m_line->Purge());
    EXPECT_EQ(m_line->WaitEvents(20), 0u);
    EXPECT_EQ(m_line->WriteStatus(), WriteState::Done);
}


// The device's side of a pseudo-terminal in packet mode: the bytes the port
// sends, and a status packet whenever the port changes the terminal's flow
// control, each with the time it was read.
struct MasterEvent {
    Clock::time_point at;
    bool bSettingsChanged = false;
    int bytes = 0;
};

std::vector<MasterEvent> RecordUntilSettingsChange(int master, int timeoutMs)
{
    std::vector<MasterEvent> events;
    const auto start = Clock::now();
    while (MsSince(start) < timeoutMs) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        std::uint8_t packet[64];
        const ssize_t n = read(master, packet, sizeof packet);
        if (n <= 0)
            break;
        // Packet mode: a first byte of 0 carries data, any other is status.
        const bool bStatus = packet[0] != 0;
        events.push_back({Clock::now(), bStatus, static_cast<int>(n - 1)});
        if (bStatus)
            break;
    }
    return events;
}

TEST(PortClose, LastCommandLeavesBeforeTheOldSettingsReturn)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slavePath = ptsname(master);
    // Flow control on in what the port finds, so that putting it back shows
    // on the master side; held open so the settings stay between opens.
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    tio.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &tio), 0);
    int on = 1;
    ASSERT_EQ(ioctl(master, TIOCPKT, &on), 0);

    COBDPort port;
    ASSERT_TRUE(port.OpenPath(slavePath, true));
    const COMMTIMEOUTS vehicle{200, 100, 500, 200, 500};
    ASSERT_TRUE(port.Configure("baud=1953 parity=E data=8 stop=1", &vehicle, 0));
    RecordUntilSettingsChange(master, 1000);  // the status of Configure itself

    std::vector<MasterEvent> events;
    std::thread recorder([&] { events = RecordUntilSettingsChange(master, 5000); });
    const std::uint8_t stop[] = {0x12, 0x00, 0x00, 0x00};
    auto line = CreatePortLine(port);
    const auto written = Clock::now();
    ASSERT_TRUE(line->Write(stop, sizeof stop));
    line.reset();
    EXPECT_TRUE(port.Close());
    const long long closeMs = MsSince(written);
    recorder.join();
    close(slave);
    close(master);

    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(events.back().bSettingsChanged);
    int bytesBefore = 0;
    for (const MasterEvent& event : events)
        bytesBefore += event.bSettingsChanged ? 0 : event.bytes;
    EXPECT_EQ(bytesBefore, 4) << "every stop byte arrives before the settings change";
    // Four bytes of 11 bits at 1953 baud take 22.5 ms on the wire; the write
    // time-out (4 x 200 + 500 ms) bounds the wait.
    const auto heldMs = std::chrono::duration_cast<std::chrono::milliseconds>(events.back().at - written).count();
    EXPECT_GE(heldMs, 22);
    EXPECT_LT(closeMs, 1300 + SLACK_MS);
}

// A driver that keeps written bytes for long, as a stuck adapter does.
Clock::time_point g_outputStuckUntil;
int StuckOutputQueue(int)
{
    return Clock::now() < g_outputStuckUntil ? 4 : 0;
}

// Without a write time-out (the mode string was refused, so none was set)
// Close still stops waiting for bytes that do not leave.
TEST(PortClose, GivesUpOnStuckBytesWithoutAWriteTimeOut)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(pty.SlavePath(), true));
    EXPECT_FALSE(port.Configure("baud=1953 parity=Z", nullptr, 0));
    constexpr auto STUCK_FOR = std::chrono::seconds(10);
    g_outputStuckUntil = Clock::now() + STUCK_FOR;
    port.SetOutputQueueReader(&StuckOutputQueue);
    auto line = CreatePortLine(port);
    const std::uint8_t stop[] = {0x12, 0x00, 0x00, 0x00};
    ASSERT_TRUE(line->Write(stop, sizeof stop));
    line.reset();
    const auto start = Clock::now();
    port.Close();
    EXPECT_LT(Clock::now() - start, STUCK_FOR / 2);
    EXPECT_FALSE(port.IsOpen());
}

}  // namespace
