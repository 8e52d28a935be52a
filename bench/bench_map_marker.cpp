// Report: what the engine's cell on the memory map costs the window. The
// live data list polls Engine Speed and Engine Load at the paced line's rate
// (the replies posted to it as the protocol worker posts them, their values
// following a drive cycle across the knock count map), with the map shown
// beside it; runs with the map following the list alternate with runs
// without, so that the machine's load falls on both alike. The process's
// CPU time is counted over each run; the medians and their difference, as a
// share of one core, are printed. The map asks the line for nothing, which
// the report checks as well. A report of figures, not a test.
//
//   bench_map_marker [runs per case] [seconds per run]
//   bench_map_marker --smoke   (one run of a second per case)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <sys/resource.h>

#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "bench/SimulatorProcess.h"
#include "definitions/Definitions.h"
#include "platform/MessagePump.h"
#include "protocols/Protocol.h"
#include "views/LogView.h"
#include "views/MemMapView.h"

namespace {

constexpr int DEFAULT_RUNS = 3;
constexpr int DEFAULT_SECONDS = 20;
// Values a second the paced line brings with two parameters polled: a read
// command of 22.5 ms on the wire and the frames that answer it.
constexpr double LINE_VALUES_PER_SECOND = 22.0;
// One drive cycle: idle, pull away, cruise, slow down; as the simulator's.
constexpr double DRIVE_CYCLE_S = 30.0;

// Records the list's requests; the bench answers them on the line's clock.
class CPacedProtocol : public COBDProtocol {
public:
    explicit CPacedProtocol(const ModuleDef* pModule) : COBDProtocol(NULL_HWND, nullptr, pModule)
    {
        m_bConnected = true;
    }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool ReadParameter(const ParameterDef* p, HWND hWnd) override
    {
        m_pPending = p;
        m_hWnd = hWnd;
        return p != nullptr;
    }
    bool ReadErrors(HWND) override { return false; }
    bool ReadAddress(int, int, HWND) override
    {
        ++m_nAddressReads;
        return false;
    }
    bool WriteParameter(const ParameterDef*, int, HWND) override { return false; }
    bool WriteAddress(int, int, int, HWND) override { return false; }
    bool ClearErrors(HWND) override { return false; }
    bool ResetMemory(HWND) override { return false; }
    void ClearRequests() override {}

    // Answers the request on its way with the engine's state at seconds.
    void Answer(double seconds)
    {
        if (!m_pPending)
            return;
        const double phase = std::fmod(seconds, DRIVE_CYCLE_S) / DRIVE_CYCLE_S;
        const double drive = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase);
        const bool bSpeed = m_pPending->name == u"Engine Speed";
        const double raw = bSpeed ? (800 + 4000 * drive) / 25 : (15 + 84 * drive) / 0.390625;
        const ParameterDef* p = m_pPending;
        m_pPending = nullptr;
        PostMessage(m_hWnd, WM_PROTOCOL_READ_PARAMETER, static_cast<WPARAM>(std::lround(raw)), reinterpret_cast<LPARAM>(p));
    }
    int AddressReads() const { return m_nAddressReads; }

private:
    const ParameterDef* m_pPending = nullptr;
    HWND m_hWnd{};
    int m_nAddressReads = 0;
};

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CReportRun report("bench_map_marker", argc, argv);
    bench::PreferOffscreenPlatform();
    QApplication app(argc, argv);
    CMessagePump pump;
    const int runs = report.Length(argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS, 1);
    const int seconds = report.Length(argc > 2 ? std::max(1, std::atoi(argv[2])) : DEFAULT_SECONDS, 1);

    bench::ReportVehicle loaded;
    if (!bench::LoadReportVehicle(report, loaded))
        return 1;
    ModuleDef& module = *loaded.pModule;
    ParameterGroup& group = module.groups.front();
    const MemoryMapDef& knockCounts = module.memoryMaps.at(2);
    CPacedProtocol protocol(&module);

    CLogView list;
    list.SetLinks({.pProtocol = &protocol});
    list.SetGroup(&group);
    list.resize(500, 700);
    list.show();
    CMemMapView map;
    map.SetLinks({.pProtocol = &protocol});
    map.SetMap(&knockCounts);
    map.resize(1000, 420);
    map.show();
    for (int row = 0; row < list.rowCount(); ++row) {
        const ParameterDef* p = list.GetRowParameter(row);
        if (p == knockCounts.rowAxis || p == knockCounts.columnAxis)
            list.item(row, CLogView::COLUMN_PARAMETER)->setCheckState(Qt::Checked);
    }

    QElapsedTimer clock;
    clock.start();
    QTimer line;
    line.setTimerType(Qt::PreciseTimer);
    line.setInterval(static_cast<int>(std::lround(1000.0 / LINE_VALUES_PER_SECOND)));
    QObject::connect(&line, &QTimer::timeout, [&] { protocol.Answer(clock.elapsed() / 1000.0); });
    line.start();

    auto run = [&](bool bFollow) {
        map.FollowList(bFollow ? &list : nullptr);
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const double cpuBefore = ProcessCpuSeconds();
        const qint64 wallBefore = clock.elapsed();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = (clock.elapsed() - wallBefore) / 1000.0;
        return 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
    };

    std::printf("Engine's cell on the memory map: %d runs of %d s per case, %.1f values/s from the line\n", runs,
                seconds, LINE_VALUES_PER_SECOND);
    std::vector<double> without, with;
    std::size_t trailCells = 0;
    for (int i = 0; i < runs; ++i) {
        without.push_back(run(false));
        with.push_back(run(true));
        trailCells = map.EngineCell().TrailCells().size();
        std::printf("  run %d: without %.2f %%, following %.2f %% of a core\n", i + 1, without.back(), with.back());
        std::fflush(stdout);
    }
    const double base = bench::Percentile(without, 0.5);
    const double follow = bench::Percentile(with, 0.5);
    std::printf("median without the marker: %.2f %% of a core\n", base);
    std::printf("median with the marker:    %.2f %% of a core\n", follow);
    std::printf("the marker's share:        %.2f %% of a core\n", follow - base);
    std::printf("reads of map memory: %d; cells the marker has on its trail at the end: %zu\n",
                protocol.AddressReads(), trailCells);
    report.ExpectCounted("the list's polling cycles", list.GetCycleCount());
    report.ExpectCounted("cells on the marker's trail", static_cast<double>(trailCells));
    report.ExpectDone("the map without reads of its memory", protocol.AddressReads() == 0);
    return report.ExitStatus();
}
