// The log viewer on a long drive: a generated log of 1,000,000 rows with 12
// channels in the program's own format (about eleven hours at 25 rows a
// second). Reports the time to read it and to open it in the viewer window,
// the resident memory once open, and the time to redraw the stacked strips
// at full zoom-out and zoomed in. A report, not a test.
//
//   bench_logviewer [ROWS]
//   bench_logviewer --smoke   (a log of ten thousand rows)
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include <unistd.h>

#include <qcustomplot.h>

#include "logfile/LogReader.h"
#include "bench/GeneratedLog.h"
#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "views/LogViewerWindow.h"
#include "views/StripChart.h"

namespace {

constexpr int CHANNELS = bench::GENERATED_LOG_CHANNELS;
constexpr int REDRAWS = 20;
constexpr long DEFAULT_ROWS = 1'000'000, SMOKE_ROWS = 10'000;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double RedrawMilliseconds(CStripChart& chart)
{
    chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);  // warm-up
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < REDRAWS; ++i) {
        const auto [from, to] = chart.TimeRange();
        chart.SetTimeRange(from, to);  // reduce again, as a pan or zoom does
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    return MillisecondsSince(start) / REDRAWS;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CReportRun report("bench_logviewer", argc, argv);
    bench::PreferOffscreenPlatform();
    const long rows = report.Length(argc > 1 ? std::atol(argv[1]) : DEFAULT_ROWS, SMOKE_ROWS);
    const std::string path = bench::WriteGeneratedLog("bench-logviewer", rows);
    std::printf("log: %ld rows, %d channels, %.1f MB\n", rows, CHANNELS,
                static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0));

    Clock::time_point start = Clock::now();
    {
        const LogReadResult read = ReadLogFile(path);
        if (!std::holds_alternative<LogData>(read)) {
            std::fprintf(stderr, "cannot read the log: %s\n", std::get<LogReadError>(read).Message().c_str());
            return 1;
        }
    }
    std::printf("read (parse only):          %8.1f ms\n", MillisecondsSince(start));

    QApplication app(argc, argv);
    const double baseMegabytes = ResidentMegabytes();
    CLogViewerWindow window;
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();
    start = Clock::now();
    if (const auto error = window.OpenFile(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot open the log: %s\n", qPrintable(*error));
        return 1;
    }
    window.Chart()->Plot()->replot(QCustomPlot::rpImmediateRefresh);
    std::printf("open in the viewer (first drawing included): %8.1f ms\n", MillisecondsSince(start));
    std::printf("resident memory, log open:  %8.1f MB (%.1f MB before opening)\n", ResidentMegabytes(),
                baseMegabytes);

    CStripChart& chart = *window.Chart();
    report.ExpectCounted("strips in the viewer", chart.StripCount());
    // Each span's redraw, and the points it drew of channel 1.
    auto redraw = [&](const char* title) {
        const double ms = RedrawMilliseconds(chart);
        const int points = chart.DrawnPoints(0);
        std::printf("redraw, %-19s %8.2f ms (%d points drawn of channel 1)\n", title, ms, points);
        report.ExpectCounted(std::string("points drawn, ") + title, points);
    };
    redraw("full zoom-out:");
    const auto [from, to] = chart.TimeRange();
    chart.SetTimeRange(from + (to - from) / 2, from + (to - from) / 2 + 60.0);
    redraw("one minute:");
    chart.SetTimeRange(from + (to - from) / 2, from + (to - from) / 2 + 5.0);
    redraw("five seconds:");
    std::filesystem::remove(path);
    return report.ExitStatus();
}
