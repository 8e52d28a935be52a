// vorneth-cli aux: the channels of a ZT-2 wideband controller or of an MTS
// chain, one line each time a shown value changes, for watching a sensor or
// its cable.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "auxinputs/MtsSerialDriver.h"
#include "auxinputs/ProtocolMTS.h"
#include "auxinputs/ProtocolZT2.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/TextEncoding.h"
#include "live/ValueSnapshot.h"
#include "platform/TickCount.h"
#include "serial/PortNames.h"
#include "tools/cli/Commands.h"

namespace {

const char* const AUX_USAGE =
    "usage: vorneth-cli aux --zt2 [--port COMn|DEVICE] [--imperial] [--updates N]\n"
    "       vorneth-cli aux --mts [--port COMn|DEVICE] [--imperial] [--updates N]\n"
    "\n"
    "Listens to a ZT-2 wideband controller (9600 baud, 8N1), or to an MTS chain\n"
    "(19200 baud, 8N1: its lambda controllers and auxiliary inputs), and prints\n"
    "the channels with their units, one line each time a shown value changes,\n"
    "until Ctrl+C or N lines. A lambda sensor that is not measuring shows what it\n"
    "does instead (\"Heating\", \"Err 3\"); a channel without a reading in the\n"
    "last half second shows \"--\". The port is COM1 unless --port names another.\n"
    "When no data arrives for 2 s it says so on stderr and keeps listening; an\n"
    "unplugged adapter is said and waited for, and read again once it is back.\n"
    "Exit status: 0 when stopped, 1 when the port cannot be opened (or, for --mts,\n"
    "no chain sends on it), 2 for a usage error.\n";

// Silence this long is worth telling the user about: the controller sends
// about 70 packets a second.
constexpr auto NO_DATA_WARNING = std::chrono::seconds(2);
// How often the values are looked at; a tenth of a second is smooth to read.
constexpr int LOOK_INTERVAL_MS = 100;
constexpr int DEFAULT_COM_PORT = 1;
// In place of a value that is no longer fresh: never an old number as if live.
const char* const NO_VALUE_MARK = "--";

std::atomic<bool> g_bInterrupted{false};

extern "C" void OnAuxInterrupt(int)
{
    g_bInterrupted = true;
}

int UsageError(const std::string& message)
{
    return ReportUsageError("aux", message, AUX_USAGE);
}

bool ParseCount(const std::string& text, long min, long max, long& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

struct AuxOptions {
    bool bZt2 = false;
    bool bMts = false;
    std::string port = "COM" + std::to_string(DEFAULT_COM_PORT);
    bool bImperial = false;
    long updates = -1;  // unlimited
};

// Every channel's shown value and unit: "ZT-2 AFR 14.7 AFR, ZT-2 EGT 300 °C,
// ..."; "ZT-2 AFR --" for a channel whose last reading is stale.
std::string ChannelLine(CAuxProtocol& input, bool bImperial)
{
    std::string line;
    // All channels of one moment, under one wait; one that could not be read
    // shows no value, as a stale one does.
    const std::vector<ValueSnapshot> snapshots = TakeChannelSnapshots(input, bImperial, GetTickCount());
    for (int i = 0; i < static_cast<int>(snapshots.size()); ++i) {
        const ParameterDef& channel = input.GetChannel(i);
        const ValueSnapshot& snapshot = snapshots[static_cast<std::size_t>(i)];
        if (!line.empty())
            line += ", ";
        line += ToUtf8(channel.name) + " ";
        if (!snapshot.stateWord.empty()) {
            line += ToUtf8(snapshot.stateWord);
            continue;
        }
        if (!snapshot.value) {
            line += NO_VALUE_MARK;
            continue;
        }
        line += FormatDecimal(static_cast<float>(*snapshot.value), channel.decimals);
        if (!snapshot.unit.empty())
            line += " " + ToUtf8(snapshot.unit);
    }
    return line;
}

// Notifications only wake the loop; the link state is read from the input.
struct CQuietWindow final : IMessageReceiver {
    void OnMessage(std::uint32_t, WPARAM, LPARAM) override {}
};

int Listen(CAuxProtocol& input, const AuxOptions& options)
{
    using Clock = std::chrono::steady_clock;
    // No values until the first packet: not worth a line.
    std::string lastLine = ChannelLine(input, options.bImperial);
    long printed = 0;
    auto quietSince = Clock::now();
    bool bWarned = false;
    CUnplugNotice unplugNotice("aux", options.port);
    while (!g_bInterrupted && (options.updates < 0 || printed < options.updates)) {
        if (WaitForMessages(LOOK_INTERVAL_MS))
            DispatchMessages();
        // The values before the adapter's state: a fresh value came after the
        // adapter was back, so "is back" is said before the value shows.
        // Values that go stale are a change too: the line then says they are gone.
        const std::string line = ChannelLine(input, options.bImperial);
        unplugNotice.Update(input.IsUnplugged());
        // An unplugged adapter has been told about; silence is no news then.
        if (input.IsConnected() || unplugNotice.IsUnplugged()) {
            quietSince = Clock::now();
            bWarned = false;
        } else if (!bWarned && Clock::now() - quietSince >= NO_DATA_WARNING) {
            std::fprintf(stderr, "vorneth-cli aux: no data from %s for 2 s; is the %s on and connected?\n",
                         options.port.c_str(), options.bMts ? "chain" : "controller");
            bWarned = true;
        }
        if (line != lastLine) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            lastLine = line;
            ++printed;
        }
    }
    return EXIT_OK;
}

// Listens until stopped; the input is connected and disconnected here.
int ListenUntilStopped(CAuxProtocol& input, const AuxOptions& options)
{
    std::signal(SIGINT, OnAuxInterrupt);
    std::signal(SIGTERM, OnAuxInterrupt);
    const int result = Listen(input, options);
    input.Disconnect();
    return result;
}

// The chain is read by the built-in driver, on a device path when one is given.
int RunMts(const AuxOptions& options, HWND hWnd, int nComPort)
{
    MtsDriverFactory previous;
    if (nComPort == 0) {
        previous = SetMtsDriverFactory([path = options.port] {
            auto driver = std::make_unique<CMtsSerialDriver>();
            driver->SetPortPath(path);
            return driver;
        });
    }
    CProtocolMTS mts(hWnd, nComPort);  // learns the chain's channels, within a second
    SetMtsDriverFactory(std::move(previous));
    if (!mts.Connect())
        return ReportFailure("aux", "cannot open " + options.port + ": " + mts.GetConnectFailure());
    return ListenUntilStopped(mts, options);
}

}  // namespace

int RunAuxCommand(const CliArgs& args)
{
    AuxOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value is never the next option.
        const bool bHasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(AUX_USAGE, stdout);
            return EXIT_OK;
        } else if (arg == "--zt2") {
            options.bZt2 = true;
        } else if (arg == "--mts") {
            options.bMts = true;
        } else if (arg == "--imperial") {
            options.bImperial = true;
        } else if (arg == "--port" && bHasValue) {
            options.port = args[++i];
        } else if (arg == "--updates" && bHasValue) {
            if (!ParseCount(args[++i], 1, 1'000'000'000, options.updates))
                return UsageError("--updates needs a positive number");
        } else {
            return UsageError("unknown or incomplete option '" + arg + "'");
        }
    }
    if (options.bZt2 == options.bMts)
        return UsageError("name one input: --zt2 or --mts");

    DefinitionDatabase database;
    database.LoadFromResource(IDR_DEFINITIONS);  // units for the channels; without them values show bare
    CQuietWindow window;
    CWindowRegistration registration(&window);

    const int nComPort = PortNumberOfName(options.port);
    if (options.bMts)
        return RunMts(options, registration.Handle(), nComPort);
    CProtocolZT2 zt2(registration.Handle(), nComPort, ZT2_RPM_DIVISOR, &database);
    if (nComPort == 0)
        zt2.SetPortPath(options.port);
    if (!zt2.Connect()) {
        return ReportFailure("aux", "cannot open " + options.port + ": " + zt2.GetConnectFailure());
    }
    return ListenUntilStopped(zt2, options);
}
