// CProtocolSSM1 end to end: the real port layer over the simulated ECU's
// pseudo-terminal. The simulator runs unpaced (frames as fast as they are
// read) so that each test is quick; the repeated start-up is the only wait on
// real line timing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <memory>
#include <vector>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "protocols/SSM1Line.h"
#include "protocols/SSM1Messages.h"
#include "serial/COBDPort.h"
#include "serial/PortLine.h"
#include "serial/PortNames.h"
#include "tests/protocols/LossyLine.h"
#include "tests/protocols/MessagePump.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/MessageLog.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::array<std::uint8_t, 4>;

// The link start-up alone takes one to two and a half seconds; the answers
// after it are milliseconds each on the unpaced simulator.
constexpr auto LINK_AND_ANSWERS = 10s;

class Ssm1SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.SetLiveValues(false);
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        protocol = std::make_unique<CProtocolSSM1>(owner.Handle(), sim.SlavePath(),
                                                   &EmbeddedDatabase().vehicles.front(), &module);
    }
    void TearDown() override
    {
        protocol.reset();
        sim.Stop();
        DispatchMessages();
    }

    // Connects and waits for the first answer to the link start-up.
    void ConnectAndWaitForLink()
    {
        ASSERT_TRUE(protocol->Connect());
        ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.Messages().empty(); }, LINK_AND_ANSWERS));
    }

    // The messages the target received once there are at least n of them.
    const std::vector<LoggedMessage>& WaitForTargetMessages(std::size_t n)
    {
        EXPECT_TRUE(PumpMessagesUntil([&] { return target.Messages().size() >= n; }, LINK_AND_ANSWERS))
            << "got " << target.Messages().size() << " of " << n;
        return target.Messages();
    }

    bool Logged(const Bytes& bytes) const
    {
        const auto log = sim.CommandLog();
        return std::any_of(log.begin(), log.end(), [&](const EcuCommandRecord& r) { return r.command.bytes == bytes; });
    }

    const ParameterDef& Parameter(const std::u16string& name)
    {
        const ParameterDef* p = FindParameter(module, name);
        EXPECT_NE(p, nullptr);
        return *p;
    }

    // The trouble code parameters in the order ReadErrors queues them.
    std::vector<const ParameterDef*> TroubleCodeParameters() const
    {
        std::vector<const ParameterDef*> parts;
        for (const TroubleCodeDef& code : module.troubleCodes)
            for (const ParameterDef* p : {code.current, code.history, code.extra})
                if (p)
                    parts.push_back(p);
        return parts;
    }

    CEcuSimulator sim{EcuSimulatorOptions{.paced = false}};
    ModuleDef& module = FirstEmbeddedModule();
    CMessageLog owner;
    CMessageLog target;
    std::unique_ptr<CProtocolSSM1> protocol;
};

LPARAM Ptr(const void* p)
{
    return reinterpret_cast<LPARAM>(p);
}

}  // namespace

TEST_F(Ssm1SimulatorTest, ConnectBringsTheLinkUpAndTellsTheOwnerOnce)
{
    ConnectAndWaitForLink();
    EXPECT_EQ(owner.Messages().front(), (LoggedMessage{WM_PROTOCOL_CONNECTED, 1, 0}));
    EXPECT_TRUE(protocol->IsConnected());

    // Traffic after the link-up does not announce it again.
    ASSERT_TRUE(protocol->ReadAddress(0x1400, 4, target.Handle()));
    WaitForTargetMessages(4);
    EXPECT_EQ(owner.Messages().size(), 1u);
    // The start-up exchange as the ECU received it: stop, then a read of 0xFFFF.
    EXPECT_TRUE(Logged({0x12, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(Logged({0x78, 0xFF, 0xFF, 0x00}));
}

TEST_F(Ssm1SimulatorTest, ReadParameterGivesTheEcuBytesAndSendsTheReadCommand)
{
    const ParameterDef& speed = Parameter(u"Engine Speed");
    const ParameterDef& coolant = Parameter(u"Coolant Temperature");
    sim.Poke(EcuAddr::ENGINE_SPEED, 0x7D);
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 0x8C);
    ConnectAndWaitForLink();

    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
    ASSERT_TRUE(protocol->ReadParameter(&coolant, target.Handle()));
    const auto& got = WaitForTargetMessages(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (LoggedMessage{WM_PROTOCOL_READ_PARAMETER, 0x7D, Ptr(&speed)}));
    EXPECT_EQ(got[1], (LoggedMessage{WM_PROTOCOL_READ_PARAMETER, 0x8C, Ptr(&coolant)}));
    // Read, high byte, low byte, no data: as it arrived at the ECU.
    EXPECT_TRUE(Logged({0x78, 0x14, 0x0B, 0x00}));
}

TEST_F(Ssm1SimulatorTest, ReadAddressOfTwoBytesAnswersEachInTurn)
{
    sim.Poke(0x1400, 0x12);
    sim.Poke(0x1401, 0x34);
    ConnectAndWaitForLink();

    ASSERT_TRUE(protocol->ReadAddress(0x1400, 2, target.Handle()));
    const auto& got = WaitForTargetMessages(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (LoggedMessage{WM_PROTOCOL_READ_ADDRESS, 0x12, 0x1400}));
    EXPECT_EQ(got[1], (LoggedMessage{WM_PROTOCOL_READ_ADDRESS, 0x34, 0x1401}));
}

TEST_F(Ssm1SimulatorTest, ReadErrorsThenClearErrorsThenReadErrors)
{
    const auto parts = TroubleCodeParameters();
    ASSERT_FALSE(parts.empty());
    ConnectAndWaitForLink();

    // Every part in queue order (current, history, extra of each code), each
    // with the byte the ECU holds; the simulator powers up with codes set.
    ASSERT_TRUE(protocol->ReadErrors(target.Handle()));
    const auto& before = WaitForTargetMessages(parts.size());
    ASSERT_EQ(before.size(), parts.size());
    int nSet = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(before[i].message, WM_PROTOCOL_READ_PARAMETER);
        EXPECT_EQ(before[i].lParam, Ptr(parts[i]));
        EXPECT_EQ(before[i].wParam, sim.Peek(static_cast<std::uint16_t>(parts[i]->address)));
        nSet += parts[i]->RawToValue(static_cast<std::uint32_t>(before[i].wParam), false) > 0.0f;
    }
    EXPECT_GT(nSet, 0);
    target.Clear();

    // Cleared is announced once, and only when the completion byte 0x004C has
    // been written.
    ASSERT_TRUE(protocol->ClearErrors(target.Handle()));
    const auto& cleared = WaitForTargetMessages(1);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], (LoggedMessage{WM_PROTOCOL_ERRORS_CLEARED, 1, Ptr(TEXT_ERRORS_CLEARED)}));
    EXPECT_TRUE(Logged({0xAA, 0x00, 0x4C, 0x00}));
    target.Clear();

    ASSERT_TRUE(protocol->ReadErrors(target.Handle()));
    const auto& after = WaitForTargetMessages(parts.size());
    ASSERT_EQ(after.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].lParam, Ptr(parts[i]));
        EXPECT_EQ(parts[i]->RawToValue(static_cast<std::uint32_t>(after[i].wParam), false), 0.0f);
    }
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const LoggedMessage& m) { return m.message == WM_PROTOCOL_ERRORS_CLEARED; }),
              0);
}

TEST_F(Ssm1SimulatorTest, ResetMemoryReportsWhatTheEcuAnswered)
{
    struct Case {
        bool bFails;
        std::vector<LoggedMessage> expected;
    };
    const Case cases[] = {
        {false, {{WM_PROTOCOL_MEMORY_RESET, 1, Ptr(TEXT_RESET_DONE)}}},
        // Each of the two bytes that is not 0 says so.
        {true,
         {{WM_PROTOCOL_MEMORY_RESET, 0, Ptr(TEXT_RESET_FAILED)},
          {WM_PROTOCOL_MEMORY_RESET, 0, Ptr(TEXT_RESET_FAILED)}}},
    };
    ConnectAndWaitForLink();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bFails ? "reset fails" : "reset succeeds");
        sim.SetFaults(EcuFaults{.resetFails = c.bFails});
        target.Clear();
        ASSERT_TRUE(protocol->ResetMemory(target.Handle()));
        ASSERT_TRUE(PumpMessagesUntil([&] { return protocol->PendingRequests().empty(); }, LINK_AND_ANSWERS));
        // The last answer may still be on its way from the worker; the wait
        // ends as soon as it is in.
        PumpMessagesUntil([&] { return target.Messages().size() >= c.expected.size(); }, 5s);
        EXPECT_EQ(target.Messages(), c.expected);
    }
}

TEST_F(Ssm1SimulatorTest, WriteAddressReportsWhatTheEcuHolds)
{
    sim.SetFaults(EcuFaults{.alterWritesXor = 0x0F});
    ConnectAndWaitForLink();

    ASSERT_TRUE(protocol->WriteAddress(EcuAddr::OCTANE_FACTOR, 0x10, 1, target.Handle()));
    const auto& got = WaitForTargetMessages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (LoggedMessage{WM_PROTOCOL_WRITE_ADDRESS, 0x1F, EcuAddr::OCTANE_FACTOR}));
    EXPECT_EQ(sim.Peek(EcuAddr::OCTANE_FACTOR), 0x1F);
    EXPECT_TRUE(Logged({0xAA, 0x16, 0x8E, 0x10}));
}

TEST_F(Ssm1SimulatorTest, DisconnectWhileStreamingEndsWithoutABreakAndStopsTheEcu)
{
    ConnectAndWaitForLink();
    ASSERT_TRUE(protocol->ReadAddress(0x1000, 0x4000, target.Handle()));
    WaitForTargetMessages(20);

    const auto start = Clock::now();
    EXPECT_TRUE(protocol->Disconnect());
    // Within the first bounded wait: the worker left on its own, no break
    // was needed to end it.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(SSM1_DISCONNECT_WAIT_MS));
    EXPECT_FALSE(protocol->IsConnected());
    EXPECT_FALSE(protocol->HasWorker());

    // The stop left the port before it closed; give the ECU the moment it
    // needs to take it.
    const auto stopped = [&] {
        const auto log = sim.CommandLog();
        return !log.empty() && log.back().command.bytes == Bytes{0x12, 0x00, 0x00, 0x00};
    };
    const auto nCommands = sim.Counters().commands;
    sim.WaitForCommands(nCommands + 1, 5s);
    EXPECT_TRUE(stopped());
}

TEST_F(Ssm1SimulatorTest, SilentEcuKeepsTheLinkDownAndTheStartUpRepeats)
{
    sim.SetFaults(EcuFaults{.silence = true});
    ASSERT_TRUE(protocol->Connect());

    // Two start-ups: stop, read of 0xFFFF, then after the silence stop again,
    // about 3 s; the rest is room for a loaded machine.
    ASSERT_TRUE(sim.WaitForCommands(3, 15s));
    const auto log = sim.CommandLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].command.bytes, (Bytes{0x12, 0x00, 0x00, 0x00}));
    EXPECT_EQ(log[1].command.bytes, (Bytes{0x78, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(log[2].command.bytes, (Bytes{0x12, 0x00, 0x00, 0x00}));
    // Only a silent second ends the wait that leads to the next start-up
    // (the pause before its stop gives ample slack for the ECU's own timing).
    EXPECT_GE(log[2].firstByteAt - log[1].firstByteAt, std::chrono::milliseconds(SSM1_LINE_EVENT_WAIT_MS));

    DispatchMessages();
    EXPECT_TRUE(owner.Messages().empty());
    EXPECT_FALSE(protocol->IsConnected());
}

TEST(Ssm1PortTest, ConnectToAMissingPortFails)
{
    CMessageLog owner;
    CProtocolSSM1 protocol(owner.Handle(), std::string("/dev/vorneth-no-such-port"), nullptr, nullptr);
    EXPECT_FALSE(protocol.Connect());
    EXPECT_FALSE(protocol.HasWorker());
    EXPECT_FALSE(protocol.IsConnected());
}

TEST(Ssm1PortTest, ComNumberIsLookedUpAtEachConnect)
{
    // A settings store of this test's own, so the user's aliases are never touched.
    char configDir[] = "/tmp/vorneth-ssm1-config-XXXXXX";
    ASSERT_NE(mkdtemp(configDir), nullptr);
    setenv("XDG_CONFIG_HOME", configDir, 1);
    constexpr int COM_PORT = 250;
    ASSERT_TRUE(SetPortAlias(COM_PORT, "/dev/vorneth-no-such-port"));

    CMessageLog owner;
    CProtocolSSM1 protocol(owner.Handle(), COM_PORT, &EmbeddedDatabase().vehicles.front(), &FirstEmbeddedModule());
    EXPECT_FALSE(protocol.Connect());

    // The simulator comes (back) under the number after the port was chosen.
    CEcuSimulator sim{EcuSimulatorOptions{.paced = false, .comPort = COM_PORT}};
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    ASSERT_TRUE(protocol.Connect());
    EXPECT_EQ(protocol.PortPath(), sim.SlavePath());
    EXPECT_TRUE(PumpMessagesUntil([&] { return !owner.Messages().empty(); }, LINK_AND_ANSWERS));
    protocol.Disconnect();
    sim.Stop();
    DispatchMessages();
    std::filesystem::remove_all(configDir);
}

TEST_F(Ssm1SimulatorTest, DataBytesThatTerminalsTreatSpeciallyComeBackAsTheyAre)
{
    // Control characters a terminal may act on (interrupt, line ends, XON,
    // XOFF, end of file, erase) and 0xFF, which it doubles to mark line errors.
    const std::vector<std::uint8_t> values{0x03, 0x0A, 0x0D, 0x11, 0x13, 0x1A, 0x7F, 0xFF, 0x00};
    for (std::size_t i = 0; i < values.size(); ++i)
        sim.Poke(static_cast<std::uint16_t>(0x1500 + i), values[i]);
    ConnectAndWaitForLink();
    const int count = static_cast<int>(values.size());
    ASSERT_TRUE(protocol->ReadAddress(0x1500, count, target.Handle()));
    // A second pass shows the line still in step, and commands still leave.
    ASSERT_TRUE(protocol->ReadAddress(0x1500, count, target.Handle()));
    const auto& got = WaitForTargetMessages(2 * values.size());
    ASSERT_EQ(got.size(), 2 * values.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], (LoggedMessage{WM_PROTOCOL_READ_ADDRESS, values[i % values.size()],
                                         static_cast<LPARAM>(0x1500 + i % values.size())}))
            << "byte " << i;
}

namespace {

// Polls as the live data list does: one request at a time, the next one
// queued from each reply, round the parameters until enough replies are in.
class CReplyPoller final : public IMessageReceiver {
public:
    CReplyPoller(CProtocolSSM1& protocol, std::vector<const ParameterDef*> params, std::size_t samples)
        : m_protocol(protocol), m_params(std::move(params)), m_samples(samples)
    {
    }
    void Start() { RequestNext(); }
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PROTOCOL_READ_PARAMETER)
            return;
        if (m_requested < m_samples)
            RequestNext();
        replies.push_back({message, wParam, lParam});
    }
    std::vector<LoggedMessage> replies;

private:
    void RequestNext() { m_protocol.ReadParameter(m_params[m_requested++ % m_params.size()], m_registration.Handle()); }

    CProtocolSSM1& m_protocol;
    std::vector<const ParameterDef*> m_params;
    std::size_t m_samples;
    std::size_t m_requested = 0;
    CWindowRegistration m_registration{this};
};

}  // namespace

// At the ECU's real pace, where a command takes longer than a frame and its
// answer follows the frame in progress.
TEST(Ssm1PacedSimulatorTest, PollQueuedFromEachReplyReadsEveryValueInTurn)
{
    CEcuSimulator sim{EcuSimulatorOptions{.paced = true}};
    sim.SetLiveValues(false);
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    ModuleDef& module = FirstEmbeddedModule();
    std::vector<const ParameterDef*> params;
    std::uint8_t value = 0x21;
    for (const char16_t* name : {u"Engine Speed", u"Coolant Temperature", u"Throttle Position", u"Battery Voltage"}) {
        const ParameterDef* p = FindParameter(module, name);
        ASSERT_NE(p, nullptr);
        ASSERT_LE(p->bits, 8);  // one reply each
        sim.Poke(static_cast<std::uint16_t>(p->address), value++);
        params.push_back(p);
    }
    constexpr std::size_t SAMPLES = 12;
    {
        CMessageLog owner;
        CProtocolSSM1 protocol(owner.Handle(), sim.SlavePath(), &EmbeddedDatabase().vehicles.front(), &module);
        CReplyPoller poller(protocol, params, SAMPLES);
        ASSERT_TRUE(protocol.Connect());
        ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.Messages().empty(); }, LINK_AND_ANSWERS));
        poller.Start();
        ASSERT_TRUE(PumpMessagesUntil([&] { return poller.replies.size() >= SAMPLES; }, LINK_AND_ANSWERS))
            << poller.replies.size() << " replies";
        protocol.Disconnect();
        for (std::size_t i = 0; i < SAMPLES; ++i) {
            const ParameterDef* p = params[i % params.size()];
            EXPECT_EQ(poller.replies[i], (LoggedMessage{WM_PROTOCOL_READ_PARAMETER, sim.Peek(static_cast<std::uint16_t>(p->address)), Ptr(p)}))
                << "reply " << i;
        }
    }
    sim.Stop();
}

// A byte or two lost on the line in the middle of the paced stream leave
// every frame after them misread, with no silence to realign on. A write and
// a read queued then are answered all the same once the link has realigned
// by itself, and the write reaches the ECU once: after it, it is only read
// back.
TEST(Ssm1PacedSimulatorTest, BytesLostMidStreamRealignAndTheWriteGoesOnce)
{
    for (const int lost : {1, 2}) {
        SCOPED_TRACE(std::to_string(lost) + " bytes lost");
        CEcuSimulator sim{EcuSimulatorOptions{.paced = true}};
        sim.SetLiveValues(false);
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        sim.Poke(EcuAddr::ENGINE_SPEED, 0x7D);
        sim.Poke(EcuAddr::OCTANE_FACTOR, 0x64);
        constexpr std::uint8_t WRITTEN = 0x10;
        COBDPort port;
        CLossyLine* pLine = nullptr;
        CMessageLog owner;
        CMessageLog target;
        {
            CProtocolSSM1 protocol(
                owner.Handle(),
                [&](CProtocolSSM1&) -> std::unique_ptr<ILine> {
                    if (!port.OpenPath(sim.SlavePath(), true))
                        return nullptr;
                    port.Configure(SSM1_MODE, &SSM1_TIMEOUTS, SSM1_EVENT_CHAR);
                    auto line = std::make_unique<CLossyLine>(CreatePortLine(port));
                    pLine = line.get();
                    return line;
                },
                &EmbeddedDatabase().vehicles.front(), &FirstEmbeddedModule());
            ASSERT_TRUE(protocol.Connect());
            ASSERT_NE(pLine, nullptr);
            ASSERT_TRUE(PumpMessagesUntil([&] { return !owner.Messages().empty(); }, LINK_AND_ANSWERS));
            // The ECU streams engine speed from now on.
            ASSERT_TRUE(protocol.ReadAddress(EcuAddr::ENGINE_SPEED, 1, target.Handle()));
            ASSERT_TRUE(PumpMessagesUntil([&] { return target.Messages().size() == 1; }, LINK_AND_ANSWERS));

            pLine->LoseBytes(lost);
            ASSERT_TRUE(PumpMessagesUntil([&] { return pLine->BytesStillToLose() == 0; }, 2s));
            const EcuSimulatorCounters before = sim.Counters();
            ASSERT_TRUE(protocol.WriteAddress(EcuAddr::OCTANE_FACTOR, WRITTEN, 1, target.Handle()));
            ASSERT_TRUE(protocol.ReadAddress(EcuAddr::ENGINE_SPEED, 1, target.Handle()));
            EXPECT_TRUE(PumpMessagesUntil([&] { return target.Messages().size() == 3; }, LINK_AND_ANSWERS));
            const EcuSimulatorCounters after = sim.Counters();
            EXPECT_TRUE(protocol.IsConnected());
            protocol.Disconnect();

            EXPECT_EQ(target.Messages(), (std::vector<LoggedMessage>{
                                             {WM_PROTOCOL_READ_ADDRESS, 0x7D, EcuAddr::ENGINE_SPEED},
                                             {WM_PROTOCOL_WRITE_ADDRESS, WRITTEN, EcuAddr::OCTANE_FACTOR},
                                             {WM_PROTOCOL_READ_ADDRESS, 0x7D, EcuAddr::ENGINE_SPEED},
                                         }));
            EXPECT_EQ(sim.Peek(EcuAddr::OCTANE_FACTOR), WRITTEN);
            EXPECT_EQ(after.writes - before.writes, 1u);
            // Realigned by the start-up's stop: the link said so.
            EXPECT_GT(after.stops, before.stops);
            EXPECT_NE(std::find(owner.Messages().begin(), owner.Messages().end(),
                                LoggedMessage{WM_PROTOCOL_CONNECTED, 0, 0}),
                      owner.Messages().end());
        }
        port.Close();
        sim.Stop();
        DispatchMessages();
    }
}
