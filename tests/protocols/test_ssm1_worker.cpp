#include <gtest/gtest.h>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "protocols/SSM1Line.h"
#include "tests/protocols/WorkerRig.h"

namespace {

constexpr std::uint64_t MS = 1000;

LoggedMessage ReadAddress(int data, int address)
{
    return {WM_PROTOCOL_READ_ADDRESS, WPARAM(data), LPARAM(address)};
}

TEST(SSM1Worker, LinkStartUpThenProbeAnsweredByAnyFrame)
{
    CWorkerRig rig;
    rig.ConnectLink();
    ASSERT_TRUE(rig.bConnected);

    const auto writes = rig.line.Writes();
    ASSERT_GE(writes.size(), 3u);
    const std::uint64_t byteUs = rig.line.ByteTimeUs();
    // Purge, 500 ms, stop, its 22.5 ms on the wire, 500 ms, purge, start-up read.
    EXPECT_EQ(writes[0].bytes, std::vector<std::uint8_t>(SSM1_STOP.begin(), SSM1_STOP.end()));
    EXPECT_EQ(writes[0].timeUs, 500 * MS);
    EXPECT_EQ(writes[1].bytes, std::vector<std::uint8_t>(SSM1_STARTUP_READ.begin(), SSM1_STARTUP_READ.end()));
    EXPECT_EQ(writes[1].timeUs, 1000 * MS + 4 * byteUs);
    EXPECT_EQ(rig.line.PurgeCount(), 2);
    // The probe goes out after the first frame and the next frame, for 0xFFFF,
    // consumes it without being looked at.
    EXPECT_EQ(writes[2].bytes, std::vector<std::uint8_t>(SSM1_PROBE.begin(), SSM1_PROBE.end()));
    EXPECT_TRUE(rig.requests.empty());
    // Connected once, to the owner, and nothing else.
    EXPECT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{{WM_PROTOCOL_CONNECTED, 1, 0}}));
}

TEST(SSM1Worker, ReadRepeatsItsCommandAfterFramesForOtherAddresses)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.ecu.SetByte(0x140B, 0x2A);
    rig.ecu.SetLagFrames(6);  // the ECU keeps answering 0xFFFF for a while
    const std::size_t before = rig.Commands().size();
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x140B, 0, 1});
    ASSERT_TRUE(rig.RunUntilIdle());

    const auto commands = rig.Commands();
    ASSERT_GT(commands.size(), before + 1);
    for (std::size_t i = before; i < commands.size(); ++i)
        EXPECT_EQ(commands[i], (SSM1Command{0x78, 0x14, 0x0B, 0x00}));
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0x2A, 0x140B)}));
}

TEST(SSM1Worker, TwoByteReadAsksForTheNextAddressAfterTheFirstAnswer)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.ecu.SetByte(0x1400, 0x11);
    rig.ecu.SetByte(0x1401, 0x22);
    const std::size_t before = rig.Commands().size();
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x1400, 0, 2});
    ASSERT_TRUE(rig.RunUntilIdle());

    std::vector<SSM1Command> distinct;
    const auto commands = rig.Commands();
    for (std::size_t i = before; i < commands.size(); ++i)
        if (distinct.empty() || distinct.back() != commands[i])
            distinct.push_back(commands[i]);
    EXPECT_EQ(distinct, (std::vector<SSM1Command>{SSM1ReadCommand(0x1400), SSM1ReadCommand(0x1401)}));
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0x11, 0x1400), ReadAddress(0x22, 0x1401)}));
}

TEST(SSM1Worker, WriteSwitchesToVerifyOnAForeignFrameAndReportsTheByteHeld)
{
    CWorkerRig rig;
    rig.ecu.SetByte(0x140B, 0x2A);
    rig.ecu.StreamFrom(0, 0x140B);  // already streaming 0x140B
    rig.ConnectLink();
    // Long enough for the write to count as lost: it goes again, as a verify.
    rig.ecu.SetLagFrames(6);
    ParameterDef parameter;
    parameter.address = 0x168E;
    const std::size_t before = rig.Commands().size();
    rig.Queue({REQUEST_WRITE, rig.target.Handle(), &parameter, 0x168E, 0x10, 1});
    ASSERT_TRUE(rig.RunUntilIdle());

    const auto commands = rig.Commands();
    ASSERT_GE(commands.size(), before + 2);
    EXPECT_EQ(commands[before], (SSM1Command{0xAA, 0x16, 0x8E, 0x10}));
    for (std::size_t i = before + 1; i < commands.size(); ++i)
        EXPECT_EQ(commands[i], (SSM1Command{0x78, 0x16, 0x8E, 0x10}));
    EXPECT_EQ(rig.ecu.Byte(0x168E), 0x10);
    EXPECT_EQ(rig.target.Messages(),
              (std::vector<LoggedMessage>{{WM_PROTOCOL_WRITE_PARAMETER, 0x10, reinterpret_cast<LPARAM>(&parameter)}}));
}

// At 1953 baud a command is 4/3 of a frame. Sent at the end of a frame, it
// is in while the next frame is on the line; the ECU finishes the frame after
// that and then answers: three frames a sample, the line's ceiling.
TEST(SSM1Worker, TwoParameterPollSendsEachCommandAsThePreviousAnswerEnds)
{
    CWorkerRig rig;
    rig.ecu.SetByte(0x1400, 0x11);
    rig.ecu.SetByte(0x1500, 0x22);
    rig.ConnectLink();
    constexpr int ROUNDS = 4;
    for (int i = 0; i < ROUNDS; ++i) {
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x1400, 0, 1});
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x1500, 0, 1});
    }
    const std::size_t before = rig.Commands().size();
    ASSERT_TRUE(rig.RunUntilIdle());

    const auto commands = rig.TimedCommands();
    // One command a sample: nothing re-sent while its answer was on its way.
    ASSERT_EQ(commands.size(), before + 2 * ROUNDS);
    const std::uint64_t frameUs = rig.ecu.FrameTimeUs();
    std::vector<LoggedMessage> expected;
    for (std::size_t i = before; i < commands.size(); ++i) {
        const bool bFirst = (i - before) % 2 == 0;
        EXPECT_EQ(commands[i].command, SSM1ReadCommand(bFirst ? 0x1400 : 0x1500)) << i;
        if (i > before) {
            EXPECT_EQ(commands[i].timeUs - commands[i - 1].timeUs, 3 * frameUs) << i;
        }
        expected.push_back(bFirst ? ReadAddress(0x11, 0x1400) : ReadAddress(0x22, 0x1500));
    }
    EXPECT_EQ(rig.target.Messages(), expected);
}

// A command goes again only when its answer is overdue: two frames after the
// frame that should have carried it. An answer within that grace is taken
// without a re-send; a command the ECU never heard is recovered.
TEST(SSM1Worker, CommandIsSentAgainOnlyWhenItsAnswerIsOverdue)
{
    struct Case {
        const char* name;
        int lagFrames;       // frames of the old address before the answer
        int ignored;         // commands the ECU does not hear
        int resentAfter;     // frames from the first command to the re-send; 0: none
    };
    // Sent at a frame end, a command is still leaving when the next frame
    // ends; the four frames after that are counted, then it goes again.
    const Case cases[] = {
        {"answered at once", 0, 0, 0},
        {"answered two frames late", 2, 0, 0},
        {"answered three frames late", 3, 0, 5},
        {"lost command", 0, 1, 5},
    };
    for (const Case& c : cases) {
        CWorkerRig rig;
        rig.ecu.SetByte(0x140B, 0x2A);
        rig.ConnectLink();
        rig.ecu.SetLagFrames(c.lagFrames);
        rig.ecu.IgnoreCommands(c.ignored);
        const std::size_t before = rig.Commands().size();
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x140B, 0, 1});
        ASSERT_TRUE(rig.RunUntilIdle()) << c.name;

        const auto commands = rig.TimedCommands();
        ASSERT_EQ(commands.size(), before + (c.resentAfter ? 2 : 1)) << c.name;
        for (std::size_t i = before; i < commands.size(); ++i)
            EXPECT_EQ(commands[i].command, SSM1ReadCommand(0x140B)) << c.name;
        if (c.resentAfter) {
            EXPECT_EQ(commands[before + 1].timeUs - commands[before].timeUs, c.resentAfter * rig.ecu.FrameTimeUs())
                << c.name;
        }
        EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0x2A, 0x140B)})) << c.name;
    }
}

TEST(SSM1Worker, RequestQueuedBetweenFramesIsSentAtOnce)
{
    CWorkerRig rig;
    rig.ecu.SetByte(0x1400, 0x11);
    rig.ecu.SetByte(0x1500, 0x22);
    rig.ConnectLink();
    // The last cycle ended with the first byte of a frame: it ends two bytes
    // later, and then the worker waits for the next one. Queue in that wait,
    // and queue a second request while the first command is still leaving.
    const std::uint64_t byteUs = rig.line.ByteTimeUs();
    const std::uint64_t queuedAt = rig.line.NowUs() + 2 * byteUs + byteUs / 2;
    rig.QueueAt(queuedAt, {REQUEST_READ, rig.target.Handle(), nullptr, 0x1400, 0, 1});
    rig.QueueAt(queuedAt + byteUs, {REQUEST_READ, rig.target.Handle(), nullptr, 0x1500, 0, 1});
    const std::size_t before = rig.Commands().size();
    rig.RunUntil([&] { return rig.line.NowUs() > queuedAt + byteUs; });
    ASSERT_TRUE(rig.RunUntilIdle());

    const auto commands = rig.TimedCommands();
    ASSERT_EQ(commands.size(), before + 2);
    EXPECT_EQ(commands[before].command, SSM1ReadCommand(0x1400));
    EXPECT_EQ(commands[before].timeUs, queuedAt);
    // The second waited for the first one's answer, not for its own nudge.
    EXPECT_EQ(commands[before + 1].command, SSM1ReadCommand(0x1500));
    EXPECT_GE(commands[before + 1].timeUs, queuedAt + 4 * byteUs + rig.ecu.FrameTimeUs());
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0x11, 0x1400), ReadAddress(0x22, 0x1500)}));
}

TEST(SSM1Worker, RequestQueuedWhileTheLinkIsDownWaitsForTheStartUp)
{
    CWorkerRig rig;
    rig.ecu.SetSilent(true);
    // In the wait for an answer after the first start-up (1.02 s to 2.02 s).
    // The start-up's probe heads the queue, so the request itself does not
    // nudge; a nudge then (from another request) must not send it either.
    rig.QueueAt(1500 * MS, {REQUEST_READ, rig.target.Handle(), nullptr, 0x1400, 0, 1});
    rig.line.ScheduleCall(1500 * MS, [&] { rig.line.Nudge(); });
    rig.RunUntil([] { return false; }, 2);

    EXPECT_EQ(rig.line.NudgeCount(), 1);
    std::vector<std::uint64_t> stops;
    for (const auto& c : rig.TimedCommands()) {
        EXPECT_NE(c.command, SSM1ReadCommand(0x1400));
        if (c.command == SSM1_STOP)
            stops.push_back(c.timeUs);
    }
    // The nudge neither sent anything nor cut the second of silence short;
    // the rest of the wait is rounded up to a whole millisecond.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_GE(stops[1] - stops[0], 2000 * MS + 4 * rig.line.ByteTimeUs());
    EXPECT_LT(stops[1] - stops[0], 2001 * MS + 4 * rig.line.ByteTimeUs());
}

TEST(SSM1Worker, WriteAnsweredDirectlyNeedsNoVerify)
{
    CWorkerRig rig;
    rig.ConnectLink();
    const std::size_t before = rig.Commands().size();
    rig.Queue({REQUEST_WRITE, rig.target.Handle(), nullptr, 0x168E, 0x10, 2});
    ASSERT_TRUE(rig.RunUntilIdle());

    std::vector<SSM1Command> distinct;
    const auto commands = rig.Commands();
    for (std::size_t i = before; i < commands.size(); ++i)
        if (distinct.empty() || distinct.back() != commands[i])
            distinct.push_back(commands[i]);
    // The answering frame switches verify off: the next byte starts with a write.
    EXPECT_EQ(distinct.front(), SSM1WriteCommand(0x168E, 0x10));
    EXPECT_NE(std::find(distinct.begin(), distinct.end(), SSM1WriteCommand(0x168F, 0x10)), distinct.end());
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{{WM_PROTOCOL_WRITE_ADDRESS, 0x10, 0x168E},
                                                                  {WM_PROTOCOL_WRITE_ADDRESS, 0x10, 0x168F}}));
}

TEST(SSM1Worker, ReadOf256BytesPostsEveryAddressInOrder)
{
    CWorkerRig rig;
    for (int i = 0; i < 256; ++i)
        rig.ecu.SetByte(0x1800 + i, static_cast<std::uint8_t>(i ^ 0x5A));
    rig.ConnectLink();
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x1800, 0, 256});
    ASSERT_TRUE(rig.RunUntilIdle(5000));

    const auto& messages = rig.target.Messages();
    ASSERT_EQ(messages.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(messages[i], ReadAddress(i ^ 0x5A, 0x1800 + i));
}

TEST(SSM1Worker, RequestWithoutTargetIsServedSilently)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.Queue({REQUEST_WRITE, NULL_HWND, nullptr, 0x1664, 0, 3});
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0010, 0, 1});
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.ecu.Byte(0x1666), 0);
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0, 0x0010)}));
}

TEST(SSM1Worker, MemoryResetAnswers)
{
    struct Case {
        std::uint8_t first;
        std::uint8_t second;
        std::vector<WPARAM> results;
    };
    // The test ECU stores what is written and reports the byte it holds; an
    // ECU that refuses a byte reports what it kept instead.
    const Case cases[] = {{0x00, 0x00, {1}}, {0x01, 0x00, {0, 1}}, {0x00, 0x03, {0}}};
    for (const Case& c : cases) {
        CWorkerRig rig;
        rig.ConnectLink();
        rig.line.SetWriteHook(nullptr);  // hand the answers out ourselves
        rig.Queue({REQUEST_RESET_MEMORY, rig.target.Handle(), nullptr, 0x1650, 0, 2});
        int answered = 0;
        rig.line.SetWriteHook([&](FakeLine& line, const FakeLine::WriteRecord& w) {
            const int address = w.bytes[1] * 256 + w.bytes[2];
            const std::uint8_t data = address == 0x1650 ? c.first : c.second;
            line.SchedulePaced(w.timeUs + 4 * line.ByteTimeUs(),
                               {w.bytes[1], w.bytes[2], data, w.bytes[1], w.bytes[2], data});
            ++answered;
        });
        ASSERT_TRUE(rig.RunUntilIdle());
        std::vector<WPARAM> results;
        for (const auto& m : rig.target.Messages()) {
            EXPECT_EQ(m.message, WM_PROTOCOL_MEMORY_RESET);
            EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(m.wParam ? TEXT_RESET_DONE : TEXT_RESET_FAILED));
            results.push_back(m.wParam);
        }
        EXPECT_EQ(results, c.results) << int(c.first) << "," << int(c.second);
        EXPECT_GT(answered, 0);
    }
}

TEST(SSM1Worker, SilentEcuGetsTheStartUpAgainWithOneProbeQueued)
{
    CWorkerRig rig;
    rig.ecu.SetSilent(true);
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0010, 0, 1});
    rig.RunUntil([] { return false; }, 8);

    std::vector<std::uint64_t> stops;
    for (const auto& w : rig.line.Writes())
        if (w.bytes == std::vector<std::uint8_t>(SSM1_STOP.begin(), SSM1_STOP.end()))
            stops.push_back(w.timeUs);
    ASSERT_EQ(stops.size(), 8u);
    // 500 + 22.5 + 500 ms of start-up and a 1000 ms wait: every 2.02 s.
    for (std::size_t i = 1; i < stops.size(); ++i)
        EXPECT_EQ(stops[i] - stops[i - 1], 2000 * MS + 4 * rig.line.ByteTimeUs());
    EXPECT_FALSE(rig.bConnected);
    ASSERT_EQ(rig.requests.size(), 2u);
    EXPECT_EQ(rig.requests[0].kind, REQUEST_PROBE);
    EXPECT_EQ(rig.requests[1].address, 0x0010);
    EXPECT_TRUE(rig.owner.Messages().empty());

    // When the ECU wakes up, the queued read is served.
    rig.ecu.SetSilent(false);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0, 0x0010)}));
}

// A command is 22.5 ms on the wire and a frame 16.9 ms: the frame after an
// answer normally comes in while the next command is still being sent.
TEST(SSM1Worker, CommandStillBeingSentIsNotRepeatedAndKeepsTheLinkUp)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.ecu.SetLagFrames(4);
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0020, 0, 1});
    bool bSawPendingFrame = false;
    ASSERT_TRUE(rig.RunUntil([&] {
        std::lock_guard lock(rig.mutex);
        if (rig.line.WriteStatus() == WriteState::Pending && rig.line.BytesWaiting() >= 1)
            bSawPendingFrame = true;
        EXPECT_TRUE(rig.bConnected);
        return rig.requests.empty();
    }));
    EXPECT_TRUE(bSawPendingFrame);
    // No write ever started while the previous one was still leaving.
    const auto writes = rig.line.Writes();
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i].timeUs, writes[i - 1].timeUs + 4 * rig.line.ByteTimeUs()) << "write " << i;
    EXPECT_EQ(rig.owner.Messages().size(), 1u);  // connected once
}

TEST(SSM1Worker, FailedCommandWriteMarksTheLinkDown)
{
    for (auto mode : {FakeLine::WriteMode::Stall, FakeLine::WriteMode::Short, FakeLine::WriteMode::Refuse}) {
        CWorkerRig rig;
        rig.ecu.StreamFrom(0, 0x0030);
        rig.ecu.SetFramesPerCommand(1000);
        rig.ConnectLink();
        rig.line.SetWriteMode(mode);
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0020, 0, 1});
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.bConnected; }, 200)) << int(mode);
        std::lock_guard lock(rig.mutex);
        ASSERT_FALSE(rig.requests.empty());
        EXPECT_EQ(rig.requests.back().address, 0x0020);  // the request stays queued
    }
}

TEST(SSM1Worker, LineErrorMarksTheLinkDownAndItComesBack)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.ecu.SetFramesPerCommand(1000);
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0040, 0, 1});
    const std::uint64_t at = rig.line.NowUs() + 1;
    rig.line.ScheduleEvent(at, EV_ERR);
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.bConnected; }, 50));
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_TRUE(rig.bConnected);
    // Once per link-up, and the loss between them is told too.
    EXPECT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{
                                        {WM_PROTOCOL_CONNECTED, 1, 0}, {WM_PROTOCOL_CONNECTED, 0, 0}, {WM_PROTOCOL_CONNECTED, 1, 0}}));
}

TEST(SSM1Worker, BreakEndsTheWorker)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.line.ScheduleEvent(rig.line.NowUs() + 1, EV_BREAK);
    EXPECT_TRUE(rig.RunUntil([&] { return !rig.bRunning; }, 50));
    EXPECT_FALSE(rig.bConnected);
}

TEST(SSM1Worker, FrameCutShortByAStallKeepsTheFrameBoundaries)
{
    CWorkerRig rig;
    rig.ecu.SetSilent(true);
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x140B, 0, 1});
    // After the first start-up: two frames bring the link up and answer the
    // probe; then a frame whose last byte comes 180 ms late, longer than a
    // frame's bytes may lie apart but within the frame rest; then the stream
    // goes on as before.
    std::uint64_t t = rig.line.SchedulePaced(1100 * MS, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x14, 0x0B});
    t = rig.line.SchedulePaced(t + 180 * MS, {0x2A});
    std::vector<std::uint8_t> frames;
    for (int i = 0; i < 6; ++i)
        frames.insert(frames.end(), {0x14, 0x0B, 0x2A});
    rig.line.SchedulePaced(t, frames);

    ASSERT_TRUE(rig.RunUntilIdle(40));
    EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{ReadAddress(0x2A, 0x140B)}));
    // The stall took the link down and the next whole frame brought it up again.
    EXPECT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{
                                        {WM_PROTOCOL_CONNECTED, 1, 0}, {WM_PROTOCOL_CONNECTED, 0, 0}, {WM_PROTOCOL_CONNECTED, 1, 0}}));
}

TEST(SSM1Worker, GarbageShortFramesAndVanishedDeviceNeverSpin)
{
    struct Case {
        const char* name;
        std::function<void(CWorkerRig&)> fault;
    };
    const Case cases[] = {
        {"short frame then silence", [](CWorkerRig& r) { r.line.ScheduleBytes(r.line.NowUs() + 1, {0x14, 0x0B}); }},
        {"garbage", [](CWorkerRig& r) {
             std::vector<std::uint8_t> noise;
             for (int i = 0; i < 100; ++i)
                 noise.push_back(static_cast<std::uint8_t>(i * 37 + 11));
             r.line.SchedulePaced(r.line.NowUs(), noise);
         }},
        {"vanished device", [](CWorkerRig& r) { r.line.SetVanished(true); }},
    };
    for (const Case& c : cases) {
        CWorkerRig rig;
        rig.ecu.SetSilent(true);
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0040, 0, 2});
        c.fault(rig);
        const std::uint64_t start = rig.line.NowUs();
        rig.RunUntil([] { return false; }, 100);
        // A hundred cycles cannot pass in less than a frame wait each.
        EXPECT_GE(rig.line.NowUs() - start, 100 * SSM1_FRAME_WAIT_MS * MS) << c.name;
        EXPECT_FALSE(rig.bConnected) << c.name;
        EXPECT_EQ(rig.requests.back().address, 0x0040) << c.name;
        EXPECT_TRUE(rig.target.Messages().empty()) << c.name;
    }
}

TEST(SSM1Worker, StopRequestedSendsStopToAStreamingEcuAndRunsNoStartUp)
{
    CWorkerRig rig;
    rig.ConnectLink();
    rig.ecu.SetFramesPerCommand(1000);
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, 0x0040, 0, 1000});
    rig.RunUntil([] { return false; }, 20);
    const int purges = rig.line.PurgeCount();
    rig.bRunning = false;
    EXPECT_TRUE(rig.RunUntil([] { return false; }, 5) == false);
    rig.worker.End();
    EXPECT_EQ(rig.Commands().back(), SSM1_STOP);
    EXPECT_EQ(rig.line.PurgeCount(), purges);
    EXPECT_FALSE(rig.bConnected);
}

}  // namespace
