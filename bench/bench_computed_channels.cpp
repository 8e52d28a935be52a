// Computed channels and the map table over several logs: the time to compute
// a few channels a tuner would write over a long log (1,000,000 rows, the
// program's own format, read once beforehand), and the time of `vorneth-cli
// log table` over five such logs with an expression filter, from start to
// exit. A report, not a test.
//
//   bench_computed_channels [ROWS]
//   bench_computed_channels --smoke   (ten thousand rows, one run each)
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "bench/GeneratedLog.h"
#include "bench/ReportRun.h"
#include "logfile/ComputedChannel.h"
#include "logfile/LogReader.h"

namespace {

constexpr int RUNS = 3, SMOKE_RUNS = 1;
constexpr long DEFAULT_ROWS = 1'000'000, SMOKE_ROWS = 10'000;
constexpr int TABLE_LOGS = 5;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a tuner asks of a drive, written over the generated log's channels.
const char* const EXPRESSIONS[] = {
    "\"Channel 1\" / 1000",
    "lambda(\"Channel 2\" / 100)",
    "\"Channel 3\" >= 3000 && abs(d(\"Channel 4\")) < 50000",
    "smooth(\"Channel 5\", 9) - prev(\"Channel 5\")",
};

// The fastest of the runs of one expression; the rows it gave a value.
double TimeExpression(const LogData& log, const char* expression, int runs, std::size_t& valued)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        LogData copy;
        copy.times = log.times;
        copy.segments = log.segments;
        copy.channels = log.channels;
        const Clock::time_point start = Clock::now();
        const std::optional<ExpressionError> error = AddComputedChannel(copy, {"Computed", "", std::nullopt, expression});
        best = std::min(best, SecondsSince(start));
        if (error) {
            std::fprintf(stderr, "%s: %s\n", expression, error->Text().c_str());
            return 0.0;
        }
        valued = 0;
        for (double value : copy.channels.back().values)
            valued += std::isnan(value) ? 0 : 1;
    }
    return best;
}

// Runs the command, keeping its output; wall time, or a negative one when it failed.
double TimeCommand(const std::string& command, std::string& output)
{
    const Clock::time_point start = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    char buffer[4096];
    std::size_t got = 0;
    output.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    const double seconds = SecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// Cells of the CSV table that hold a figure.
int FilledCells(const std::string& csv)
{
    int cells = 0;
    bool bHeader = true, bLabel = true;
    char previous = ',';
    for (char c : csv) {
        if (c == '\n') {
            bHeader = false;
            bLabel = true;
            previous = ',';
            continue;
        }
        if (c == ',') {
            bLabel = false;
        } else if (previous == ',' && !bHeader && !bLabel) {
            ++cells;
        }
        previous = c;
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CReportRun report("bench_computed_channels", argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : report.Length(DEFAULT_ROWS, SMOKE_ROWS);
    const int runs = report.Length(RUNS, SMOKE_RUNS);
    const std::string path = bench::WriteGeneratedLog("bench-computed", rows);

    LogReadResult result = ReadLogFile(path);
    report.ExpectDone("reading the generated log", std::holds_alternative<LogData>(result));
    if (std::holds_alternative<LogData>(result)) {
        const LogData& log = std::get<LogData>(result);
        std::printf("Computed channels over %zu rows (best of %d):\n", log.RowCount(), runs);
        for (const char* expression : EXPRESSIONS) {
            std::size_t valued = 0;
            const double seconds = TimeExpression(log, expression, runs, valued);
            std::printf("  %-55s %7.3f s  (%zu rows with a value, %.0f ns a row)\n", expression, seconds, valued,
                        log.RowCount() > 0 ? seconds * 1e9 / static_cast<double>(log.RowCount()) : 0.0);
            report.ExpectCounted(std::string("rows with a value of ") + expression, static_cast<double>(valued));
        }
    }

    // The same file five times: five logs of the same length, read five times.
    std::string command = std::string(VORNETH_CLI_PATH) + " log table";
    for (int i = 0; i < TABLE_LOGS; ++i)
        command += " " + path;
    command += " --rows 'Channel 1=0,500,1000,1500,2000' --columns 'Channel 2=0,1000,2000,3000,4000'"
               " --value 'lambda(\"Channel 6\" / 500)' --where '\"Channel 3\" >= 3000 && abs(d(\"Channel 4\")) < 50000'";
    double best = 1e9;
    std::string output;
    for (int run = 0; run < runs; ++run) {
        const double seconds = TimeCommand(command, output);
        if (seconds < 0.0) {
            best = -1.0;
            break;
        }
        best = std::min(best, seconds);
    }
    report.ExpectDone("log table over five logs", best >= 0.0);
    const int cells = FilledCells(output);
    std::printf("log table over %d logs of %ld rows, an expression value and filter (best of %d): %.3f s, "
                "%d cells filled\n",
                TABLE_LOGS, rows, runs, best, cells);
    report.ExpectCounted("table cells filled", cells);
    std::filesystem::remove(path);
    return report.ExitStatus();
}
