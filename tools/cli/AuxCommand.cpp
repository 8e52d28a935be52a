// vorneth-cli aux: the channels of a ZT-2 wideband controller, one line each
// time a shown value changes, for watching a controller or its cable.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "auxinputs/ProtocolZT2.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/TextEncoding.h"
#include "tools/cli/Commands.h"

namespace {

const char* const AUX_USAGE =
    "usage: vorneth-cli aux --zt2 [--port COMn|DEVICE] [--imperial] [--updates N]\n"
    "\n"
    "Listens to a ZT-2 wideband controller (9600 baud, 8N1) and prints its six\n"
    "channels with their units, one line each time a shown value changes, until\n"
    "Ctrl+C or N lines. The port is COM1 unless --port names another.\n"
    "When no data arrives for 2 s it says so on stderr and keeps listening.\n"
    "Exit status: 0 when stopped, 1 when the port cannot be opened, 2 for a usage error.\n";

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// Silence this long is worth telling the user about: the controller sends
// about 70 packets a second.
constexpr auto NO_DATA_WARNING = std::chrono::seconds(2);
// How often the values are looked at; a tenth of a second is smooth to read.
constexpr int LOOK_INTERVAL_MS = 100;
constexpr int DEFAULT_COM_PORT = 1;

std::atomic<bool> g_bInterrupted{false};

extern "C" void OnAuxInterrupt(int)
{
    g_bInterrupted = true;
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "vorneth-cli aux: %s\n\n%s", message.c_str(), AUX_USAGE);
    return EXIT_USAGE;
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
    std::string port = "COM" + std::to_string(DEFAULT_COM_PORT);
    bool bImperial = false;
    long updates = -1;  // unlimited
};

// Every channel's shown value and unit: "ZT-2 AFR 14.7, ZT-2 EGT 300 °C, ...".
std::string ChannelLine(CAuxProtocol& input, bool bImperial)
{
    std::string line;
    for (int i = 0; i < input.GetChannelCount(); ++i) {
        const ParameterDef& channel = input.GetChannel(i);
        const std::string value = FormatDecimal(input.GetChannelValue(i, bImperial), channel.decimals);
        if (!line.empty())
            line += ", ";
        line += ToUtf8(channel.name) + " " + value;
        if (channel.unit && !channel.unit->Label(bImperial).empty())
            line += " " + ToUtf8(channel.unit->Label(bImperial));
    }
    return line;
}

// Notifications only wake the loop; the link state is read from the input.
struct CQuietWindow final : IMessageReceiver {
    void OnMessage(std::uint32_t, WPARAM, LPARAM) override {}
};

int Listen(CProtocolZT2& zt2, const AuxOptions& options)
{
    using Clock = std::chrono::steady_clock;
    // Raw zeros until the first packet: not worth a line.
    std::string lastLine = ChannelLine(zt2, options.bImperial);
    long printed = 0;
    auto quietSince = Clock::now();
    bool bWarned = false;
    while (!g_bInterrupted && (options.updates < 0 || printed < options.updates)) {
        if (WaitForMessages(LOOK_INTERVAL_MS))
            DispatchMessages();
        if (zt2.IsConnected()) {
            quietSince = Clock::now();
            bWarned = false;
        } else if (!bWarned && Clock::now() - quietSince >= NO_DATA_WARNING) {
            std::fprintf(stderr, "vorneth-cli aux: no data from %s for 2 s; is the controller on and connected?\n",
                         options.port.c_str());
            bWarned = true;
        }
        const std::string line = ChannelLine(zt2, options.bImperial);
        if (line != lastLine && zt2.IsConnected()) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            lastLine = line;
            ++printed;
        }
    }
    return EXIT_OK;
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
    if (!options.bZt2)
        return UsageError("name the input: --zt2 (the only one on this platform)");

    DefinitionDatabase database;
    database.LoadFromResource(IDR_DEFINITIONS);  // units for the channels; without them values show bare
    CQuietWindow window;
    CWindowRegistration registration(&window);

    long number = 0;
    const bool bComNumber = options.port.size() > 3 && options.port.compare(0, 3, "COM") == 0 &&
                            ParseCount(options.port.substr(3), 1, 255, number);
    CProtocolZT2 zt2(registration.Handle(), bComNumber ? static_cast<int>(number) : 0, ZT2_RPM_DIVISOR, &database);
    if (!bComNumber)
        zt2.SetPortPath(options.port);
    if (!zt2.Connect()) {
        std::fprintf(stderr, "vorneth-cli aux: cannot open %s: %s\n", options.port.c_str(),
                     zt2.GetConnectFailure().c_str());
        return EXIT_FAILED;
    }
    std::signal(SIGINT, OnAuxInterrupt);
    std::signal(SIGTERM, OnAuxInterrupt);
    const int result = Listen(zt2, options);
    zt2.Disconnect();
    return result;
}
