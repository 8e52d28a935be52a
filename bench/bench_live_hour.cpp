// Report: an hour of polling four parameters, recorded and charted, fed
// faster than real time. The replies reach the live data list as a protocol
// worker's do, as posted WM_PROTOCOL_READ_PARAMETER notifications, and the
// list's walk, its log file and the chart take them as they would on the
// line; only the protocol answers at once instead of over 1953 baud. The
// chart's clock advances by one line interval per value shown, so its rings,
// window and redraws see the hour a user would. Prints the resident memory at
// points of the simulated hour and whether every polling cycle reached the
// log file. A report of figures, not a test.
//
//   bench_live_hour [simulated minutes]
//   bench_live_hour --smoke   (one simulated minute)
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ProgramProcess.h"
#include "bench/ReportLogView.h"
#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "definitions/Definitions.h"
#include "platform/MessagePump.h"
#include "protocols/Protocol.h"
#include "views/LiveChart.h"
#include "views/LogView.h"

namespace {

using namespace bench;

// Answers every read at once with a value that moves, through the message
// path of the real workers; keeps nothing per request, so that its own
// memory does not blur the figures.
class CInstantProtocol : public COBDProtocol {
public:
    explicit CInstantProtocol(const ModuleDef* pModule) : COBDProtocol(NULL_HWND, nullptr, pModule) {}
    bool Connect() override
    {
        m_bConnected = true;
        return true;
    }
    bool Disconnect() override
    {
        m_bConnected = false;
        return true;
    }
    bool ReadParameter(const ParameterDef* p, HWND hWnd) override
    {
        m_raw = static_cast<std::uint8_t>(m_raw + 7);
        return p && m_bConnected && PostMessage(hWnd, WM_PROTOCOL_READ_PARAMETER, m_raw, reinterpret_cast<LPARAM>(p));
    }
    bool ReadErrors(HWND) override { return false; }
    bool ReadAddress(int, int, HWND) override { return false; }
    bool WriteParameter(const ParameterDef*, int, HWND) override { return false; }
    bool WriteAddress(int, int, int, HWND) override { return false; }
    bool ClearErrors(HWND) override { return false; }
    bool ResetMemory(HWND) override { return false; }
    void ClearRequests() override {}

private:
    std::uint8_t m_raw = 0;
};

// Values a second the live data list gets from the paced line with these
// four parameters (bench_logview reports it): each value is a read command
// of 22.5 ms on the wire and the frames that follow it.
constexpr double LINE_VALUES_PER_SECOND = 19.7;
constexpr int DEFAULT_MINUTES = 60;
// The chart redraws at most ten times a second: every second value.
constexpr long long VALUES_PER_REDRAW = 2;
// Memory is read every this many simulated minutes.
constexpr int REPORT_EVERY_MINUTES = 5;
// No value for this long means the feed broke: the report ends rather than waits.
constexpr int STALL_LIMIT_MS = 5000;
constexpr int EVENT_SLICE_MS = 50;
// A header block ends three lines (two empty ones and the names); each row
// then begins a line.
constexpr long HEADER_LINE_BREAKS = 3;

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long CountLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long lines = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        lines += std::count(chunk.begin(), chunk.end(), '\n');
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_live_hour", argc, argv);
    const int minutes = report.Length(argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_MINUTES, 1);
    bench::PreferOffscreenPlatform();
    QApplication app(argc, argv);
    CMessagePump pump;
    bench::ReportVehicle loaded;
    if (!bench::LoadReportVehicle(report, loaded))
        return 1;
    VehicleDef& vehicle = *loaded.pVehicle;
    ModuleDef& module = *loaded.pModule;

    CReportLogView view;
    // Counted before the chart hears of the value, so that the chart reads
    // the value's own simulated time. The chart redraws as its timer would
    // in real time: with the first value after each redraw interval.
    long long nValues = 0;
    CLiveChart chart;
    long long nRedrawDue = 0;
    QObject::connect(&view, &CLogView::ValueShown, [&] {
        if (++nValues >= nRedrawDue) {
            chart.Redraw();
            nRedrawDue = nValues + VALUES_PER_REDRAW;
        }
    });
    const double startSeconds = 8 * 3600.0;
    chart.SetClock([&nValues, startSeconds] { return startSeconds + double(nValues) / LINE_VALUES_PER_SECOND; });
    chart.Follow(&view);
    chart.resize(800, 500);
    chart.show();

    CInstantProtocol protocol(&module);
    view.SetLinks({.pProtocol = &protocol});
    TickReportParameters(module);
    view.SetGroup(&module.groups.front());

    QTemporaryDir dir;
    view.strLogPath = dir.filePath("hour.csv");
    view.StartRecording();
    protocol.Connect();
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);

    std::printf("%d simulated minutes of four parameters at %.1f values/s, recorded and charted (%d s window)\n",
                minutes, LINE_VALUES_PER_SECOND, chart.WindowSeconds());
    std::printf("  %8s %10s %12s %10s %8s\n", "minute", "values", "log rows", "RSS kB", "wall s");
    const auto start = Clock::now();
    const long long valuesPerReport = static_cast<long long>(REPORT_EVERY_MINUTES * 60 * LINE_VALUES_PER_SECOND);
    const long long total = static_cast<long long>(minutes * 60 * LINE_VALUES_PER_SECOND);
    std::vector<long> rss;
    bool bStalled = false;
    // Every REPORT_EVERY_MINUTES, and at the end.
    std::vector<long long> checkpoints;
    for (long long at = 0; at < total; at += valuesPerReport)
        checkpoints.push_back(at);
    checkpoints.push_back(total);
    for (const long long next : checkpoints) {
        if (bStalled)
            break;
        auto lastProgress = Clock::now();
        long long seen = nValues;
        while (nValues < next && !bStalled) {
            RunEventsFor(EVENT_SLICE_MS);
            if (nValues != seen) {
                seen = nValues;
                lastProgress = Clock::now();
            }
            bStalled = MsSince(lastProgress) > STALL_LIMIT_MS;
        }
        rss.push_back(ReadRssKb(getpid()));
        std::printf("  %8.1f %10lld %12d %10ld %8.1f\n", double(nValues) / LINE_VALUES_PER_SECOND / 60.0, nValues,
                    view.GetCycleCount(), rss.back(), MsSince(start) / 1000.0);
        std::fflush(stdout);
    }
    if (bStalled)
        std::printf("  the link stalled: no value for %d ms\n", STALL_LIMIT_MS);

    view.StopRecording();
    protocol.Disconnect();
    view.SetLinks({});

    // The header block and one line per polling cycle.
    const long lines = CountLines(view.GetLogPath());
    // The first reading after the chart's kept span has passed.
    const auto keptMinutes = static_cast<int>(CLiveSampleSource::KEEP_SECONDS / 60);
    const std::size_t firstFull = keptMinutes / REPORT_EVERY_MINUTES + 1;
    std::printf("  cycles counted %d, log lines %ld (header included)\n", view.GetCycleCount(), lines);
    if (firstFull < rss.size()) {
        const auto [low, high] = std::minmax_element(rss.begin() + long(firstFull), rss.end());
        std::printf("  RSS from minute %d (the %d min the chart keeps have passed) to the end: %ld .. %ld kB (growth %ld kB)\n",
                    int(firstFull) * REPORT_EVERY_MINUTES, keptMinutes, *low, *high, rss.back() - rss[firstFull]);
    } else {
        std::printf("  RSS at the end %ld kB; the chart keeps %d min, more than was run\n", rss.back(), keptMinutes);
    }
    report.ExpectDone("the simulated minutes, without a stall", !bStalled);
    report.ExpectCounted("values shown", static_cast<double>(nValues));
    report.ExpectCounted("polling cycles", view.GetCycleCount());
    report.ExpectCounted("log lines past the header block", static_cast<double>(lines - HEADER_LINE_BREAKS));
    return report.ExitStatus();
}
