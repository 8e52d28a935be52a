// vorneth-cli ecu: read, write, trouble codes, memory reset and live polling
// over the SSM1 link, with plain output for scripts.
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/TextEncoding.h"
#include "protocols/Protocol.h"
#include "serial/PortNames.h"
#include "tools/cli/CliDefinitions.h"
#include "tools/cli/Commands.h"
#include "tools/cli/EcuAlarms.h"
#include "tools/cli/EcuMap.h"
#include "tools/cli/EcuPoll.h"
#include "tools/cli/EcuSession.h"
#include "tools/cli/EcuStoredPort.h"

namespace {

// Printed on stdout for --help and on stderr after every usage error of ecu.
const char* const ECU_USAGE =
    "usage: vorneth-cli ecu [--port COMn|DEVICE] [--vehicle NAME] [--imperial] ACTION\n"
    "\n"
    "  read ADDR [COUNT]   print COUNT bytes (default 1) from ADDR: \"0xADDR 0xBYTE\" a line\n"
    "  write ADDR BYTE     write BYTE to ADDR and print the byte the ECU then holds\n"
    "  errors              print the names of the trouble codes that are set\n"
    "  clear-errors        clear the trouble codes\n"
    "  reset-memory        reset the ECU's learned memory\n"
    "  map NAME            read a memory map (e.g. \"Memory - Knock Counts\") and print\n"
    "                      it as CSV: its name, the time of the read, the titles,\n"
    "                      the labels and the values\n"
    "  poll NAME...        print the named parameters, a row per sample of the\n"
    "                      fastest, with the samples per second; --fast NAME and\n"
    "                      --slow NAME (each repeatable) name parameters read more\n"
    "                      often (several frames in a row) or once in a few\n"
    "                      seconds; --cycles N stops after N rows, --seconds N\n"
    "                      after N seconds. At the end, after --seconds or Ctrl+C,\n"
    "                      a line per parameter: \"NAME: N samples in T s\n"
    "                      (R per second)\", T and R to one decimal. A parameter\n"
    "                      alone is streamed: every frame is a sample.\n"
    "                      An unplugged adapter is waited for: poll says so on\n"
    "                      stderr and goes on when it is back.\n"
    "                      --alarm 'NAME>NUMBER' (or <, repeatable; NUMBER in the\n"
    "                      unit shown) adds a limit to those of the definitions;\n"
    "                      a line \"alarm: NAME VALUE UNIT above LIMIT\" (or below)\n"
    "                      says when one is reached, \"alarm cleared: NAME VALUE\n"
    "                      UNIT\" when the value has been back past it for 1 s.\n"
    "\n"
    "Without --port, the COM port stored by the program's Log Setup is used.\n"
    "Addresses and bytes are decimal or 0x-hexadecimal. The vehicle is the first\n"
    "of the embedded definitions unless --vehicle names another.\n"
    "Exit status: 0 on success, 1 when the port cannot be opened, the ECU does not\n"
    "answer in time or refuses the action, 2 for a usage error.\n";

// Set by the SIGINT handler; the session's stop flag and RunEcuPoll both read it.
std::atomic<bool> g_bInterrupted{false};

extern "C" void OnInterrupt(int)
{
    g_bInterrupted = true;
}

int UsageError(const std::string& message)
{
    return ReportUsageError("ecu", message, ECU_USAGE);
}

int Failure(const std::string& message)
{
    return ReportFailure("ecu", message);
}

// Decimal, or hexadecimal after 0x, and nothing else: no sign, no spaces,
// and a leading 0 is no octal mark (010 is ten, as the usage says).
bool ParseNumber(const std::string& text, long min, long max, int& out)
{
    std::string_view digits(text);
    int base = 10;
    // The prefix needs at least one digit after it, so "0x" alone stays base 10 and fails at the
    // 'x'. "0x1F" gives 31 and "010" gives 10.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    const char* const end = digits.data() + digits.size();
    const std::from_chars_result result = std::from_chars(digits.data(), end, value, base);
    // An unsigned parse rejects a '-' sign. Every caller passes a non-negative min, so the
    // unsigned range check is exact.
    if (digits.empty() || result.ec != std::errc() || result.ptr != end || value < static_cast<unsigned long>(min) ||
        value > static_cast<unsigned long>(max))
        return false;
    // The value fits in an int because every caller's max is at most 1,000,000,000.
    out = static_cast<int>(value);
    return true;
}

struct EcuOptions {
    std::string port;
    std::string vehicle;
    bool bImperial = false;
    EcuPollOptions poll;
    std::vector<std::string> alarms;  // poll: --alarm NAME>NUMBER, NAME<NUMBER
    // The action word followed by its own arguments, in the order given.
    std::vector<std::string> action;
};

// The device path of "COMn" or a path given as it is.
std::string ResolvePort(const std::string& port)
{
    // A name that is not COMn gives 0 and is used as a device path as it stands.
    const int number = PortNumberOfName(port);
    return number != 0 ? PortPath(number) : port;
}

// An address as the user gives them in the commands: 0x and four hex digits.
std::string HexAddress(int address)
{
    char text[16];
    // For example, 31 prints as "0x001F".
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
    return text;
}

// The numbers of read and write, checked before any port is opened: a
// mistyped command is a usage error at once, not a wait for a silent ECU.
struct ActionNumbers {
    int address = 0;
    int count = 1;
    int value = 0;
};

bool ParseActionArguments(const std::vector<std::string>& args, ActionNumbers& numbers, std::string& error)
{
    const std::string& action = args[0];
    if (action == "read") {
        // The address is parsed before the count, because the count's upper bound uses it. At
        // address 0xFFF0, COUNT may be 1 to 16, so the last byte read is at most 0xFFFF.
        if (args.size() < 2 || args.size() > 3 || !ParseNumber(args[1], 0, 0xFFFF, numbers.address) ||
            (args.size() == 3 && !ParseNumber(args[2], 1, 0x10000 - numbers.address, numbers.count))) {
            error = "read needs ADDR (0..0xFFFF) and an optional COUNT that stays within memory";
            return false;
        }
    } else if (action == "write") {
        if (args.size() != 3 || !ParseNumber(args[1], 0, 0xFFFF, numbers.address) ||
            !ParseNumber(args[2], 0, 0xFF, numbers.value)) {
            error = "write needs ADDR (0..0xFFFF) and BYTE (0..255)";
            // A byte out of range is never cut to fit: say which one it was.
            if (args.size() == 3 && ParseNumber(args[1], 0, 0xFFFF, numbers.address))
                error += ", not '" + args[2] + "'";
            return false;
        }
    } else if (action != "poll" && action != "map" && args.size() > 1) {
        error = action + " takes no arguments";
        return false;
    }
    return true;
}

int RunRead(CEcuSession& session, const ActionNumbers& numbers)
{
    const int address = numbers.address;
    const int count = numbers.count;
    // One request covers all COUNT bytes. Each byte then arrives as its own notification, with the
    // address in lParam and the byte in wParam.
    session.Protocol().ReadAddress(address, count, session.Handle());
    for (int i = 0; i < count; ++i) {
        Notification n;
        // Lines already printed stay; the first missing answer ends the read with EXIT_FAILED.
        if (!session.Next(n))
            return Failure("no answer for address " + HexAddress(address + i));
        std::printf("0x%04X 0x%02X\n", static_cast<unsigned>(n.lParam), static_cast<unsigned>(n.wParam));
    }
    return EXIT_OK;
}

int RunWrite(CEcuSession& session, const ActionNumbers& numbers)
{
    const int value = numbers.value;
    session.Protocol().WriteAddress(numbers.address, value, 1, session.Handle());
    Notification n;
    if (!session.Next(n))
        return Failure("no answer to the write");
    std::printf("0x%04X 0x%02X\n", static_cast<unsigned>(n.lParam), static_cast<unsigned>(n.wParam));
    // The byte the ECU reports back is compared with the byte written, and any difference is a
    // failure.
    return n.wParam == static_cast<WPARAM>(value) ? EXIT_OK : Failure("the ECU kept another value");
}

int RunErrors(CEcuSession& session, const ModuleDef& module)
{
    int expected = 0;
    for (const TroubleCodeDef& code : module.troubleCodes)
        expected += (code.current != nullptr) + (code.history != nullptr) + (code.extra != nullptr);
    session.Protocol().ReadErrors(session.Handle());
    for (int i = 0; i < expected; ++i) {
        Notification n;
        if (!session.Next(n))
            return Failure("the ECU stopped answering while the trouble codes were read");
        // lParam carries the parameter being answered; a code is printed when its value, decoded
        // in metric, is above zero.
        const auto* p = reinterpret_cast<const ParameterDef*>(n.lParam);
        if (p && p->RawToValue(static_cast<std::uint32_t>(n.wParam), false) > 0.0f)
            std::printf("%s\n", ToUtf8(p->name).c_str());
    }
    return EXIT_OK;
}

int RunClearErrors(CEcuSession& session)
{
    session.Protocol().ClearErrors(session.Handle());
    Notification n;
    if (!session.Next(n))
        return Failure("no answer while the trouble codes were cleared");
    // lParam carries the ECU's answer as UTF-16 text.
    std::printf("%s\n", ToUtf8(reinterpret_cast<const char16_t*>(n.lParam)).c_str());
    return EXIT_OK;
}

int RunResetMemory(CEcuSession& session)
{
    session.Protocol().ResetMemory(session.Handle());
    // A failed first byte says so at once; the last byte may still succeed.
    // Both bytes failing say the same thing once.
    bool bAny = false, bDone = false;
    std::string last;
    Notification n;
    while (!bDone && session.Next(n)) {
        bAny = true;
        std::string text = ToUtf8(reinterpret_cast<const char16_t*>(n.lParam));
        if (text != last)
            std::printf("%s\n", text.c_str());
        last = std::move(text);
        bDone = n.wParam == 1 || !session.Protocol().HasPendingRequests();
    }
    if (!bAny)
        return Failure("no answer to the memory reset");
    // The status comes from the last notification taken: wParam 1 means the reset succeeded.
    return n.wParam == 1 ? EXIT_OK : EXIT_FAILED;
}

bool ParseOptions(const CliArgs& args, EcuOptions& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option's value is never the next option: "--port --imperial"
        // lacks a port rather than naming one.
        const bool bHasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        // Once the action word has been seen, each further plain word joins it; under poll each
        // also becomes a parameter read at the normal rate. The action word itself arrives through
        // the last branch and so is never a name.
        if (!options.action.empty() && a.rfind("--", 0) != 0) {
            options.action.push_back(a);
            if (options.action.front() == "poll")
                options.poll.names.emplace_back(a, PollRate::Normal);
        } else if (a == "--port" && bHasValue) {
            options.port = args[++i];
        } else if (a == "--vehicle" && bHasValue) {
            options.vehicle = args[++i];
        } else if (a == "--alarm" && bHasValue) {
            options.alarms.push_back(args[++i]);
        } else if (a == "--imperial") {
            options.bImperial = true;
        } else if (a == "--cycles" && bHasValue) {
            int n = 0;
            if (!ParseNumber(args[++i], 1, 1'000'000'000, n)) {
                error = "--cycles needs a positive number";
                return false;
            }
            options.poll.rows = n;
        } else if ((a == "--fast" || a == "--slow") && bHasValue) {
            // --fast and --slow may come before the action word; their names are kept in the order
            // given.
            options.poll.names.emplace_back(args[++i], a == "--fast" ? PollRate::Fast : PollRate::Slow);
        } else if (a == "--seconds" && bHasValue) {
            int n = 0;
            if (!ParseNumber(args[++i], 1, 1'000'000'000, n)) {
                error = "--seconds needs a positive number";
                return false;
            }
            options.poll.seconds = n;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown or incomplete option '" + a + "'";
            return false;
        } else {
            options.action.push_back(a);
        }
    }
    return true;
}

}  // namespace

int RunEcuCommand(const CliArgs& args)
{
    // --help or -h anywhere prints the usage before any option is checked.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(ECU_USAGE, stdout);
            return EXIT_OK;
        }
    EcuOptions options;
    std::string error;
    if (!ParseOptions(args, options, error))
        return UsageError(error);
    if (options.action.empty())
        return UsageError("no action given");
    const std::string& action = options.action[0];
    // The action is checked before its arguments, so an unknown action never reaches
    // ParseActionArguments.
    if (action != "read" && action != "write" && action != "errors" && action != "clear-errors" &&
        action != "reset-memory" && action != "poll" && action != "map")
        return UsageError("unknown action '" + action + "'");
    ActionNumbers numbers;
    if (!ParseActionArguments(options.action, numbers, error))
        return UsageError(error);

    DefinitionDatabase database;
    // The user's own vehicles too, as the program knows them.
    if (!LoadCliDefinitions("ecu", database) || database.vehicles.empty())
        return Failure("the embedded definitions cannot be read");
    // The first vehicle is the default. With --vehicle the loop does not stop at a match, so among
    // vehicles sharing a name the last one is used.
    VehicleDef* pVehicle = &database.vehicles.front();
    if (!options.vehicle.empty()) {
        pVehicle = nullptr;
        for (VehicleDef& v : database.vehicles)
            if (ToUtf8(v.name) == options.vehicle)
                pVehicle = &v;
        if (!pVehicle)
            return UsageError("unknown vehicle '" + options.vehicle + "'");
    }
    if (pVehicle->modules.empty())
        return Failure("the vehicle has no control module");
    // Every action talks to the vehicle's first module only.
    ModuleDef& module = pVehicle->modules.front();

    std::vector<PollEntry> entries;
    // The unit system is set before FindPollEntries reads the poll options.
    options.poll.bImperial = options.bImperial;
    if (action == "poll" && !FindPollEntries(module, options.poll, entries, error))
        return UsageError(error);
    // For other actions no entries are found, so params stays empty and SetUp is never called.
    if (action != "poll" && !options.alarms.empty())
        return UsageError("--alarm belongs to poll");
    CPollAlarms alarms;
    std::vector<const ParameterDef*> params;
    for (const PollEntry& e : entries)
        params.push_back(e.pParameter);
    if (action == "poll" && !alarms.SetUp(*pVehicle, params, options.alarms, options.bImperial, error))
        return UsageError(error);
    // All names, the vehicle and alarms are checked before any port is looked up, so a mistyped
    // command never waits on a port.
    const MemoryMapDef* pMap = action == "map" ? FindEcuMap(module, options.action, error) : nullptr;
    if (action == "map" && !pMap)
        return UsageError(error);

    std::string path;
    // A COM number is looked up again at every reopening: whatever it names
    // then is the port, never a device it named before.
    int nComPort = PortNumberOfName(options.port);
    if (options.port.empty()) {
        const StoredComPort stored = ReadStoredComPort();
        if (!stored.bFound)
            return UsageError("no --port given and no COM port stored by the Log Setup: give --port COMn or a device path");
        if (stored.nPort == 0)
            return Failure("the stored COM port '" + stored.text + "' is not a port number; give --port");
        path = PortPath(stored.nPort);
        if (path.empty())
            return Failure("the stored COM port COM" + std::to_string(stored.nPort) + " names no serial port");
        std::fprintf(stderr, "vorneth-cli ecu: using the stored COM port COM%d (%s)\n", stored.nPort, path.c_str());
        nComPort = stored.nPort;
    } else {
        path = ResolvePort(options.port);
        if (path.empty())
            return Failure(options.port + " names no serial port");
    }
    // Installed before the session opens, so Ctrl+C while connecting also sets the flag.
    std::signal(SIGINT, OnInterrupt);
    // A COM number is given to the session as a number, so every reopening resolves it again; a
    // device path is used as it stands.
    CEcuSession session = nComPort != 0 ? CEcuSession(nComPort, pVehicle, &module) : CEcuSession(path, pVehicle, &module);
    session.SetStopFlag(&g_bInterrupted);
    // Polling is watching: it rides through an unplugged cable. The other
    // actions are one exchange each and keep their time-out.
    CUnplugNotice unplugNotice("ecu", path);
    if (action == "poll") {
        session.SetUnplugNotice(&unplugNotice);
        // Rows need no exact arrival time: fewer wake-ups for the same samples.
        session.Protocol().SetSampleBatch(ECU_POLL_SAMPLE_BATCH);
    }
    if (!session.Open())
        return Failure("cannot connect: " + session.Protocol().GetConnectFailure());
    // The time-out is shown in seconds to one decimal.
    if (!session.WaitConnected())
        return Failure("no answer from the ECU on " + path + " within " +
                       FormatDecimal(CEcuSession::CONNECT_TIMEOUT_MS / 1000.0f, 1) + " s");

    if (action == "read")
        return RunRead(session, numbers);
    if (action == "write")
        return RunWrite(session, numbers);
    if (action == "errors")
        return RunErrors(session, module);
    if (action == "clear-errors")
        return RunClearErrors(session);
    if (action == "reset-memory")
        return RunResetMemory(session);
    if (action == "map")
        return RunEcuMap(session, *pMap, options.bImperial);
    // Every other action returned above, so only poll reaches this call.
    return RunEcuPoll(session, entries, options.poll, alarms, g_bInterrupted);
}
