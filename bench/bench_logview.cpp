// Report: the live data list polling four parameters and recording them,
// against the simulated ECU at the real 1953 baud. Prints the cycle rate the
// view reaches beside the rate of vorneth-cli polling the same parameters,
// the host's reaction from the end of a frame to the next command while the
// view polls, and the CPU the program spends meanwhile. A report of figures,
// not a test.
//
//   bench_logview [--smoke]
//
// The simulator runs in a child process, so that the CPU figure is the
// program's own: the GUI thread and the protocol worker. The reaction times
// are taken on the simulator's side (frame ends and the commands' first bytes).
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ReportLogView.h"
#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "bench/SimulatorProcess.h"
#include "definitions/Definitions.h"
#include "platform/MessagePump.h"
#include "protocols/ProtocolSSM1.h"
#include "views/LogView.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

// Cycles run before measuring, so that the link start-up is not counted.
constexpr int WARM_UP_CYCLES = 10, SMOKE_WARM_UP_CYCLES = 2;
constexpr int MEASURE_MS = 20000, SMOKE_MEASURE_MS = 2000;
// vorneth-cli's cycles, of which the first few are its start-up.
struct CliRun {
    int cycles;
    int firstCounted;
};
constexpr CliRun CLI_RUN{250, 25}, SMOKE_CLI_RUN{12, 2};
constexpr int LINK_UP_LIMIT_MS = 10000;

// Cycles per second of vorneth-cli's poll between two of its lines; it
// prints the samples per second since its start after every cycle.
double CliCycleRate(const std::string& strPort, CliRun run)
{
    std::string command = std::string(VORNETH_CLI_PATH) + " ecu --port " + strPort + " --cycles " +
                          std::to_string(run.cycles) + " poll";
    for (const char* name : REPORT_PARAMETER_NAMES)
        command += std::string(" \"") + name + "\"";
    FILE* pOut = popen(command.c_str(), "r");
    if (!pOut)
        return 0.0;
    std::vector<double> rates;
    char line[1024];
    while (std::fgets(line, sizeof line, pOut)) {
        const std::string text = line;
        const std::size_t tab = text.rfind('\t');
        if (tab != std::string::npos)
            rates.push_back(std::atof(text.c_str() + tab + 1));
    }
    pclose(pOut);
    if (static_cast<int>(rates.size()) < run.cycles)
        return 0.0;
    // Samples s_k were taken by t_k = s_k / r_k seconds after the start.
    auto at = [&](int nCycle) { return nCycle * REPORT_PARAMETER_COUNT / rates[static_cast<std::size_t>(nCycle - 1)]; };
    const int first = run.firstCounted, last = run.cycles;
    return (last - first) / (at(last) - at(first));
}

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_logview", argc, argv);
    // Before any thread exists, so that the child is a clean copy.
    SimProcess simProcess;
    if (!StartSimulatorProcess(simProcess)) {
        std::fprintf(stderr, "bench_logview: the simulator did not start\n");
        return 1;
    }
    const std::string strPort = simProcess.path;

    const double cliRate = CliCycleRate(strPort, report.Length(CLI_RUN, SMOKE_CLI_RUN));

    bench::PreferOffscreenPlatform();
    QApplication app(argc, argv);
    CMessagePump pump;
    bench::ReportVehicle loaded;
    if (!bench::LoadReportVehicle(report, loaded))
        return 1;
    VehicleDef& vehicle = *loaded.pVehicle;
    ModuleDef& module = *loaded.pModule;

    CReportLogView view;
    CProtocolSSM1 ssm1(view.GetHwnd(), strPort, &vehicle, &module);
    view.SetLinks({.pProtocol = &ssm1});
    TickReportParameters(module);
    view.SetGroup(&module.groups.front());

    QTemporaryDir dir;
    view.strLogPath = dir.filePath("bench.csv");
    view.StartRecording();
    if (!ssm1.Connect())
        return 1;
    const int warmUpCycles = report.Length(WARM_UP_CYCLES, SMOKE_WARM_UP_CYCLES);
    for (int waited = 0; view.GetCycleCount() < warmUpCycles && waited < LINK_UP_LIMIT_MS; waited += 100)
        RunEventsFor(100);
    report.ExpectDone("the view's warm-up cycles", view.GetCycleCount() >= warmUpCycles);

    const int cycles0 = view.GetCycleCount();
    const double cpu0 = CpuSeconds();
    const Ns measureStart = NowNs();
    const auto t0 = Clock::now();
    RunEventsFor(report.Length(MEASURE_MS, SMOKE_MEASURE_MS));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    const Ns measureEnd = NowNs();
    const int cycles = view.GetCycleCount() - cycles0;
    const double viewRate = cycles / wall;
    const int rows = view.GetRowCount();
    const bool bRateKnown = view.IsRateKnown();
    const double lastRate = view.GetSampleRate();

    view.StopRecording();
    view.SetLinks({});
    ssm1.Disconnect();
    const SimRecord sim = StopSimulatorProcess(simProcess);
    // Every command of the view's walk waits for the reply before it: its
    // delay after the frame it followed is the whole GUI round trip.
    const std::vector<double> reactions = ReadReactionsMs(sim, measureStart, measureEnd);

    std::printf("four parameters at 1953 baud, recording, %.1f s measured\n", wall);
    std::printf("  view cycles/s (rows counted) : %.2f\n", viewRate);
    if (bRateKnown)
        std::printf("  view GetSampleRate (last)    : %.2f\n", lastRate);
    else
        std::printf("  view GetSampleRate (last)    : unknown (no recent cycle)\n");
    std::printf("  vorneth-cli cycles/s         : %.2f\n", cliRate);
    std::printf("  view / cli                   : %.1f %%\n", cliRate > 0 ? 100.0 * viewRate / cliRate : 0.0);
    std::printf("  CPU of the program           : %.2f %% of one core\n", 100.0 * cpu / wall);
    std::printf("  frame end to next command    : median %.2f ms, p99 %.2f ms, max %.2f ms (%zu commands)\n",
                Percentile(reactions, 0.5), Percentile(reactions, 0.99), Percentile(reactions, 1.0),
                reactions.size());
    std::printf("  rows recorded                : %d\n", rows);
    report.ExpectCounted("the view's cycles", cycles);
    report.ExpectCounted("rows recorded", rows);
    report.ExpectCounted("vorneth-cli's cycles", cliRate);
    report.ExpectCounted("commands after a frame", static_cast<double>(reactions.size()));
    return report.ExitStatus();
}
