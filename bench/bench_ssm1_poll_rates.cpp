// Report: where the line's frames go when parameters have rates. The SSM1
// protocol polls the simulated ECU at the real 1953 baud (a child process)
// through the poll schedule, in three mixes: Engine Speed Fast beside five
// Normal values, Engine Speed alone, and the six all Normal. For each value
// it prints the samples a second measured beside the model's figure.
//
// The model (CSSM1PollSchedule): a frame is 16.9 ms (59.2 a second); moving
// to another address costs 3 frames (measured: 19.7 samples a second when the
// values are taken in turn); a dwell of k samples costs k + 2 frames. A cycle
// of nFast dwells, nNormal single samples and the Slow values due is
//     C = nFast (k + 2) + 3 nNormal + 3 (Slow values due)
// frames; k is the largest that keeps C within 47 frames (0.8 s), so every
// Normal value keeps 1.25 samples a second; Fast values get 59.2 k / C, Slow
// ones one sample every N cycles, N C within 4 s. A value alone is streamed:
// every frame is a sample.
//
// Targets: Engine Speed Fast >= 25/s with each Normal >= 1/s; alone >= 55/s;
// all Normal >= 0.95 x 19.7/s. A report of figures, not a test: it exits 1
// only when a mix counted nothing.
//
// The CLI's cost is measured apart, with strace -c -f on vorneth-cli ecu poll
// (poll, read, write and futex a byte received): 2.1 for a value alone, 2.3
// for Fast beside five Normal, against 3.3 before dwelling and batches.
//
// usage: bench_ssm1_poll_rates [SECONDS]   (each mix; default 20)
//        bench_ssm1_poll_rates --smoke     (two seconds each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ReportRun.h"
#include "bench/SimulatorProcess.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/TextEncoding.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "protocols/SSM1PollFeeder.h"
#include "protocols/SSM1PollSchedule.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_SECONDS = 20;
constexpr int SMOKE_SECONDS = 2;
// The switch to a new mix and its first cycles are not counted.
constexpr int WARM_UP_MS = 1000;
constexpr int LINK_UP_LIMIT_MS = 10000;
// Today's ceiling with every value Normal.
constexpr double TURN_CEILING_PER_S = 19.7;

const char16_t* const NORMAL_NAMES[] = {u"Coolant Temperature", u"Vehicle Speed", u"TPS Voltage",
                                        u"Engine Load (Stock MAF)", u"Injector Pulse Width"};

class CSampleCounter final : public IMessageReceiver {
public:
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PROTOCOL_CONNECTED)
            bLinkUp = bLinkUp || wParam != 0;
        else if (message == WM_PROTOCOL_READ_PARAMETER)
            answered.push_back(reinterpret_cast<const ParameterDef*>(lParam));
    }
    bool bLinkUp = false;
    std::vector<const ParameterDef*> answered;
};

struct Mix {
    const char* name;
    std::vector<PollEntry> entries;
};

struct MixResult {
    double seconds = 0;
    std::map<const ParameterDef*, long> samples;
};

MixResult RunMix(CProtocolSSM1& protocol, CSampleCounter& counter, HWND hWnd, const Mix& mix, int seconds)
{
    CSSM1PollSchedule schedule(mix.entries);
    CSSM1PollFeeder feeder(protocol, hWnd, schedule);
    feeder.Fill();
    MixResult result;
    const auto start = Clock::now();
    const auto countFrom = start + std::chrono::milliseconds(WARM_UP_MS);
    const auto end = countFrom + std::chrono::seconds(seconds);
    for (auto now = start; now < end; now = Clock::now()) {
        WaitForMessages(50);
        DispatchMessages();
        const bool bCounting = Clock::now() >= countFrom;
        for (const ParameterDef* p : counter.answered) {
            feeder.Received();
            if (bCounting)
                ++result.samples[p];
        }
        counter.answered.clear();
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - countFrom).count();
    protocol.ClearRequests();
    return result;
}

void PrintMix(const Mix& mix, const MixResult& result, CReportRun& report)
{
    CSSM1PollSchedule schedule(mix.entries);
    std::printf("\n%s: %.1f s, cycle %.0f frames (%.2f s), dwell %d, slow every %d cycles\n", mix.name, result.seconds,
                schedule.CycleFrames(), schedule.CycleFrames() * CSSM1PollSchedule::FRAME_SECONDS,
                schedule.DwellSamples(), schedule.SlowEvery());
    std::printf("  %-26s %-6s %10s %10s\n", "parameter", "rate", "measured/s", "model/s");
    long total = 0;
    for (const PollEntry& e : mix.entries) {
        const long n = result.samples.count(e.pParameter) ? result.samples.at(e.pParameter) : 0;
        total += n;
        const char* rate = e.rate == PollRate::Fast ? "Fast" : e.rate == PollRate::Slow ? "Slow" : "Normal";
        std::printf("  %-26s %-6s %10.1f %10.1f\n", ToUtf8(e.pParameter->name).c_str(), rate, n / result.seconds,
                    1.0 / schedule.SamplePeriodSeconds(e.pParameter));
    }
    std::printf("  all values: %.1f samples/s\n", total / result.seconds);
    report.ExpectCounted(std::string(mix.name) + " samples", static_cast<double>(total));
}

const ParameterDef* Find(const ModuleDef& module, const char16_t* name)
{
    for (const ParameterDef& p : module.parameters)
        if (p.name == name)
            return &p;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_ssm1_poll_rates", argc, argv);
    const int seconds = report.Length(argc > 1 ? std::atoi(argv[1]) : DEFAULT_SECONDS, SMOKE_SECONDS);
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_ssm1_poll_rates [SECONDS] | --smoke\n");
        return 2;
    }
    // Before any thread exists, so that the child is a clean copy.
    SimProcess simProcess;
    if (!StartSimulatorProcess(simProcess)) {
        std::fprintf(stderr, "bench_ssm1_poll_rates: the simulator did not start\n");
        return 1;
    }
    DefinitionDatabase database;
    if (!database.LoadFromResource(IDR_DEFINITIONS) || database.vehicles.empty() ||
        database.vehicles.front().modules.empty()) {
        std::fprintf(stderr, "bench_ssm1_poll_rates: the embedded definitions cannot be read\n");
        return 1;
    }
    VehicleDef& vehicle = database.vehicles.front();
    ModuleDef& module = vehicle.modules.front();
    const ParameterDef* speed = Find(module, u"Engine Speed");
    std::vector<const ParameterDef*> normals;
    for (const char16_t* name : NORMAL_NAMES)
        if (const ParameterDef* p = Find(module, name))
            normals.push_back(p);
    if (!speed || normals.size() != std::size(NORMAL_NAMES)) {
        std::fprintf(stderr, "bench_ssm1_poll_rates: %s lacks a parameter of the mixes\n", ToUtf8(vehicle.name).c_str());
        return 1;
    }

    std::vector<Mix> mixes(3);
    mixes[0].name = "Engine Speed Fast beside five Normal";
    mixes[0].entries.push_back({speed, PollRate::Fast});
    mixes[1].name = "Engine Speed alone";
    mixes[1].entries.push_back({speed, PollRate::Normal});
    mixes[2].name = "six values all Normal";
    mixes[2].entries.push_back({speed, PollRate::Normal});
    for (const ParameterDef* p : normals) {
        mixes[0].entries.push_back({p, PollRate::Normal});
        mixes[2].entries.push_back({p, PollRate::Normal});
    }

    CSampleCounter counter;
    CWindowRegistration window(&counter);
    std::vector<MixResult> results;
    {
        CProtocolSSM1 protocol(window.Handle(), simProcess.path, &vehicle, &module);
        protocol.SetSampleBatch(8);
        if (!protocol.Connect()) {
            std::fprintf(stderr, "bench_ssm1_poll_rates: cannot open %s\n", simProcess.path.c_str());
            StopSimulatorProcess(simProcess);
            return 1;
        }
        const auto upBy = Clock::now() + std::chrono::milliseconds(LINK_UP_LIMIT_MS);
        while (!counter.bLinkUp && Clock::now() < upBy) {
            WaitForMessages(50);
            DispatchMessages();
        }
        report.ExpectDone("link up", counter.bLinkUp);
        if (counter.bLinkUp)
            for (const Mix& mix : mixes)
                results.push_back(RunMix(protocol, counter, window.Handle(), mix, seconds));
        protocol.Disconnect();
    }
    StopSimulatorProcess(simProcess);

    std::printf("bench_ssm1_poll_rates: the simulated ECU at 1953 baud, %d s a mix%s\n", seconds,
                report.IsSmoke() ? " (smoke)" : "");
    for (std::size_t i = 0; i < results.size(); ++i)
        PrintMix(mixes[i], results[i], report);
    if (results.size() == mixes.size()) {
        auto rate = [&](std::size_t mix, const ParameterDef* p) {
            const auto& s = results[mix].samples;
            return (s.count(p) ? s.at(p) : 0) / results[mix].seconds;
        };
        double slowestNormal = 1e9, allNormal = 0;
        for (const ParameterDef* p : normals)
            slowestNormal = std::min(slowestNormal, rate(0, p));
        for (const PollEntry& e : mixes[2].entries)
            allNormal += rate(2, e.pParameter);
        std::printf("\ntargets:\n");
        std::printf("  Engine Speed Fast %.1f/s (>= 25), slowest Normal beside it %.2f/s (>= 1)\n", rate(0, speed),
                    slowestNormal);
        std::printf("  Engine Speed alone %.1f/s (>= 55)\n", rate(1, speed));
        std::printf("  all Normal %.1f/s (>= %.1f, 0.95 of %.1f)\n", allNormal, 0.95 * TURN_CEILING_PER_S,
                    TURN_CEILING_PER_S);
    }
    return report.ExitStatus();
}
