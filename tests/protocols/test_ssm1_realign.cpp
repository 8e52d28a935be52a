// A gapless stream cut at the wrong byte: bytes lost on the line leave the
// host's frames one or two bytes into the ECU's, and with no silence there is
// nothing to realign on. The worker must find that no frame answers, realign
// through the start-up within a bound, never say "connected" meanwhile and
// never write twice. An ECU that really answers other addresses meets the
// same bound and has nothing written by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "protocols/Protocol.h"
#include "protocols/SSM1Line.h"
#include "tests/protocols/WorkerRig.h"

namespace {

constexpr std::uint64_t MS = 1000;
constexpr int SPEED_ADDRESS = 0x140B;
constexpr std::uint8_t SPEED_RAW = 0x2A;
constexpr int OCTANE_ADDRESS = 0x168E;
constexpr std::uint8_t OCTANE_HELD = 0x64;
constexpr std::uint8_t OCTANE_WRITTEN = 0x10;

// The start-up (500 ms, the stop, 500 ms), its first frame, the probe and the
// request's own answer: well within this after the start-up began.
constexpr std::uint64_t STARTUP_AND_ANSWER_US = (2 * SSM1_STARTUP_PAUSE_MS + 250) * MS;
// Long enough for the wrong-address ECU to meet the bound several times.
constexpr std::uint64_t WRONG_ADDRESS_RUN_US = 8000 * MS;

const LoggedMessage LINK_UP{WM_PROTOCOL_CONNECTED, 1, 0};
const LoggedMessage LINK_DOWN{WM_PROTOCOL_CONNECTED, 0, 0};

struct Case {
    const char* name;
    bool bWrite;         // the octane factor is written, else engine speed read
    int lostBytes;       // the answer's stream starts this far into a frame
    bool bWrongAddress;  // the ECU answers other addresses: never this request
};

ProtocolRequest RequestOf(const Case& c, HWND target)
{
    if (c.bWrite)
        return {REQUEST_WRITE, target, nullptr, OCTANE_ADDRESS, OCTANE_WRITTEN, 1};
    return {REQUEST_READ, target, nullptr, SPEED_ADDRESS, 0, 1};
}

// Commands of the run from index `from`, with the time each went out.
std::vector<CWorkerRig::TimedCommand> CommandsFrom(const CWorkerRig& rig, std::size_t from)
{
    const auto all = rig.TimedCommands();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

TEST(SSM1Realign, StreamCutAtTheWrongByteRealignsThroughTheStartUp)
{
    const Case cases[] = {
        {"read, one byte in", false, 1, false},
        {"read, two bytes in", false, 2, false},
        {"write, one byte in", true, 1, false},
        {"write, two bytes in", true, 2, false},
        {"read, wrong-address ECU", false, 0, true},
        {"write, wrong-address ECU", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWorkerRig rig;
        rig.ecu.SetByte(SPEED_ADDRESS, SPEED_RAW);
        rig.ecu.SetByte(OCTANE_ADDRESS, OCTANE_HELD);
        rig.ecu.SetFramesPerCommand(200);  // far longer than between two commands
        rig.ConnectLink();
        ASSERT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{LINK_UP}));
        rig.ecu.LoseBytes(c.lostBytes);
        rig.ecu.SetWrongAddress(c.bWrongAddress);
        const std::size_t before = rig.Commands().size();
        const std::uint64_t queuedAt = rig.line.NowUs();
        rig.Queue(RequestOf(c, rig.target.Handle()));

        // From the first time the link is said to be down until the answer,
        // it is never said to be up.
        bool bUpWhileUnanswered = false;
        std::uint64_t answeredAt = 0;
        rig.RunUntil(
            [&] {
                const bool bAnswered = !rig.target.Messages().empty();
                if (bAnswered && answeredAt == 0)
                    answeredAt = rig.line.NowUs();
                if (!bAnswered && rig.owner.Messages().size() > 1 && rig.bConnected)
                    bUpWhileUnanswered = true;
                return c.bWrongAddress ? rig.line.NowUs() >= queuedAt + WRONG_ADDRESS_RUN_US : bAnswered;
            },
            20000);
        EXPECT_FALSE(bUpWhileUnanswered);

        const auto commands = CommandsFrom(rig, before);
        ASSERT_FALSE(commands.empty());
        const std::uint64_t firstSentAt = commands.front().timeUs;
        std::vector<std::uint64_t> stops;
        for (const auto& sent : commands)
            if (sent.command == SSM1_STOP)
                stops.push_back(sent.timeUs);
        // Nothing is written but the one write command, whatever the frames
        // said; after it the write is only read back.
        const SSM1Command write = SSM1WriteCommand(OCTANE_ADDRESS, OCTANE_WRITTEN);
        const auto writes = std::count_if(commands.begin(), commands.end(),
                                          [](const auto& sent) { return sent.command[0] == SSM1_OP_WRITE; });
        EXPECT_EQ(writes, c.bWrite ? 1 : 0);
        if (c.bWrite) {
            EXPECT_EQ(commands.front().command, write);
            for (const auto& sent : commands) {
                if (sent.command[1] == write[1] && sent.command[2] == write[2] && sent.command != write) {
                    EXPECT_EQ(sent.command, SSM1VerifyCommand(OCTANE_ADDRESS, OCTANE_WRITTEN));
                }
            }
        }

        if (c.bWrongAddress) {
            // Never answered, said to be down from the bound on and for good,
            // and the start-up tried again and again; the request waits.
            EXPECT_TRUE(rig.target.Messages().empty());
            EXPECT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{LINK_UP, LINK_DOWN}));
            EXPECT_FALSE(rig.bConnected);
            ASSERT_GE(stops.size(), 3u);
            EXPECT_LE(stops.front() - firstSentAt, (SSM1_UNANSWERED_LIMIT_MS + SSM1_STARTUP_PAUSE_MS + 20) * MS);
            std::lock_guard lock(rig.mutex);
            ASSERT_FALSE(rig.requests.empty());
            EXPECT_EQ(rig.requests.back().address, RequestOf(c, rig.target.Handle()).address);
            EXPECT_EQ(rig.ecu.Byte(OCTANE_ADDRESS ^ 0x8000), 0);
            continue;
        }

        // Answered with the byte the ECU holds, once the start-up realigned
        // the stream: within the bound and the start-up.
        const std::vector<LoggedMessage> answer{
            c.bWrite ? LoggedMessage{WM_PROTOCOL_WRITE_ADDRESS, OCTANE_WRITTEN, OCTANE_ADDRESS}
                     : LoggedMessage{WM_PROTOCOL_READ_ADDRESS, SPEED_RAW, SPEED_ADDRESS}};
        EXPECT_EQ(rig.target.Messages(), answer);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_GE(stops.front() - firstSentAt, SSM1_UNANSWERED_LIMIT_MS * MS);
        EXPECT_LE(answeredAt - firstSentAt, SSM1_UNANSWERED_LIMIT_MS * MS + STARTUP_AND_ANSWER_US);
        EXPECT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{LINK_UP, LINK_DOWN, LINK_UP}));
        EXPECT_TRUE(rig.bConnected);
        if (c.bWrite) {
            EXPECT_EQ(rig.ecu.Byte(OCTANE_ADDRESS), OCTANE_WRITTEN);
        }
    }
}

}  // namespace
