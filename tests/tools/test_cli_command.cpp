// vorneth-cli run as a user runs it: its arguments are checked before any
// port is opened, an option never takes the next option as its value, and a
// port that fails says why.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QTemporaryDir>

#include "serial/PortAccess.h"
#include "serial/PortNames.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DeviceLink.h"
#include "tests/support/UserDefinitionTexts.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tools/ecusim/MtsSimulator.h"
#include "tools/ecusim/PseudoTerminal.h"
#include "tools/ecusim/Zt2Simulator.h"

namespace {

// A mistyped command answers at once; a silent ECU would keep it 2.5 s.
constexpr int USAGE_ANSWER_BOUND_MS = 2000;
constexpr int RUN_BOUND_MS = 20000;

// The device end of a pseudo-terminal that never answers: a silent ECU.
class CSilentDevice {
public:
    CSilentDevice()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_path = ::ptsname(m_master);
    }
    ~CSilentDevice()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};

ProcessResult RunCli(std::vector<std::string> args)
{
    args.insert(args.begin(), VORNETH_CLI_PATH);
    return RunProcess(args, RUN_BOUND_MS);
}

TEST(CliArguments, ActionArgumentsAreCheckedBeforeThePortIsOpened)
{
    CSilentDevice ecu;
    ASSERT_FALSE(ecu.Path().empty());
    struct Case {
        std::vector<std::string> action;
        const char* message;
    };
    const Case cases[] = {
        {{"read", "0x10000"}, "read needs ADDR"},
        {{"read", "0xFFFF", "2"}, "stays within memory"},
        {{"read"}, "read needs ADDR"},
        {{"write", "0x10", "256"}, "BYTE (0..255), not '256'"},
        {{"write", "0x10", "-1"}, "BYTE (0..255), not '-1'"},
        {{"write", "0x10", "0x100"}, "BYTE (0..255), not '0x100'"},
        {{"write", "0x10", "ff"}, "BYTE (0..255), not 'ff'"},
        {{"write", "0x10", "0x"}, "BYTE (0..255), not '0x'"},
        {{"write", "0x10", " 5"}, "BYTE (0..255), not ' 5'"},
        {{"write", "0x10", "+5"}, "BYTE (0..255), not '+5'"},
        {{"write", "0x10", "99999999999999999999999"}, "BYTE (0..255)"},
        {{"write", "0x10", ""}, "BYTE (0..255)"},
        {{"write", "0x10000", "1"}, "write needs ADDR (0..0xFFFF)"},
        {{"write", "0x10"}, "write needs ADDR"},
        {{"errors", "now"}, "errors takes no arguments"},
        {{"reset-memory", "1"}, "reset-memory takes no arguments"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"ecu", "--port", ecu.Path()};
        args.insert(args.end(), c.action.begin(), c.action.end());
        const ProcessResult r = RunCli(args);
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(r.bStarted);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(r.elapsedMs, USAGE_ANSWER_BOUND_MS);
    }
}

TEST(CliArguments, AnOptionDoesNotSwallowTheNextOption)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"ecu", "--port", "--imperial", "read", "0"}, "incomplete option '--port'"},
        {{"ecu", "--vehicle", "--port", "COM1", "read", "0"}, "incomplete option '--vehicle'"},
        {{"ecu", "read", "0", "--port"}, "incomplete option '--port'"},
        {{"aux", "--zt2", "--port", "--imperial"}, "--port"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunCli(c.args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(r.elapsedMs, USAGE_ANSWER_BOUND_MS);
    }
}

// Bytes and addresses are decimal or 0x-hexadecimal, as the usage says: a
// leading zero is no octal mark. The ECU holds what was asked for.
TEST(CliEcuWrite, WritesTheByteAsTypedAndSaysWhatTheEcuHolds)
{
    CEcuSimulator sim(EcuSimulatorOptions{.paced = false});
    sim.SetLiveValues(false);
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    struct Case {
        const char* address;
        const char* byte;
        std::uint16_t at;
        std::uint8_t held;
        const char* out;
    };
    for (const Case& c : {Case{"0x168E", "010", 0x168E, 10, "0x168E 0x0A\n"},
                          Case{"5778", "0xFF", 0x1692, 255, "0x1692 0xFF\n"},
                          Case{"0x1693", "0", 0x1693, 0, "0x1693 0x00\n"}}) {
        SCOPED_TRACE(c.byte);
        const ProcessResult r = RunCli({"ecu", "--port", sim.SlavePath(), "write", c.address, c.byte});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(sim.Peek(c.at), c.held);
    }
}

// A memory reset whose bytes both fail says so once, and fails.
TEST(CliEcuReset, AFailedResetSaysSoOnce)
{
    CEcuSimulator sim(EcuSimulatorOptions{.paced = false});
    sim.SetLiveValues(false);
    sim.SetFaults({.resetFails = true});
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    const ProcessResult r = RunCli({"ecu", "--port", sim.SlavePath(), "reset-memory"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "Could not reset the memory.\n");
}

// A silent ECU is given up on after the session's time-out, which the
// message states in seconds.
TEST(CliConnectFailure, SilentEcuIsNamedWithTheTimeOut)
{
    CSilentDevice ecu;
    ASSERT_FALSE(ecu.Path().empty());
    const ProcessResult r = RunCli({"ecu", "--port", ecu.Path(), "read", "0"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("no answer from the ECU on " + ecu.Path() + " within 6.5 s\n"), std::string::npos) << r.err;
}

// Each reason a port cannot be opened reaches the user in words that say
// what to do, rather than one "missing or in use" for all.
TEST(CliConnectFailure, MissingPortAndNotASerialDevice)
{
    struct Case {
        const char* port;
        const char* message;
    };
    for (const Case& c : {Case{"/dev/ttyUSB-vorneth-none", "is missing"}, Case{"/dev/null", "is not a serial device"}}) {
        const ProcessResult r = RunCli({"ecu", "--port", c.port, "errors"});
        SCOPED_TRACE(c.port);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(CliConnectFailure, BusyPortNamesTheProgramThatHoldsIt)
{
    CSilentDevice ecu;
    ASSERT_FALSE(ecu.Path().empty());
    // This test's process holds the port as another program would.
    const int fd = ::open(ecu.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const ProcessResult r = RunCli({"ecu", "--port", ecu.Path(), "errors"});
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("is in use by"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos) << r.err;
}

// A device of group dialout, mode 0660, as udev makes a USB serial adapter,
// opened by a user outside the group.
TEST(CliConnectFailure, PermissionDeniedNamesTheGroupAndTheFix)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the device to group dialout and to run the tool as nobody";
    const group* pDialout = ::getgrnam("dialout");
    const passwd* pNobody = ::getpwnam("nobody");
    if (!pDialout || !pNobody)
        GTEST_SKIP() << "this machine has no group dialout or no user nobody";
    const gid_t dialout = pDialout->gr_gid;
    const uid_t nobodyUid = pNobody->pw_uid;
    const gid_t nobodyGid = pNobody->pw_gid;
    CSilentDevice ecu;
    ASSERT_FALSE(ecu.Path().empty());
    ASSERT_EQ(::chown(ecu.Path().c_str(), 0, dialout), 0);
    ASSERT_EQ(::chmod(ecu.Path().c_str(), 0660), 0);

    const ProcessResult r = RunProcess({VORNETH_CLI_PATH, "ecu", "--port", ecu.Path(), "errors"}, RUN_BOUND_MS, [&] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGid) == 0 && ::setuid(nobodyUid) == 0;
    });
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("denied"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("group dialout"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sudo usermod -aG dialout nobody"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("log out and in"), std::string::npos) << r.err;
}

}  // namespace

// poll keeps watching through an unplugged cable: the simulated ECU's
// terminal sits behind a link that stands for the adapter's stable name.
TEST(CliEcuPoll, RidesThroughAnUnplugAndSaysSo)
{
    constexpr int CYCLES = 30;
    CDeviceLink link;
    auto sim = std::make_unique<CEcuSimulator>();  // real line timing: the poll lasts seconds
    sim->SetLiveValues(false);
    sim->Poke(EcuAddr::ENGINE_SPEED, 0x40);
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    ASSERT_TRUE(link.PointAt(sim->SlavePath()));

    ProcessResult r;
    std::thread cli([&] {
        // Two values: one alone would be streamed with a single command.
        r = RunCli({"ecu", "--port", link.Path(), "poll", "Engine Speed", "Coolant Temperature", "--cycles",
                    std::to_string(CYCLES)});
    });
    // A few values read, then the cable goes and comes back elsewhere.
    const bool bPolling = sim->WaitForCommands(8, std::chrono::seconds(10));
    sim->Stop();
    sim = std::make_unique<CEcuSimulator>();
    sim->SetLiveValues(false);
    sim->Poke(EcuAddr::ENGINE_SPEED, 0x50);
    const bool bBack = sim->Start() && link.PointAt(sim->SlavePath());
    cli.join();
    ASSERT_TRUE(bPolling);
    ASSERT_TRUE(bBack);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string gone = "vorneth-cli ecu: the adapter on " + link.Path() + " was unplugged; waiting for it to come back\n";
    const std::string back = "vorneth-cli ecu: the adapter on " + link.Path() + " is back\n";
    EXPECT_EQ(r.err, gone + back);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(r.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(CYCLES)) << r.out;
    // 25 RPM a count: the first ECU's value, then the second's.
    EXPECT_EQ(lines.front().rfind("Engine Speed=1600 RPM\t", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("Engine Speed=2000 RPM\t", 0), 0u) << lines.back();
}

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// What a program running on another thread has written so far, for the test
// to wait on.
class COutputWatch {
public:
    void Update(const ProcessResult& soFar)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_out = soFar.out;
            m_err = soFar.err;
        }
        m_changed.notify_all();
    }
    // Waits (bounded) until done(out, err) holds.
    template <typename Done>
    bool WaitFor(Done done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(RUN_BOUND_MS), [&] { return done(m_out, m_err); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_out, m_err;
};

// A simulated wideband on a new terminal behind the link; none when it fails.
using PlugInSim = std::function<std::unique_ptr<CStreamingSimulator>(CDeviceLink& link, bool bAgain)>;

template <typename Sim>
std::unique_ptr<CStreamingSimulator> Started(std::unique_ptr<Sim> sim, CDeviceLink& link)
{
    if (!sim->Start() || !link.PointAt(sim->SlavePath()))
        sim.reset();
    return sim;
}

// vorneth-cli aux run against a simulated wideband behind a link that stands
// for the adapter's stable name: values read, the cable out long enough for
// them to go stale and for a reopening to fail, then in again elsewhere.
ProcessResult RunAuxThroughAnUnplug(const char* input, CDeviceLink& link, const PlugInSim& plugIn)
{
    std::unique_ptr<CStreamingSimulator> sim = plugIn(link, false);
    ProcessResult r;
    if (!sim)
        return r;
    // First the values, then "--" for each channel, then the new values.
    COutputWatch watch;
    std::thread cli([&] {
        r = RunProcess({VORNETH_CLI_PATH, "aux", input, "--port", link.Path(), "--updates", "3"}, RUN_BOUND_MS, {},
                       [&](const ProcessResult& soFar) { watch.Update(soFar); });
    });
    const bool bReading = watch.WaitFor([](const std::string& out, const std::string&) { return !Lines(out).empty(); });
    link.Remove();
    sim->Stop();
    // Out until the values went stale and the reopening failed, as said.
    const bool bOut = watch.WaitFor([](const std::string& out, const std::string& err) {
        return Lines(out).size() >= 2 && err.find("was unplugged") != std::string::npos;
    });
    sim = plugIn(link, true);
    cli.join();
    if (!bReading || !bOut || !sim)
        r.bStarted = false;
    return r;
}

}  // namespace

// poll --port COMn looks the number up again at each reopening: the ECU's
// simulator stops, a bystander opens the next terminal (often the name just
// freed, which the number still names, as a killed simulator leaves it), and
// the simulator comes back on another terminal that the number is pointed
// at. Polling goes on there, the user is told what it waits for, and the
// bystander receives no byte.
TEST(CliEcuPoll, FollowsItsComNumberAndLeavesABystanderAlone)
{
    constexpr int CYCLES = 30;
    constexpr int COM_PORT = 250;
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    auto startSim = [](std::uint8_t engineSpeed) {
        auto sim = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false});
        sim->SetLiveValues(false);
        sim->Poke(EcuAddr::ENGINE_SPEED, engineSpeed);
        return sim->Start() ? std::move(sim) : nullptr;
    };
    auto sim = startSim(0x40);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(SetPortAlias(COM_PORT, sim->SlavePath()));

    ProcessResult r;
    std::thread cli([&] {
        // Two values, so that every sample is asked for with a command of
        // its own (a value alone is streamed after one command).
        r = RunProcess({VORNETH_CLI_PATH, "ecu", "--port", "COM250", "poll", "Engine Speed", "Coolant Temperature",
                        "--cycles", std::to_string(CYCLES)},
                       RUN_BOUND_MS, [&] {
                           return ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1) == 0;
                       });
    });
    const bool bPolling = sim->WaitForCommands(8, std::chrono::seconds(10));
    sim->Stop();
    CPseudoTerminal bystander;
    const bool bBystander = bystander.Open();
    // Two tries to reopen go by.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    sim = startSim(0x50);
    const bool bBack = sim && SetPortAlias(COM_PORT, sim->SlavePath());
    cli.join();
    ASSERT_TRUE(bPolling);
    ASSERT_TRUE(bBystander) << bystander.Error();
    ASSERT_TRUE(bBack);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("vorneth-cli ecu: Waiting for COM250\n"), std::string::npos) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(CYCLES)) << r.out;
    EXPECT_EQ(lines.front().rfind("Engine Speed=1600 RPM\t", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("Engine Speed=2000 RPM\t", 0), 0u) << lines.back();
    std::uint8_t byte = 0;
    EXPECT_EQ(read(bystander.Master(), &byte, 1), -1) << "a byte was written to the bystander's terminal";
}

TEST(CliAux, APortThatCannotBeOpenedSaysWhy)
{
    struct Case {
        const char* input;
        const char* port;
        const char* message;
    } cases[] = {
        {"--zt2", "/dev/ttyUSB-vorneth-none", "cannot open /dev/ttyUSB-vorneth-none: The device /dev/ttyUSB-vorneth-none is missing."},
        {"--zt2", "/dev/null", "cannot open /dev/null: /dev/null is not a serial device."},
        {"--mts", "/dev/ttyUSB-vorneth-none", "cannot open /dev/ttyUSB-vorneth-none: The device /dev/ttyUSB-vorneth-none is missing."},
        {"--mts", "/dev/null", "cannot open /dev/null: /dev/null is not a serial device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.port);
        const ProcessResult r = RunCli({"aux", c.input, "--port", c.port});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("vorneth-cli aux: ") + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliAux, RidesThroughAnUnplugAndShowsNoStaleValue)
{
    struct Case {
        const char* input;
        PlugInSim plugIn;
        const char* first;  // how the lines start
        const char* stale;
        const char* back;
    } cases[] = {
        {"--zt2",
         [](CDeviceLink& link, bool bAgain) {
             auto sim = std::make_unique<CZt2Simulator>();
             sim->SetData(Zt2DataBytes(Zt2Values{.afr = bAgain ? 12.0 : 14.7}));
             return Started(std::move(sim), link);
         },
         "ZT-2 AFR 14.7 AFR, ZT-2 EGT ", "ZT-2 AFR --, ZT-2 EGT --, ZT-2 RPM --, ZT-2 MAP --, ZT-2 TPS --, ZT-2 USER1 --",
         "ZT-2 AFR 12.0 AFR, ZT-2 EGT "},
        {"--mts",
         [](CDeviceLink& link, bool bAgain) {
             auto sim = std::make_unique<CMtsSimulator>(MtsSimulatorOptions{.warmUpMs = 0});
             sim->SetValues(MtsSimValues{.lambda = bAgain ? 0.9 : 1.0, .auxVolts = {1.0, 2.0, 3.0, 4.0}});
             return Started(std::move(sim), link);
         },
         "LC-1 AFR 14.70 AFR, AUX-4 Aux 1 1.00 V, ", "LC-1 AFR --, AUX-4 Aux 1 --, AUX-4 Aux 2 --, AUX-4 Aux 3 --, AUX-4 Aux 4 --",
         "LC-1 AFR 13.23 AFR, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CDeviceLink link;
        const ProcessResult r = RunAuxThroughAnUnplug(c.input, link, c.plugIn);
        ASSERT_TRUE(r.bStarted);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "vorneth-cli aux: the adapter on " + link.Path() + " was unplugged; waiting for it to come back\n" +
                             "vorneth-cli aux: the adapter on " + link.Path() + " is back\n");
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], c.stale);
        EXPECT_EQ(lines[2].rfind(c.back, 0), 0u) << lines[2];
    }
}

// ecu knows the vehicles of the user's definitions files: a two-byte value
// read at its own address, high byte first.
TEST(CliEcuPoll, AVehicleOfTheUsersDefinitionsFile)
{
    QTemporaryDir dataHome;
    const std::string file = WriteDefinitionsFile(dataHome.path().toStdString() + "/vorneth/definitions",
                                                  "legacy-rs.txt", USER_VEHICLE_TEXT);
    std::shared_ptr<const EcuVehicleProfile> profile;
    std::string error;
    ASSERT_TRUE(LoadEcuVehicleProfile(file, "Legacy RS Turbo", profile, error)) << error;
    CEcuSimulator sim({.paced = false});
    sim.SetVehicle(profile);
    sim.SetLiveValues(false);
    sim.Poke(0x2010, 100);
    sim.Poke(0x2020, 0x27);  // 10000: 100.0 kPa
    sim.Poke(0x2021, 0x10);
    ASSERT_TRUE(sim.Start()) << sim.LastError();

    const ProcessResult r = RunProcess(
        {VORNETH_CLI_PATH, "ecu", "--port", sim.SlavePath(), "--vehicle", "Legacy RS Turbo", "poll", "Engine Speed",
         "Boost Pressure", "--cycles", "1"},
        RUN_BOUND_MS, [&] { return ::setenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit().constData(), 1) == 0; });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Engine Speed=2500 RPM\tBoost Pressure=100.0 kPa\t", 0), 0u) << r.out;
}
