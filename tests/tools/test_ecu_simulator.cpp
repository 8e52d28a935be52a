// The simulator over its real pseudo-terminal, seen from the host's side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

#include "tests/tools/SimHost.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tools/ecusim/EcuTiming.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

class EcuSimulatorTest : public ::testing::Test {
protected:
    void StartSimulator(bool paced)
    {
        m_sim = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{paced});
        m_sim->SetLiveValues(false);
        ASSERT_TRUE(m_sim->Start()) << m_sim->LastError();
        m_host = std::make_unique<CSimHost>(m_sim->SlavePath());
        ASSERT_TRUE(m_host->IsOpen());
    }

    // Sends a command and reads frames until the first one for address.
    std::optional<Frame> Ask(std::array<std::uint8_t, 4> command, std::uint16_t address)
    {
        EXPECT_TRUE(m_host->Send(command));
        for (int i = 0; i < 20; ++i) {
            auto frame = m_host->ReadFrame();
            if (!frame)
                return std::nullopt;
            if (((*frame)[0] << 8 | (*frame)[1]) == address)
                return frame;
        }
        return std::nullopt;
    }

    std::unique_ptr<CEcuSimulator> m_sim;
    std::unique_ptr<CSimHost> m_host;
};

TEST_F(EcuSimulatorTest, ReadStreamsFramesOfTheAddressUntilTheNextCommand)
{
    StartSimulator(false);
    m_sim->Poke(EcuAddr::ENGINE_SPEED, 0x2A);
    ASSERT_TRUE(m_host->Send(ReadCommand(EcuAddr::ENGINE_SPEED)));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(m_host->ReadFrame(), FrameOf(EcuAddr::ENGINE_SPEED, 0x2A)) << "frame " << i;

    const auto log = m_sim->CommandLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command.bytes, (std::array<std::uint8_t, 4>{0x78, 0x14, 0x0B, 0x00}));
    EXPECT_EQ(m_sim->Counters().reads, 1u);
    EXPECT_GE(m_sim->Counters().frames, 50u);
}

TEST_F(EcuSimulatorTest, NewCommandTakesEffectAfterTheFrameInProgress)
{
    StartSimulator(true);
    m_sim->Poke(EcuAddr::ENGINE_SPEED, 0x20);
    m_sim->Poke(EcuAddr::COOLANT_TEMPERATURE, 0x80);
    ASSERT_EQ(Ask(ReadCommand(EcuAddr::ENGINE_SPEED), EcuAddr::ENGINE_SPEED),
              FrameOf(EcuAddr::ENGINE_SPEED, 0x20));

    // Sent right after a frame, the command is complete 22.5 ms later while
    // the second frame after it is on the wire: that one finishes for the old
    // address, none is cut short. A host or a simulator thread held up by a
    // loaded machine finds more of them waiting, so the bound is loose: half
    // a second of frames, where a command that never took effect runs on.
    ASSERT_TRUE(m_host->Send(ReadCommand(EcuAddr::COOLANT_TEMPERATURE)));
    int nOld = 0;
    for (;;) {
        auto frame = m_host->ReadFrame();
        ASSERT_TRUE(frame);
        if (*frame == FrameOf(EcuAddr::COOLANT_TEMPERATURE, 0x80))
            break;
        ASSERT_EQ(*frame, FrameOf(EcuAddr::ENGINE_SPEED, 0x20));
        ++nOld;
    }
    EXPECT_GE(nOld, 1);
    EXPECT_LE(nOld, 30);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_host->ReadFrame(), FrameOf(EcuAddr::COOLANT_TEMPERATURE, 0x80));
}

TEST_F(EcuSimulatorTest, StopSilencesTheStream)
{
    StartSimulator(false);
    ASSERT_TRUE(Ask(ReadCommand(EcuAddr::BATTERY_VOLTAGE), EcuAddr::BATTERY_VOLTAGE));
    ASSERT_TRUE(m_host->Send(STOP_COMMAND_BYTES));
    ASSERT_TRUE(m_sim->WaitForCommands(2, 1000ms));
    m_host->Drain(50ms);  // what was on its way already
    EXPECT_TRUE(m_host->Read(1, 300ms).empty());
    EXPECT_EQ(m_sim->Counters().stops, 1u);
}

TEST_F(EcuSimulatorTest, SilentAtPowerUpUntilAsked)
{
    StartSimulator(false);
    EXPECT_TRUE(m_host->Read(1, 200ms).empty());
}

TEST_F(EcuSimulatorTest, WriteStoresTheByteAndAnswersWithItsFrames)
{
    StartSimulator(false);
    EXPECT_EQ(Ask(WriteCommand(EcuAddr::OCTANE_FACTOR, 0x10), EcuAddr::OCTANE_FACTOR),
              FrameOf(EcuAddr::OCTANE_FACTOR, 0x10));
    EXPECT_EQ(m_host->ReadFrame(), FrameOf(EcuAddr::OCTANE_FACTOR, 0x10));
    EXPECT_EQ(m_sim->Peek(EcuAddr::OCTANE_FACTOR), 0x10);
    EXPECT_EQ(m_sim->Counters().writes, 1u);
}

TEST_F(EcuSimulatorTest, VerifyReadsBackWithoutStoring)
{
    StartSimulator(false);
    m_sim->Poke(EcuAddr::OCTANE_FACTOR, 0x0C);
    const std::array<std::uint8_t, 4> verify{0x78, 0x16, 0x8E, 0x10};
    EXPECT_EQ(Ask(verify, EcuAddr::OCTANE_FACTOR), FrameOf(EcuAddr::OCTANE_FACTOR, 0x0C));
    EXPECT_EQ(m_sim->Peek(EcuAddr::OCTANE_FACTOR), 0x0C);
    EXPECT_EQ(m_sim->Counters().verifies, 1u);
}

TEST_F(EcuSimulatorTest, ProbeAndStartUpReadAreAnswered)
{
    StartSimulator(false);
    ASSERT_TRUE(m_host->Send(PROBE_COMMAND_BYTES));
    EXPECT_TRUE(m_host->ReadFrame());
    EXPECT_TRUE(Ask(ReadCommand(EcuAddr::PROBE), EcuAddr::PROBE));
    EXPECT_EQ(m_sim->Counters().probes, 1u);
}

TEST_F(EcuSimulatorTest, ClearingCodesAndResettingMemoryAnswerZero)
{
    StartSimulator(false);
    ASSERT_NE(m_sim->Peek(EcuAddr::CODES_HISTORY_FIRST), 0);
    EXPECT_EQ(Ask(WriteCommand(EcuAddr::CODES_HISTORY_FIRST, 0), EcuAddr::CODES_HISTORY_FIRST),
              FrameOf(EcuAddr::CODES_HISTORY_FIRST, 0));
    EXPECT_EQ(Ask(WriteCommand(EcuAddr::MEMORY_RESET_LAST, 0), EcuAddr::MEMORY_RESET_LAST),
              FrameOf(EcuAddr::MEMORY_RESET_LAST, 0));

    m_sim->SetFaults({.resetFails = true});
    EXPECT_EQ(Ask(WriteCommand(EcuAddr::MEMORY_RESET_FIRST, 0), EcuAddr::MEMORY_RESET_FIRST),
              FrameOf(EcuAddr::MEMORY_RESET_FIRST, ECU_RESET_FAILED));
}

TEST_F(EcuSimulatorTest, FaultSwitchesChangeWhatGoesOnTheLine)
{
    StartSimulator(false);
    m_sim->Poke(EcuAddr::ENGINE_SPEED, 0x2A);
    ASSERT_TRUE(Ask(ReadCommand(EcuAddr::ENGINE_SPEED), EcuAddr::ENGINE_SPEED));

    m_sim->SetFaults({.wrongAddress = true});
    // Frames built before the switch may still be on their way, more of them
    // on a busy machine: the fault shows from the first frame built after it.
    const auto IsEngineSpeed = [](const Frame& f) { return (f[0] << 8 | f[1]) == EcuAddr::ENGINE_SPEED; };
    int nOld = 0;
    for (auto frame = m_host->ReadFrame(); frame && IsEngineSpeed(*frame); frame = m_host->ReadFrame())
        ASSERT_LT(++nOld, 100) << "the wrong-address fault never showed";
    int wrongAddress = -1;
    for (int i = 0; i < 10; ++i) {
        auto frame = m_host->ReadFrame();
        ASSERT_TRUE(frame);
        EXPECT_FALSE(IsEngineSpeed(*frame));
        wrongAddress = (*frame)[0] << 8 | (*frame)[1];
    }

    m_sim->SetFaults({.noise = true});
    int nBefore = 0;
    for (auto frame = m_host->ReadFrame(); frame && ((*frame)[0] << 8 | (*frame)[1]) == wrongAddress;
         frame = m_host->ReadFrame())
        ASSERT_LT(++nBefore, 100) << "the noise fault never showed";
    const auto noise = m_host->Read(300, 2000ms);
    ASSERT_EQ(noise.size(), 300u);
    int nFrames = 0;
    for (std::size_t i = 0; i + 3 <= noise.size(); i += 3)
        nFrames += Frame{noise[i], noise[i + 1], noise[i + 2]} == FrameOf(EcuAddr::ENGINE_SPEED, 0x2A);
    EXPECT_LT(nFrames, 5);

    m_sim->SetFaults({.shortFrames = true});
    // Two bytes, then longer quiet than a host waits for a frame.
    const auto upToFirstShort = m_host->Drain(150ms);
    ASSERT_GE(upToFirstShort.size(), 2u);
    EXPECT_EQ(upToFirstShort.size() % 3, 2u);
    const auto shortFrame = m_host->Read(3, 200ms);
    EXPECT_EQ(shortFrame, (std::vector<std::uint8_t>{0x14, 0x0B}));

    m_sim->SetFaults({.silence = true});
    m_host->Drain(300ms);
    EXPECT_TRUE(m_host->Read(1, 200ms).empty());

    m_sim->SetFaults({});
    EXPECT_EQ(m_host->ReadFrame(), FrameOf(EcuAddr::ENGINE_SPEED, 0x2A));
}

TEST_F(EcuSimulatorTest, AlteredWriteAnswersWithWhatTheEcuHolds)
{
    StartSimulator(false);
    m_sim->SetFaults({.alterWritesXor = 0x01});
    EXPECT_EQ(Ask(WriteCommand(EcuAddr::OCTANE_FACTOR, 0x10), EcuAddr::OCTANE_FACTOR),
              FrameOf(EcuAddr::OCTANE_FACTOR, 0x11));
    EXPECT_EQ(m_sim->Peek(EcuAddr::OCTANE_FACTOR), 0x11);
}

TEST_F(EcuSimulatorTest, PacedAtTheLineRate)
{
    StartSimulator(true);
    const auto sent = steady_clock::now();
    ASSERT_TRUE(m_host->Send(ReadCommand(EcuAddr::ENGINE_SPEED)));
    ASSERT_TRUE(m_host->Read(1, 1000ms).size() == 1);
    const auto firstByte = steady_clock::now();
    constexpr int FRAMES = 20;
    ASSERT_EQ(m_host->Read(3 * FRAMES - 1, 3000ms).size(), 3u * FRAMES - 1);
    const auto lastByte = steady_clock::now();

    const double msToFirst = duration<double, std::milli>(firstByte - sent).count();
    const double msPerFrame = duration<double, std::milli>(lastByte - firstByte).count() * 3 / (3 * FRAMES - 1);
    std::printf("[ report ] command to first byte %.1f ms (22.5 expected), %.2f ms a frame (16.90 expected)\n",
                msToFirst, msPerFrame);
    RecordProperty("ms_per_frame", std::to_string(msPerFrame));
    // The simulator never sends early; late only by the machine's load, and
    // its schedule catches up after a delay. The upper bound only catches a
    // pacing fault (a byte time in the wrong unit is ten times off), not a
    // busy machine.
    EXPECT_GE(msToFirst, 20.0);
    EXPECT_GE(msPerFrame, 16.0);
    EXPECT_LT(msPerFrame, 100.0);

    const auto log = m_sim->CommandLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_GE(log[0].receivedAt - log[0].firstByteAt, ECU_COMMAND_TIME_NS);
}

TEST_F(EcuSimulatorTest, CommandsSentTogetherTakeTheirTurnsOnTheWire)
{
    StartSimulator(true);
    ASSERT_TRUE(m_host->Send(ReadCommand(EcuAddr::ENGINE_SPEED)));
    ASSERT_TRUE(m_host->Send(ReadCommand(EcuAddr::COOLANT_TEMPERATURE)));
    ASSERT_TRUE(m_sim->WaitForCommands(2, 1000ms));
    const auto log = m_sim->CommandLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_GE(log[1].receivedAt - log[0].receivedAt, ECU_COMMAND_TIME_NS);
}

TEST_F(EcuSimulatorTest, StopEndsAtOnceWhileStreamingAndStartsAgain)
{
    StartSimulator(true);
    ASSERT_TRUE(Ask(ReadCommand(EcuAddr::ENGINE_SPEED), EcuAddr::ENGINE_SPEED));
    const auto before = steady_clock::now();
    m_sim->Stop();
    const auto took = duration<double, std::milli>(steady_clock::now() - before).count();
    std::printf("[ report ] Stop took %.2f ms while streaming\n", took);
    // Its thread's longest wait is for the next byte, a few milliseconds; a
    // Stop that waited for the stream to end would never return. The bound is
    // for a machine under load and a sanitizer, and ends such a test.
    EXPECT_LT(took, 5000.0);
    EXPECT_FALSE(m_sim->IsRunning());
    EXPECT_TRUE(m_sim->SlavePath().empty());

    ASSERT_TRUE(m_sim->Start()) << m_sim->LastError();
    CSimHost again(m_sim->SlavePath());
    ASSERT_TRUE(again.IsOpen());
    ASSERT_TRUE(again.Send(ReadCommand(EcuAddr::ENGINE_SPEED)));
    EXPECT_TRUE(again.ReadFrame());
}

TEST_F(EcuSimulatorTest, LiveValuesMove)
{
    StartSimulator(false);
    m_sim->SetLiveValues(true);
    ASSERT_TRUE(m_host->Send(ReadCommand(EcuAddr::ENGINE_SPEED)));
    std::set<std::uint8_t> seen;
    // A value moves within a few frames; the limit only ends a broken test.
    const auto until = steady_clock::now() + 10s;
    while (steady_clock::now() < until && seen.size() < 2) {
        auto frame = m_host->ReadFrame();
        ASSERT_TRUE(frame);
        seen.insert((*frame)[2]);
    }
    EXPECT_GE(seen.size(), 2u);
}

}  // namespace
