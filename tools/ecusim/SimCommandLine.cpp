/*
 * Turns the simulator's arguments into a SimCommandLine, starting from its defaults, and holds the
 * usage text that lists the same options. Parsing stops at the first argument it cannot use and
 * returns a message meant for the user.
 */
#include "tools/ecusim/SimCommandLine.h"

#include <charconv>

const char* const SIM_USAGE =
    "usage: vorneth-ecusim [--com N] [--unpaced] [--frozen] [--definitions FILE] [--vehicle NAME]\n"
    "                      [FAULT...]\n"
    "\n"
    "Answers as the ECU of the first vehicle (\"Legacy SS\") on a pseudo-terminal,\n"
    "registered as COM N (default: the first free number from 200), until stopped\n"
    "with Ctrl+C. Prints the COM number and the device, e.g. \"COM200 /dev/pts/5\".\n"
    "\n"
    "  --com N          register the device as COM N (1 to 255)\n"
    "  --definitions FILE\n"
    "                   answer as a vehicle of this definitions file (checked as the\n"
    "                   program reads it): its addresses, trouble codes and maps\n"
    "  --vehicle NAME   the vehicle to answer as: of FILE (needed when it has several),\n"
    "                   or of the embedded definitions without --definitions\n"
    "  --unpaced        send frames as fast as the host takes them, not at 1953 baud\n"
    "  --frozen         live values stay where they are\n"
    "faults:\n"
    "  --silent         answer nothing\n"
    "  --noise          send random bytes instead of frames\n"
    "  --wrong-address  send frames for an address nobody asked for\n"
    "  --short-frames   send two bytes of every frame, then pause\n"
    "  --alter-writes   store something other than what a write asks for\n"
    "  --reset-fails    answer a memory reset with a failure\n";

namespace {

// What an altered write stores: the asked value with its lowest bit flipped,
// close enough to look plausible, different enough to be seen.
constexpr unsigned char ALTERED_WRITE_XOR = 0x01;

bool ParsePort(const std::string& text, int& port)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, port);
    // from_chars must consume the whole text, so "20x" and "" fail, as does any leading sign or
    // space it does not accept. "-5" and "0" parse but fail the range check of 1 to
    // SIM_LAST_COM_PORT.
    return ec == std::errc() && ptr == end && port >= 1 && port <= SIM_LAST_COM_PORT;
}

}  // namespace

bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out,
                         std::string& error)
{
    // Every field starts from its default on each call. On a false return, out may hold whatever
    // was parsed before the bad argument.
    out = SimCommandLine{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help only sets a flag and parsing goes on, so an unknown option after --help still makes
        // the call fail.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--com") {
            // A missing value and a bad value give the same message.
            if (i + 1 >= args.size() || !ParsePort(args[i + 1], out.comPort)) {
                error = "--com needs a number from 1 to " + std::to_string(SIM_LAST_COM_PORT);
                return false;
            }
            // Skips the value just used. If --com is given twice, the last one wins.
            ++i;
        } else if (arg == "--definitions" || arg == "--vehicle") {
            // A value that starts like an option is a forgotten value.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
                // An empty value, or one beginning with "--" such as "--vehicle --noise", counts
                // as missing rather than being taken as a name.
                error = arg + (arg == "--vehicle" ? " needs the name of a vehicle" : " needs a definitions file");
                return false;
            }
            (arg == "--vehicle" ? out.vehicle : out.definitionsFile) = args[++i];
        } else if (arg == "--unpaced") {
            out.paced = false;
        } else if (arg == "--frozen") {
            out.liveValues = false;
        } else if (arg == "--silent") {
            out.faults.silence = true;
        } else if (arg == "--noise") {
            out.faults.noise = true;
        } else if (arg == "--wrong-address") {
            out.faults.wrongAddress = true;
        } else if (arg == "--short-frames") {
            out.faults.shortFrames = true;
        } else if (arg == "--alter-writes") {
            // Unlike the other faults, this one is a value, not a flag: it sets alterWritesXor to
            // ALTERED_WRITE_XOR.
            out.faults.alterWritesXor = ALTERED_WRITE_XOR;
        } else if (arg == "--reset-fails") {
            out.faults.resetFails = true;
        } else {
            // Any word that is not an option fails here, including a bare file name written
            // without --definitions.
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // An empty argument list succeeds with every default.
    return true;
}
