// vorneth-cli log: what a log file holds, in plain text.
#include <cstdio>
#include <string>
#include <variant>

#include "logfile/LogReader.h"
#include "logfile/LogStatistics.h"
#include "logfile/LogText.h"
#include "tools/cli/Commands.h"

namespace {

const char* const LOG_USAGE =
    "usage: vorneth-cli log info FILE\n"
    "       vorneth-cli log table FILE ...\n"
    "\n"
    "  info FILE   print what a log holds: its format, segments, rows, first\n"
    "              and last time, duration, and per channel its unit, minimum,\n"
    "              maximum and mean, one channel a line. FILE is one of the\n"
    "              program's own logs or a CSV file with one header row and a\n"
    "              time column (seconds, milliseconds or h:mm:ss.sss)\n"
    "  table FILE --map NAME|--rows CHANNEL=B1,... --columns CHANNEL=B1,... --value CHANNEL\n"
    "              bin the log on a memory map's axes or on breakpoints and print\n"
    "              a channel's mean, minimum, maximum or count per cell as CSV;\n"
    "              'vorneth-cli log table --help' explains it\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read as a log,\n"
    "2 for a usage error.\n";

// Digits shown beyond a channel's own for its mean.
constexpr int MEAN_EXTRA_DECIMALS = 2;

int UsageError(const std::string& message)
{
    return ReportUsageError("log", message, LOG_USAGE);
}

std::string TimeText(const LogData& log, double seconds)
{
    if (log.timeForm != LogTimeForm::TimeOfDay)
        return FormatFixed(seconds, 3) + " s";
    constexpr double SECONDS_PER_DAY = 86'400.0;
    const int day = static_cast<int>(seconds / SECONDS_PER_DAY);
    std::string text = FormatTimeOfDay(seconds);
    if (day > 0)
        text += " (+" + std::to_string(day) + (day == 1 ? " day)" : " days)");
    return text;
}

std::string FormatText(const LogData& log)
{
    if (log.format == LogFormat::Recorded)
        return "Vorneth log, Windows-1252";
    std::string text = log.utf8 ? "CSV, UTF-8" : "CSV, Windows-1252";
    switch (log.timeForm) {
    case LogTimeForm::TimeOfDay: return text + ", time of day";
    case LogTimeForm::Seconds: return text + ", time in seconds";
    case LogTimeForm::Milliseconds: return text + ", time in milliseconds";
    }
    return text;
}

void PrintInfo(const std::string& path, const LogData& log)
{
    const double first = log.times.front();
    const double last = log.times.back();
    std::printf("File: %s\n", path.c_str());
    std::printf("Format: %s\n", FormatText(log).c_str());
    std::printf("Segments: %zu\n", log.segments.size());
    for (std::size_t i = 0; i < log.segments.size(); ++i) {
        const LogSegment& segment = log.segments[i];
        const std::size_t end = segment.firstRow + segment.rowCount - 1;
        std::printf("  Segment %zu: header at line %zu, %zu rows, %s to %s, %zu channels\n", i + 1, segment.headerLine,
                    segment.rowCount, TimeText(log, log.times[segment.firstRow]).c_str(),
                    TimeText(log, log.times[end]).c_str(), segment.channels.size());
    }
    std::printf("Rows: %zu\n", log.RowCount());
    std::printf("First: %s\n", TimeText(log, first).c_str());
    std::printf("Last: %s\n", TimeText(log, last).c_str());
    std::printf("Duration: %s s\n", FormatFixed(last - first, 3).c_str());
    std::printf("Channels: %zu\n", log.channels.size());
    for (std::size_t i = 0; i < log.channels.size(); ++i) {
        const LogChannel& channel = log.channels[i];
        const ChannelStatistics stats = CChannelSummary(log.times, channel.values).Between(first, last);
        if (stats.count == 0) {
            std::printf("  %s: no values\n", log.Label(i).c_str());
            continue;
        }
        std::printf("  %s: min %s, max %s, mean %s\n", log.Label(i).c_str(),
                    FormatFixed(stats.minimum, channel.decimals).c_str(),
                    FormatFixed(stats.maximum, channel.decimals).c_str(),
                    FormatFixed(stats.mean, channel.decimals + MEAN_EXTRA_DECIMALS).c_str());
    }
}

int Info(const CliArgs& args)
{
    if (args.size() != 2)
        return UsageError("info needs exactly one FILE");
    const std::string& path = args[1];
    LogReadResult result = ReadLogFile(path);
    if (const auto* pError = std::get_if<LogReadError>(&result)) {
        return ReportFailure("log", path + ": " + pError->Message());
    }
    PrintInfo(path, std::get<LogData>(result));
    std::fflush(stdout);
    if (std::ferror(stdout)) {
        return ReportFailure("log", "cannot write the output");
    }
    return EXIT_OK;
}

}  // namespace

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
