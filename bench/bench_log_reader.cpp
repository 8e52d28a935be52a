// Reading a long log: `vorneth-cli log info` beside GNU datamash computing
// the same minimum, maximum and mean of every column of the same generated
// log (1,000,000 rows, 12 channels, the program's own format), the ratio of
// their times, the resident memory of log info against the log's values as
// doubles, and the viewer's time from asking for the log to its first
// drawing with the whole log. A report, not a test.
//
//   bench_log_reader [ROWS]
//   bench_log_reader --smoke   (a log of ten thousand rows, one run each)
#include <QApplication>
#include <QSignalSpy>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <qcustomplot.h>

#include "bench/GeneratedLog.h"
#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "views/LogViewerWindow.h"
#include "views/StripChart.h"

namespace {

constexpr int CHANNELS = bench::GENERATED_LOG_CHANNELS;
constexpr int RUNS = 5, SMOKE_RUNS = 1;
constexpr long DEFAULT_ROWS = 1'000'000, SMOKE_ROWS = 10'000;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;  // user and system, children included
    long maxRssKb = 0;
    bool ok = false;
};

// Runs a shell command with its output thrown away; wall and CPU time.
Run RunCommand(const std::string& command)
{
    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", (command + " > /dev/null").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallSeconds = SecondsSince(start);
    // The shell's children (the pipeline) are counted in its own usage.
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The fastest of a few runs of each, taken in turns so that both meet the
// same load of the machine; its other load only ever adds.
bool BestInTurns(const std::string& first, const std::string& second, int runs, Run& bestFirst, Run& bestSecond)
{
    for (int i = 0; i < runs; ++i) {
        for (auto [command, best] : {std::pair{&first, &bestFirst}, std::pair{&second, &bestSecond}}) {
            const Run run = RunCommand(*command);
            if (!run.ok) {
                std::fprintf(stderr, "failed: %s\n", command->c_str());
                return false;
            }
            if (!best->ok || run.wallSeconds < best->wallSeconds)
                *best = run;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CReportRun report("bench_log_reader", argc, argv);
    bench::PreferOffscreenPlatform();
    const long rows = report.Length(argc > 1 ? std::atol(argv[1]) : DEFAULT_ROWS, SMOKE_ROWS);
    const std::string path = bench::WriteGeneratedLog("bench-log-reader", rows);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::printf("log: %ld rows, %d channels, %.1f MB, the program's own format\n", rows, CHANNELS, megabytes);

    // datamash reads no CR and no header block: the same rows, with the
    // header block cut off and the CRs dropped on the way in.
    std::string columns;
    for (int c = 2; c <= CHANNELS + 1; ++c)
        columns += " min " + std::to_string(c) + " max " + std::to_string(c) + " mean " + std::to_string(c);
    Run info, datamash;
    if (!BestInTurns(std::string(VORNETH_CLI_PATH) + " log info " + path,
                     "tail -n +5 " + path + " | tr -d '\\r' | datamash -t," + columns, report.Length(RUNS, SMOKE_RUNS),
                     info, datamash)) {
        std::filesystem::remove(path);
        return 1;
    }
    const double valuesMegabytes = static_cast<double>(rows) * CHANNELS * sizeof(double) / (1024.0 * 1024.0);
    std::printf("log info:   %6.2f s wall, %6.2f s CPU, %6.1f MB resident at most\n", info.wallSeconds,
                info.cpuSeconds, static_cast<double>(info.maxRssKb) / 1024.0);
    std::printf("datamash:   %6.2f s wall, %6.2f s CPU (tail and tr included)\n", datamash.wallSeconds,
                datamash.cpuSeconds);
    std::printf("ratio log info / datamash: %.2f wall, %.2f CPU\n", info.wallSeconds / datamash.wallSeconds,
                info.cpuSeconds / datamash.cpuSeconds);
    std::printf("resident memory / values as doubles (%.1f MB): %.2f\n", valuesMegabytes,
                static_cast<double>(info.maxRssKb) / 1024.0 / valuesMegabytes);

    QApplication app(argc, argv);
    CLogViewerWindow window;
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();
    QSignalSpy opened(&window, &CLogViewerWindow::OpenFinished);
    const Clock::time_point start = Clock::now();
    window.BeginOpen(QString::fromStdString(path));
    if (!opened.wait(600'000) || !opened.takeFirst().at(0).toString().isEmpty()) {
        std::fprintf(stderr, "the viewer did not open the log\n");
        std::filesystem::remove(path);
        return 1;
    }
    window.Chart()->Plot()->replot(QCustomPlot::rpImmediateRefresh);
    std::printf("viewer, asked to first drawing with the whole log: %.2f s (%d strips)\n", SecondsSince(start),
                window.Chart()->StripCount());
    report.ExpectCounted("strips in the viewer", window.Chart()->StripCount());
    report.ExpectCounted("log info's resident memory", static_cast<double>(info.maxRssKb));
    std::filesystem::remove(path);
    return report.ExitStatus();
}
