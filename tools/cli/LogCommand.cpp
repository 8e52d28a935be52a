// vorneth-cli log: what a log file holds, in plain text.
#include <cstdio>
#include <string>
#include <optional>
#include <variant>
#include <vector>

#include "logfile/LogDescription.h"
#include "logfile/LogReader.h"
#include "logfile/LogStatistics.h"
#include "tools/cli/ChannelOptions.h"
#include "tools/cli/Commands.h"

namespace {

// Printed for --help, and given to ReportUsageError on every usage error of this command.
const char* const LOG_USAGE =
    "usage: vorneth-cli log info FILE [--channel 'NAME=EXPRESSION']...\n"
    "       vorneth-cli log table FILE ...\n"
    "\n"
    "  info FILE   print what a log holds: its format (separator, decimal\n"
    "              comma, text encoding, the time column chosen), preamble,\n"
    "              segments, rows, first and last time, duration, and per\n"
    "              channel its unit, minimum, maximum and mean, one channel a\n"
    "              line. FILE is one of the program's own logs or the CSV log\n"
    "              of another logger: a preamble, header rows of names and\n"
    "              units, a time column in seconds, milliseconds or as times\n"
    "              of day, separated by commas, semicolons or tabs\n"
    "  --channel 'NAME=EXPRESSION'\n"
    "              add a channel computed from the log's, row by row, to the\n"
    "              report, marked [computed]; repeatable, a later one may use an\n"
    "              earlier one. NAME may carry a unit: 'Boost (kPa)=...'.\n"
    "              Channels are named as in the log, in double quotes when the\n"
    "              name holds blanks or brackets: \"Engine Speed\" / 1000.\n"
    "              + - * / ^, comparisons, && || !, if(c, a, b), abs min max\n"
    "              sqrt log exp, lambda(AFR[, stoich]), afr(LAMBDA[, stoich])\n"
    "              (petrol's 14.7 unless given), prev(CH), d(CH) (per second),\n"
    "              smooth(CH, N) (centred mean of N samples). A row without a\n"
    "              value in a channel used has none\n"
    "  table FILE --map NAME|--rows CHANNEL=B1,... --columns CHANNEL=B1,... --value CHANNEL\n"
    "              bin the log on a memory map's axes or on breakpoints and print\n"
    "              a channel's mean, minimum, maximum or count per cell as CSV;\n"
    "              'vorneth-cli log table --help' explains it\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read as a log,\n"
    "2 for a usage error.\n";

// Reports under the "log" command together with the usage text, and returns the usage-error
// status.
int UsageError(const std::string& message)
{
    return ReportUsageError("log", message, LOG_USAGE);
}

// Prints the file line, then the log's description lines, then one line per channel with
// statistics taken over the log's whole time range.
void PrintInfo(const std::string& path, const LogData& log)
{
    std::printf("File: %s\n", path.c_str());
    for (const std::string& line : DescribeLog(log))
        std::printf("%s\n", line.c_str());
    const double first = log.times.front();
    const double last = log.times.back();
    for (std::size_t i = 0; i < log.channels.size(); ++i) {
        const LogChannel& channel = log.channels[i];
        // Taken between the first and the last time, the statistics cover every row of the log.
        const ChannelStatistics stats = CChannelSummary(log.times, channel.values).Between(first, last);
        const std::string label = log.Label(i) + (channel.IsComputed() ? " [computed]" : "");
        // A channel with no values at all prints "no values" instead of figures.
        if (stats.count == 0) {
            std::printf("  %s: no values\n", label.c_str());
            continue;
        }
        // Minimum and maximum keep the channel's own decimals; the mean gets MEAN_EXTRA_DECIMALS
        // more.
        std::printf("  %s: min %s, max %s, mean %s\n", label.c_str(),
                    FigureText(stats.minimum, channel.decimals).c_str(),
                    FigureText(stats.maximum, channel.decimals).c_str(),
                    FigureText(stats.mean, channel.decimals + MEAN_EXTRA_DECIMALS).c_str());
    }
}

// args[0] is "info"; every later argument is a file unless it is --channel, which takes the next
// argument as its NAME=EXPRESSION.
int Info(const CliArgs& args)
{
    std::vector<std::string> files;
    std::vector<ComputedChannelDef> channels;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--channel") {
            files.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size())
            return UsageError("--channel needs a value");
        // A malformed channel definition is found before any file is read, so it gives the usage
        // status 2.
        if (const std::optional<std::string> error = ParseChannelOption(args[++i], channels))
            return UsageError(*error);
    }
    // No file and several files are both usage errors.
    if (files.size() != 1)
        return UsageError("info needs exactly one FILE");
    const std::string& path = files.front();
    LogReadResult result = ReadLogFile(path);
    if (const auto* pError = std::get_if<LogReadError>(&result)) {
        return ReportFailure("log", path + ": " + pError->Message());
    }
    LogData& log = std::get<LogData>(result);
    // Computed channels are added in the order given, after the read, so a later one can use an
    // earlier one; a failure here is a file failure (status 1), not a usage error.
    if (const std::optional<std::string> error = AddChannelOptions(log, channels))
        return ReportFailure("log", path + ": " + *error);
    PrintInfo(path, log);
    std::fflush(stdout);
    if (std::ferror(stdout)) {
        return ReportFailure("log", "cannot write the output");
    }
    return EXIT_OK;
}

}  // namespace

// "table" is handed on first, so its own --help text is the one shown; otherwise --help or -h
// anywhere prints the usage and succeeds before the subcommand is checked.
int RunLogCommand(const CliArgs& args)
{
    if (!args.empty() && args[0] == "table")
        return RunLogTable(args);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(LOG_USAGE, stdout);
            return EXIT_OK;
        }
    }
    if (args.empty())
        return UsageError("missing subcommand");
    if (args[0] == "info")
        return Info(args);
    return UsageError("unknown subcommand '" + args[0] + "'");
}
