#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PseudoTerminal.h"
#include "serial/COBDPort.h"
#include "serial/PortLine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Generous upper bounds: the tests share two cores with sanitizers.
constexpr long long SLACK_MS = 400;

class PortLine : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsValid());
        ASSERT_TRUE(m_port.OpenPath(m_pty.SlavePath(), true));
        const COMMTIMEOUTS vehicle{200, 100, 500, 200, 500};
        ASSERT_TRUE(m_port.Configure("baud=1953 parity=E data=8 stop=1", &vehicle, 0));
        m_line = CreatePortLine(m_port);
    }

    Bytes ReadBytes(int count, std::uint32_t timeoutMs)
    {
        Bytes bytes(static_cast<std::size_t>(count));
        bytes.resize(static_cast<std::size_t>(m_line->Read(bytes.data(), count, timeoutMs)));
        return bytes;
    }

    CPseudoTerminal m_pty;
    COBDPort m_port;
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

TEST_F(PortLine, EscapedMarkByteArrivesAsData)
{
    m_pty.Send({0xFF, 0x00, 0xFF});
    EXPECT_EQ(m_line->WaitEvents(1000), static_cast<std::uint32_t>(EV_RXCHAR));
    EXPECT_EQ(ReadBytes(3, 150), (Bytes{0xFF, 0x00, 0xFF}));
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

}  // namespace
