// The vehicle link through an unplugged and replugged adapter: the simulated
// ECU's pseudo-terminal sits behind a link that stands for the adapter's
// stable name; unplugging closes the terminal, plugging in again points the
// link at a new one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "protocols/LineSlot.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "protocols/SSM1Line.h"
#include "serial/AdapterIdentity.h"
#include "serial/COBDPort.h"
#include "serial/PortNames.h"
#include "tests/protocols/MessagePump.h"
#include "tests/support/DeviceLink.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/MessageLog.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tools/ecusim/PseudoTerminal.h"
#include "tests/serial/FakeSerialTree.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The hang-up is seen at once; the rest is room for a loaded machine.
constexpr auto GONE_WITHIN = 5s;
// The port is tried again once a second: back at the next try, with room
// for a loaded, sanitized build. A worker that does not look for the
// adapter again, or looks far more rarely, fails.
constexpr auto BACK_WITHIN = 5 * std::chrono::milliseconds(REPLUG_RETRY_MS);
// The link start-up alone takes one to two and a half seconds.
constexpr auto LINK_AND_ANSWERS = 10s;

// The byte of the next answer to target (the engine speed, as the tests ask).
std::optional<WPARAM> NextAnswer(CMessageLog& target)
{
    if (!PumpMessagesUntil([&] { return !target.Messages().empty(); }, LINK_AND_ANSWERS))
        return std::nullopt;
    const WPARAM value = target.Messages().front().wParam;
    target.Clear();
    return value;
}

// What every test here drives: the ECU's simulator, the link to it, and the
// windows that hear the link and its answers.
class Ssm1LinkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        protocol.reset();
        sim.reset();
        DispatchMessages();
    }

    std::optional<WPARAM> NextSpeed() { return NextAnswer(target); }

    std::unique_ptr<CEcuSimulator> sim;
    ModuleDef& module = FirstEmbeddedModule();
    const ParameterDef& speed = *FindParameter(module, u"Engine Speed");
    CMessageLog owner;
    CMessageLog target;
    std::unique_ptr<CProtocolSSM1> protocol;
};

class Ssm1UnplugTest : public Ssm1LinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlugIn(0x40));
        protocol = std::make_unique<CProtocolSSM1>(owner.Handle(), link.Path(), &EmbeddedDatabase().vehicles.front(),
                                                   &module);
    }

    // A new ECU terminal behind the link, holding engineSpeed.
    bool PlugIn(std::uint8_t engineSpeed)
    {
        sim = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false});
        sim->SetLiveValues(false);
        sim->Poke(EcuAddr::ENGINE_SPEED, engineSpeed);
        return sim->Start() && link.PointAt(sim->SlavePath());
    }
    // The terminal closes under the open port: the host sees a hang-up.
    void Unplug() { sim->Stop(); }

    bool Until(const std::function<bool()>& done, std::chrono::milliseconds bound)
    {
        return PumpMessagesUntil(done, bound);
    }


    bool OwnerHeard(const LoggedMessage& message) const
    {
        const auto& log = owner.Messages();
        return std::find(log.begin(), log.end(), message) != log.end();
    }

    CDeviceLink link;
};

}  // namespace

TEST_F(Ssm1UnplugTest, ComesBackByItselfAndServesWhatWasQueuedMeanwhile)
{
    ASSERT_TRUE(protocol->Connect());
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
    ASSERT_EQ(NextSpeed(), 0x40u);

    Unplug();
    ASSERT_TRUE(Until([&] { return protocol->IsUnplugged(); }, GONE_WITHIN));
    EXPECT_FALSE(protocol->IsConnected());
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 0, 0}));
    // Asked for while the adapter is away: answered once it is back.
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));

    owner.Clear();
    ASSERT_TRUE(PlugIn(0x50));
    const auto pluggedAt = Clock::now();
    ASSERT_TRUE(Until([&] { return !protocol->IsUnplugged(); }, BACK_WITHIN));
    RecordProperty("back_after_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pluggedAt).count()));
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 0, 0})) << "the owner hears that the state changed";

    EXPECT_EQ(NextSpeed(), 0x50u);
    EXPECT_TRUE(protocol->IsConnected());
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 1, 0}));
    // The new terminal got the whole start-up: the stop, then the probe.
    const auto log = sim->CommandLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].command.bytes, (std::array<std::uint8_t, 4>{0x12, 0x00, 0x00, 0x00}));
    EXPECT_EQ(log[1].command.bytes, (std::array<std::uint8_t, 4>{0x78, 0xFF, 0xFF, 0x00}));
}

TEST_F(Ssm1UnplugTest, DisconnectEndsTheWaitForTheAdapterAtOnce)
{
    ASSERT_TRUE(protocol->Connect());
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
    ASSERT_EQ(NextSpeed(), 0x40u);
    Unplug();
    ASSERT_TRUE(Until([&] { return protocol->IsUnplugged(); }, GONE_WITHIN));

    const auto start = Clock::now();
    EXPECT_TRUE(protocol->Disconnect());
    // Not woken, the worker would sleep on between its tries and Disconnect
    // would wait out its first bounded wait at least.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(SSM1_DISCONNECT_WAIT_MS));
    EXPECT_FALSE(protocol->HasWorker());
    EXPECT_FALSE(protocol->IsUnplugged());
    EXPECT_FALSE(protocol->IsConnected());

    // And a later Connect finds the adapter that came back.
    ASSERT_TRUE(PlugIn(0x60));
    ASSERT_TRUE(protocol->Connect());
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
    EXPECT_EQ(NextSpeed(), 0x60u);
}

// The adapter's path stands for /dev/ttyUSB0; which adapter sits there is
// what a fake sysfs tree says. While the cable is out another device takes
// the path: the link leaves it alone (not a byte written, still unplugged)
// and says why, until the adapter of Connect is back.
TEST_F(Ssm1UnplugTest, AnotherDeviceOnThePathIsLeftAloneUntilTheAdapterIsBack)
{
    CFakeSerialTree tree;
    const auto plugFtdi = [&] {
        tree.AddUsbAdapter("ttyUSB0", "ftdi_sio", "FT232R USB UART", "FTDI", "A12345",
                           "usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
    };
    plugFtdi();
    std::atomic<int> looks{0};
    protocol->SetAdapterLookup([&](const std::string&) {
        ++looks;
        return IdentifyAdapter(tree.Dev("ttyUSB0"), tree.Tree());
    });
    ASSERT_TRUE(protocol->Connect());
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
    ASSERT_EQ(NextSpeed(), 0x40u);

    Unplug();
    ASSERT_TRUE(Until([&] { return protocol->IsUnplugged(); }, GONE_WITHIN));
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
    owner.Clear();
    // The sysfs tree first, then the path: never the FTDI's name on the other device.
    tree.RemoveUsbAdapter("ttyUSB0");
    tree.AddUsbAdapter("ttyUSB0", "ch341", "USB Serial", "QinHeng", "", "usb-1a86_USB_Serial-if00-port0");
    CPseudoTerminal other;
    ASSERT_TRUE(other.Open()) << other.Error();
    ASSERT_TRUE(link.PointAt(other.SlavePath()));

    const std::string notice = "Another device is on " + link.Path() + "; waiting for the adapter (FTDI A12345)";
    ASSERT_TRUE(Until([&] { return protocol->GetAdapterNotice() == notice; }, BACK_WITHIN));
    EXPECT_TRUE(OwnerHeard({WM_PROTOCOL_CONNECTED, 0, 0})) << "the owner hears that the state changed";
    // Two more tries: still waiting, and the other device got nothing.
    const int looked = looks;
    ASSERT_TRUE(Until([&] { return looks >= looked + 2; }, 2 * BACK_WITHIN));
    EXPECT_TRUE(protocol->IsUnplugged());
    EXPECT_FALSE(protocol->IsConnected());
    std::uint8_t byte = 0;
    EXPECT_EQ(read(other.Master(), &byte, 1), -1) << "a byte was written to the other device";

    // The path first, then the tree: the adapter is back.
    ASSERT_TRUE(PlugIn(0x50));
    tree.RemoveUsbAdapter("ttyUSB0");
    plugFtdi();
    ASSERT_TRUE(Until([&] { return !protocol->IsUnplugged(); }, BACK_WITHIN));
    EXPECT_EQ(protocol->GetAdapterNotice(), "");
    EXPECT_EQ(NextSpeed(), 0x50u);
}

namespace {

// The link bound to a COM number, as the window and `ecu poll --port COMn`
// open it, in a settings store of the test's own. The test keeps the port
// table itself, as a simulator that was killed leaves it: the number goes on
// naming the old terminal until someone points it elsewhere.
class Ssm1ComNumberTest : public Ssm1LinkTest {
protected:
    static constexpr int COM_PORT = 250;

    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        sim = StartSim(0x40);
        ASSERT_TRUE(sim);
        ASSERT_TRUE(SetPortAlias(COM_PORT, sim->SlavePath()));
        protocol = std::make_unique<CProtocolSSM1>(owner.Handle(), COM_PORT, &EmbeddedDatabase().vehicles.front(),
                                                   &module);
        ASSERT_TRUE(protocol->Connect());
        ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));
        ASSERT_EQ(NextSpeed(), 0x40u);
    }

    static std::unique_ptr<CEcuSimulator> StartSim(std::uint8_t engineSpeed, EcuFaults faults = {})
    {
        auto started = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false});
        started->SetLiveValues(false);
        started->Poke(EcuAddr::ENGINE_SPEED, engineSpeed);
        started->SetFaults(faults);
        return started->Start() ? std::move(started) : nullptr;
    }

    // The simulator stops; the link notices that its terminal ended.
    void StopSim()
    {
        sim->Stop();
        ASSERT_TRUE(PumpMessagesUntil([&] { return protocol->IsWaitingForPort(); }, GONE_WITHIN));
    }


    QTemporaryDir m_config;
};

}  // namespace

TEST_F(Ssm1ComNumberTest, FollowsTheNumberToItsNewTerminalAndWritesNothingToABystander)
{
    const std::string oldPath = sim->SlavePath();
    ASSERT_NO_FATAL_FAILURE(StopSim());
    ASSERT_TRUE(protocol->ReadParameter(&speed, target.Handle()));

    // Another program opens a terminal: often the very name just freed,
    // which the number still names.
    CPseudoTerminal bystander;
    ASSERT_TRUE(bystander.Open()) << bystander.Error();
    RecordProperty("bystander_took_the_old_name", bystander.SlavePath() == oldPath ? "yes" : "no");
    ASSERT_EQ(PortPath(COM_PORT), oldPath);
    // Two tries to reopen go by.
    PumpMessagesUntil([] { return false; }, 2 * std::chrono::milliseconds(REPLUG_RETRY_MS) + 500ms);
    EXPECT_TRUE(protocol->IsWaitingForPort());
    EXPECT_EQ(protocol->GetAdapterNotice(), "Waiting for COM250");

    // The simulator is back on another terminal, and the number is pointed at it.
    sim = StartSim(0x50);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(SetPortAlias(COM_PORT, sim->SlavePath()));
    const auto pointedAt = Clock::now();
    ASSERT_EQ(NextSpeed(), 0x50u);
    const auto resumedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pointedAt).count();
    RecordProperty("resumed_after_ms", static_cast<int>(resumedMs));
    EXPECT_LT(resumedMs, 5000);
    EXPECT_EQ(protocol->PortPath(), sim->SlavePath());
    EXPECT_FALSE(protocol->IsWaitingForPort());
    EXPECT_EQ(protocol->GetAdapterNotice(), "");

    std::uint8_t byte = 0;
    EXPECT_EQ(read(bystander.Master(), &byte, 1), -1) << "a byte was written to the bystander's terminal";
}

TEST_F(Ssm1ComNumberTest, ATerminalThatAnswersAsNoEcuIsClosedWithinASecond)
{
    ASSERT_NO_FATAL_FAILURE(StopSim());
    // Pointed at a device that streams frames nobody asked for.
    auto stranger = StartSim(0x40, EcuFaults{.wrongAddress = true});
    ASSERT_TRUE(stranger);
    ASSERT_TRUE(SetPortAlias(COM_PORT, stranger->SlavePath()));
    // Opened again: the stop, then the start-up read, after which it streams.
    ASSERT_TRUE(stranger->WaitForCommands(2, std::chrono::seconds(5)));
    const auto streamingFrom = Clock::now();
    ASSERT_TRUE(PumpMessagesUntil([&] { return protocol->IsWaitingForPort(); }, 5s));
    const auto closedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - streamingFrom).count();
    RecordProperty("closed_after_ms", static_cast<int>(closedMs));
    // A second, and room for the first frame's 17 ms and a loaded machine.
    EXPECT_LT(closedMs, static_cast<long long>(FOREIGN_ANSWER_LIMIT_MS) + 300);
    EXPECT_FALSE(protocol->IsConnected());

    // Let go of, and not opened again while the number stays as it is.
    const std::uint64_t commands = stranger->CommandLog().size();
    PumpMessagesUntil([] { return false; }, 2 * std::chrono::milliseconds(REPLUG_RETRY_MS) + 500ms);
    COBDPort other;
    EXPECT_TRUE(other.OpenPath(stranger->SlavePath(), true)) << "the link still holds the terminal";
    other.Close();
    EXPECT_EQ(stranger->CommandLog().size(), commands);
}
