// The stepped worker cutting frames on the fake line clock: an ECU that
// stalls inside a frame, one that leaves a frame and goes on after a silence,
// bytes that piled up while the worker was not looking, and a stream with no
// frame start to be found.
#include <gtest/gtest.h>

#include <string>

#include "protocols/Protocol.h"
#include "protocols/SSM1Line.h"
#include "tests/protocols/WorkerRig.h"

namespace {

constexpr std::uint64_t MS = 1000;
constexpr int SPEED_ADDRESS = 0x1421;
constexpr std::uint8_t SPEED_RAW = 0x50;  // 2000 rpm
constexpr int COOLANT_ADDRESS = 0x1408;
constexpr std::uint8_t COOLANT_RAW = 0x8C;  // 90 degrees

int ConnectedUps(const CMessageLog& owner)
{
    int ups = 0;
    for (const LoggedMessage& m : owner.Messages())
        ups += m.message == WM_PROTOCOL_CONNECTED && m.wParam == 1;
    return ups;
}

int ConnectedDowns(const CMessageLog& owner)
{
    int downs = 0;
    for (const LoggedMessage& m : owner.Messages())
        downs += m.message == WM_PROTOCOL_CONNECTED && m.wParam == 0;
    return downs;
}

// Every value posted is the byte the ECU holds at its address; with
// bStalledToo, a stalled frame's (inverted) byte may come too, but nothing
// made of bytes from two frames.
void ExpectOnlyTrueValues(const CWorkerRig& rig, const std::string& name, bool bStalledToo = false)
{
    for (const LoggedMessage& m : rig.target.Messages()) {
        ASSERT_EQ(m.message, static_cast<std::uint32_t>(WM_PROTOCOL_READ_ADDRESS)) << name;
        const std::uint8_t held = rig.ecu.Byte(static_cast<int>(m.lParam));
        if (bStalledToo && m.wParam == static_cast<std::uint8_t>(~held))
            continue;
        EXPECT_EQ(m.wParam, held) << name << " at " << std::hex << m.lParam;
    }
}

// The live data walk: engine speed and coolant, one after the other.
void QueueRounds(CWorkerRig& rig, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, SPEED_ADDRESS, 0, 1});
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, COOLANT_ADDRESS, 0, 1});
    }
}

// Two bytes of a frame, a pause, then the third byte and the stream as
// before: gaps the adapter explains keep the frame, longer ones cut it, and
// no value is made of bytes a gap split (a stalled frame's data byte is
// marked, so such a value would show). The stream is understood again after
// every stall.
TEST(SSM1Framing, EcuStallingInsideFramesNeverGivesAWrongValue)
{
    struct Case {
        std::uint64_t stallUs;
        bool bCut;
    };
    const std::uint64_t limitUs = SSM1_BYTE_GAP_LIMIT_MS * MS;
    const Case cases[] = {
        {limitUs / 2, false},       {limitUs - 10 * MS, false}, {limitUs + 10 * MS, true}, {limitUs + 30 * MS, true},
        {160 * MS, true},           {180 * MS, true},           {199 * MS, true},
    };
    constexpr int ROUNDS = 12;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.stallUs / MS) + " ms";
        CWorkerRig rig;
        rig.ecu.SetByte(SPEED_ADDRESS, SPEED_RAW);
        rig.ecu.SetByte(COOLANT_ADDRESS, COOLANT_RAW);
        rig.ConnectLink();
        // Each stall is 5.6 ms later in the frame than the byte before it.
        rig.ecu.SetStallInFrames(2, 2, c.stallUs - rig.line.ByteTimeUs());
        QueueRounds(rig, ROUNDS);
        ASSERT_TRUE(rig.RunUntilIdle(5000)) << name;

        ExpectOnlyTrueValues(rig, name, !c.bCut);
        EXPECT_EQ(rig.target.Messages().size(), 2u * ROUNDS) << name;
        // A cut frame takes the link down until the next whole frame.
        EXPECT_EQ(ConnectedDowns(rig.owner) > 0, c.bCut) << name;
        EXPECT_EQ(ConnectedUps(rig.owner), 1 + ConnectedDowns(rig.owner)) << name;
        EXPECT_TRUE(rig.bConnected) << name;
    }
}

// An ECU that sends part of a frame, falls silent for longer than the frame
// rest, and then streams whole frames: the first byte after the silence
// starts a frame.
TEST(SSM1Framing, PartialFrameThenSilenceThenWholeFramesAreUnderstood)
{
    for (const int partial : {1, 2}) {
        CWorkerRig rig;
        rig.ecu.SetSilent(true);
        rig.ecu.SetByte(SPEED_ADDRESS, SPEED_RAW);
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, SPEED_ADDRESS, 0, 1});
        // After the first start-up: two frames bring the link up and answer
        // the probe; then part of a frame for the request and 250 ms of
        // silence; then the ECU answers whole frames.
        const std::vector<std::uint8_t> part{0x14, 0x21, SPEED_RAW};
        std::uint64_t t = rig.line.SchedulePaced(1100 * MS, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00});
        t = rig.line.SchedulePaced(t, std::vector<std::uint8_t>(part.begin(), part.begin() + partial));
        std::vector<std::uint8_t> frames;
        for (int i = 0; i < 6; ++i)
            frames.insert(frames.end(), part.begin(), part.end());
        rig.line.SchedulePaced(t + 250 * MS, frames);

        ASSERT_TRUE(rig.RunUntilIdle(60)) << partial;
        EXPECT_EQ(rig.target.Messages(), (std::vector<LoggedMessage>{{WM_PROTOCOL_READ_ADDRESS, SPEED_RAW, SPEED_ADDRESS}}))
            << partial;
        // Down for the partial frame, up again with the first whole one.
        EXPECT_EQ(rig.owner.Messages(), (std::vector<LoggedMessage>{
                                            {WM_PROTOCOL_CONNECTED, 1, 0}, {WM_PROTOCOL_CONNECTED, 0, 0}, {WM_PROTOCOL_CONNECTED, 1, 0}}))
            << partial;
    }
}

// While the worker was busy elsewhere the ECU sent two bytes of a frame,
// stalled 180 ms and went on. The bytes that piled up cannot tell where the
// stall was: none is joined across it (the stalled frame's data byte is
// marked), and the request is answered by a whole frame after them.
TEST(SSM1Framing, BytesThatPiledUpUnwatchedAreNotJoinedAcrossAGap)
{
    struct Case {
        const char* name;
        std::uint64_t busyUs;  // how long the worker did not look
    };
    // Shorter than the frame rest the bytes are dropped as the cut frame's
    // rest; longer, no frame start is known until the start-up realigns.
    const Case cases[] = {{"busy 150 ms", 150 * MS}, {"busy 400 ms", 400 * MS}};
    for (const Case& c : cases) {
        CWorkerRig rig;
        rig.ecu.SetSilent(true);
        rig.ecu.SetByte(SPEED_ADDRESS, 0x77);
        rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, SPEED_ADDRESS, 0, 1});
        // After the first start-up two frames bring the link up and answer
        // the probe; then the stalled frame and whole ones.
        const std::uint64_t byteUs = rig.line.ByteTimeUs();
        std::uint64_t t = rig.line.SchedulePaced(1100 * MS, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x14, 0x21});
        const std::uint64_t stallFrameAt = t - byteUs;
        t = rig.line.SchedulePaced(t + 180 * MS, {0xEE});
        std::vector<std::uint8_t> frames;
        for (int i = 0; i < 100; ++i)
            frames.insert(frames.end(), {0x14, 0x21, 0x77});
        rig.line.SchedulePaced(t, frames);

        rig.ConnectLink();
        // The cycle that answered the probe ended when the stalled frame
        // began; the worker looks again only after the stall began.
        ASSERT_EQ(rig.line.NowUs(), stallFrameAt) << c.name;
        rig.line.AdvanceTo(stallFrameAt + byteUs + c.busyUs);
        rig.ecu.SetSilent(false);  // a start-up gets its answers
        ASSERT_TRUE(rig.RunUntilIdle(1000)) << c.name;
        ExpectOnlyTrueValues(rig, c.name);
        EXPECT_EQ(rig.target.Messages().size(), 1u) << c.name;
    }
}

// A stream that never falls silent, found in a state that cannot be framed:
// the link is down and the start-up, which stops the ECU, realigns it within
// the bound instead of the worker reading garbage while saying "connected".
TEST(SSM1Framing, StreamWithNoFrameStartTakesTheStartUp)
{
    CWorkerRig rig;
    rig.ecu.SetByte(SPEED_ADDRESS, SPEED_RAW);
    rig.ecu.SetFramesPerCommand(100000);
    rig.ConnectLink();
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, SPEED_ADDRESS, 0, 1});
    ASSERT_TRUE(rig.RunUntilIdle());
    const int purges = rig.line.PurgeCount();
    const std::size_t answers = rig.target.Messages().size();
    // The worker is not looking for 400 ms while the ECU streams on: the
    // bytes that wait may hide a silence, so no frame start is known.
    rig.line.AdvanceTo(rig.line.NowUs() + 400 * MS);
    const std::uint64_t lostAt = rig.line.NowUs();
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.bConnected; }, 20));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.line.PurgeCount() > purges; }, 2000));
    // The start-up purges, rests and then tells the ECU to stop.
    std::uint64_t stopAt = 0;
    for (const auto& c : rig.TimedCommands())
        if (c.command == SSM1_STOP && c.timeUs > lostAt && stopAt == 0)
            stopAt = c.timeUs;
    ASSERT_NE(stopAt, 0u);
    EXPECT_LE(stopAt - lostAt, (SSM1_UNFRAMED_LIMIT_MS + SSM1_FRAME_WAIT_MS + SSM1_STARTUP_PAUSE_MS) * MS);
    EXPECT_EQ(rig.target.Messages().size(), answers);  // nothing was made of the stream meanwhile

    // After the start-up the stream is understood again.
    rig.Queue({REQUEST_READ, rig.target.Handle(), nullptr, SPEED_ADDRESS, 0, 1});
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_TRUE(rig.bConnected);
    ExpectOnlyTrueValues(rig, "after the start-up");
    EXPECT_EQ(rig.target.Messages().size(), answers + 1);
}

}  // namespace
