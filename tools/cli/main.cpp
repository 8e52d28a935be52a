// vorneth-cli: the program's command-line companion.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli/Commands.h"

namespace {

// Printed for --help or -h as the first argument, and on an unknown command or when none is given.
const char* const USAGE =
    "usage: vorneth-cli COMMAND ...\n"
    "\n"
    "  defs dump [--vehicle NAME] [FILE]\n"
    "                       print a definitions database (the program's own, or a blob file)\n"
    "  defs list            list every vehicle and where its definition comes from\n"
    "  defs check FILE...   check definitions files as the program reads them\n"
    "  defs export FILE     write the embedded definitions blob to FILE\n"
    "  ecu [--port COMn|DEVICE] [--vehicle NAME] [--imperial] read ADDR [COUNT] | write ADDR BYTE |\n"
    "      errors | clear-errors | reset-memory | poll NAME... | map NAME\n"
    "                       talk to an ECU over the SSM1 link\n"
    "  aux --zt2|--mts [--port COMn|DEVICE] [--imperial] [--updates N]\n"
    "                       print the channels of a ZT-2 wideband controller or an MTS chain\n"
    "  log info FILE [--channel 'NAME=EXPRESSION']...\n"
    "                       print what a log file holds: segments, channels, rows, times, figures\n"
    "  log table FILE... --map NAME|--rows CHANNEL=B1,... --columns CHANNEL=B1,... --value CHANNEL\n"
    "      [--stat mean|min|max|count] [--where \"CHANNEL>NUMBER\"|EXPRESSION] [--channel ...]\n"
    "                       bin a log on a memory map's axes or on breakpoints, as CSV\n"
    "  ports                list the serial ports: adapter, driver, access, holder\n"
    "\n"
    "Run 'vorneth-cli COMMAND --help' for the details of one command.\n";

}  // namespace

int main(int argc, char** argv)
{
    // No command at all is a usage error, so the text goes to stderr with EXIT_USAGE; an asked-for
    // help goes to stdout with EXIT_OK. Only argv[1] is tested, so "--help defs" prints this
    // general usage.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(USAGE, argc < 2 ? stderr : stdout);
        return argc < 2 ? EXIT_USAGE : EXIT_OK;
    }
    // The arguments after the command name; each command parses its own, including its --help.
    CliArgs rest(argv + 2, argv + argc);
    // Command names match exactly and case-sensitively; the first match returns, so nothing after
    // it runs.
    if (std::strcmp(argv[1], "defs") == 0)
        return RunDefsCommand(rest);
    if (std::strcmp(argv[1], "ecu") == 0)
        return RunEcuCommand(rest);
    if (std::strcmp(argv[1], "aux") == 0)
        return RunAuxCommand(rest);
    if (std::strcmp(argv[1], "log") == 0)
        return RunLogCommand(rest);
    if (std::strcmp(argv[1], "ports") == 0)
        return RunPortsCommand(rest);
    // No command name is passed since none was recognised, and the general usage goes with the
    // error: "vorneth-cli foo" reports unknown command 'foo'.
    return ReportUsageError(nullptr, "unknown command '" + std::string(argv[1]) + "'", USAGE);
}
