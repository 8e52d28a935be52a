// Reading a long log: `vorneth-cli log info` beside GNU datamash computing
// the same minimum, maximum and mean of every column of the same generated
// log (1,000,000 rows, 12 channels, the program's own format), the ratio of
// their times, the resident memory of log info against the log's values as
// doubles, and the viewer's time from asking for the log to its first
// drawing with the whole log. A report, not a test.
//
//   bench_log_reader [ROWS]
#include <QApplication>
#include <QSignalSpy>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "views/LogViewerWindow.h"
#include "views/StripChart.h"

namespace {

constexpr int CHANNELS = 12;
constexpr int ROW_INTERVAL_MS = 40;
constexpr int RUNS = 3;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteLog(const std::string& path, long rows)
{
    std::string text = "\r\n\r\nTime";
    for (int c = 0; c < CHANNELS; ++c)
        text += ",\"Channel " + std::to_string(c + 1) + "\"";
    text += "\r\nhh:mm:ss.sss";
    for (int c = 0; c < CHANNELS; ++c)
        text += ",\"u" + std::to_string(c + 1) + "\"";
    std::ofstream out(path, std::ios::binary);
    out << text;
    char line[256];
    long ms = 8 * 3600 * 1000L;
    for (long row = 0; row < rows; ++row, ms += ROW_INTERVAL_MS) {
        const long day = ms % 86'400'000L;
        int length = std::snprintf(line, sizeof line, "\r\n%2ld:%02ld:%02ld.%03ld", day / 3'600'000, day / 60'000 % 60,
                                   day / 1000 % 60, day % 1000);
        for (int c = 0; c < CHANNELS; ++c) {
            const double v = 1000.0 * (c + 1) * (1.0 + std::sin(row * 0.001 * (c + 1))) + (row * 7919 + c) % 97;
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), ",%.*f", c % 3, v);
        }
        out.write(line, length);
    }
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

// The fastest of a few runs: the machine's other load only ever adds.
Run Best(const std::string& command)
{
    Run best;
    for (int i = 0; i < RUNS; ++i) {
        const Run run = RunCommand(command);
        if (!run.ok)
            return run;
        if (!best.ok || run.wallSeconds < best.wallSeconds)
            best = run;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const long rows = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench-log-reader-" + std::to_string(::getpid()) + ".csv")).string();
    WriteLog(path, rows);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::printf("log: %ld rows, %d channels, %.1f MB, the program's own format\n", rows, CHANNELS, megabytes);

    const Run info = Best(std::string(VORNETH_CLI_PATH) + " log info " + path);
    // datamash reads no CR and no header block: the same rows, with the
    // header block cut off and the CRs dropped on the way in.
    std::string columns;
    for (int c = 2; c <= CHANNELS + 1; ++c)
        columns += " min " + std::to_string(c) + " max " + std::to_string(c) + " mean " + std::to_string(c);
    const Run datamash = Best("tail -n +5 " + path + " | tr -d '\\r' | datamash -t," + columns);
    if (!info.ok || !datamash.ok) {
        std::fprintf(stderr, "%s failed\n", info.ok ? "datamash" : "vorneth-cli log info");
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
    std::filesystem::remove(path);
    return 0;
}
