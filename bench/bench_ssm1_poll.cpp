// Report: CProtocolSSM1 polling four parameters against the simulated ECU at
// the real 1953 baud (both directions paced). Prints the samples per second
// beside the line's ceiling, the frames each sample costs and what they are
// spent on, the host's turnaround from an answering frame to its next command,
// the CPU the process spends, and the rate per 5-second window. A report of
// figures, not a test.
//
// usage: bench_ssm1_poll [SECONDS]   (default 30)
//        bench_ssm1_poll --smoke     (two seconds after a short warm-up)
//
// The simulator runs in a child process so that the CPU figure is the
// protocol's own. Both timestamps of the turnaround come from the simulator's
// side: the end of each frame (seen by watching its byte counter) and the
// first byte of each command (its command log). Both processes read the same
// monotonic clock.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "bench/SimulatorProcess.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/TextEncoding.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "tools/ecusim/EcuTiming.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

const char16_t* const PARAMETER_NAMES[] = {u"Engine Speed", u"Coolant Temperature", u"Throttle Position",
                                           u"Battery Voltage"};
constexpr int DEFAULT_SECONDS = 30;
constexpr int SMOKE_SECONDS = 2;
constexpr int WINDOW_SECONDS = 5;
// Samples taken before measuring, so that the link start-up is not counted.
constexpr int WARM_UP_SAMPLES = 40, SMOKE_WARM_UP_SAMPLES = 8;
// Each parameter is queued this many times ahead, so that the worker always
// has the next command to send the moment an answer is in.
constexpr int QUEUED_ROUNDS = 2;
constexpr int LINK_UP_LIMIT_MS = 10000;
// A paced answer takes about three frames; a second without one means the
// link is down and the report stops.
constexpr int ANSWER_LIMIT_MS = 3000;
// 1953 baud, 11 bits a byte, 3 bytes a frame; each sample needs a command
// (4 bytes, a frame and a third), the frame in progress, and the answer: at
// least three frames.
constexpr double CEILING_SAMPLES_PER_S = 1953.0 / 11.0 / 9.0;
constexpr Ns FRAME_NS = ECU_FRAME_TIME_NS.count();

// ---- the parent: the protocol polling ----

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
    std::deque<const ParameterDef*> answered;
};

// Delivers messages until done() or the limit; false at the limit.
template <typename Done>
bool PumpUntil(Done done, int limitMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        WaitForMessages(20);
        DispatchMessages();
    }
    return true;
}

struct PollRun {
    Ns startedAt = 0;
    Ns endedAt = 0;
    double cpuSeconds = 0;
    std::vector<Ns> sampleTimes;  // within the measured time only
    bool bComplete = false;
};

// Keeps every parameter queued QUEUED_ROUNDS times, re-queuing each as its
// answer comes, for warm-up and then the measured seconds.
PollRun Poll(CProtocolSSM1& protocol, CSampleCounter& counter, HWND hWnd, const std::vector<const ParameterDef*>& params,
             int seconds, int warmUpSamples)
{
    PollRun run;
    for (int round = 0; round < QUEUED_ROUNDS; ++round)
        for (const ParameterDef* p : params)
            protocol.ReadParameter(p, hWnd);
    int warmUp = warmUpSamples;
    double cpuAtStart = 0;
    Ns measureEnd = 0;
    for (;;) {
        if (!PumpUntil([&] { return !counter.answered.empty(); }, ANSWER_LIMIT_MS))
            return run;
        const Ns now = NowNs();
        while (!counter.answered.empty()) {
            const ParameterDef* p = counter.answered.front();
            counter.answered.pop_front();
            protocol.ReadParameter(p, hWnd);
            if (warmUp > 0 && --warmUp == 0) {
                cpuAtStart = CpuSeconds();
                run.startedAt = now;
                measureEnd = now + Ns(seconds) * 1'000'000'000;
            } else if (warmUp == 0) {
                run.sampleTimes.push_back(now);
            }
        }
        if (warmUp == 0 && now >= measureEnd) {
            run.cpuSeconds = CpuSeconds() - cpuAtStart;
            run.endedAt = now;
            run.bComplete = true;
            return run;
        }
    }
}

// ---- the analysis ----

struct FrameUse {
    long answering = 0;  // carried a byte that was asked for
    long onWire = 0;     // overlapped a command on its way in, or the frame it had to wait for
    long idle = 0;       // after an answer, before the next command left the host
    long other = 0;      // start-up, probes: anything not part of a read cycle
};

// A read of the address the ECU is already asked for: the host repeats the
// head's command after each frame that does not yet answer it.
bool SameAddress(const SimRecord::Command& a, const SimRecord::Command& b)
{
    return a.bytes[1] == b.bytes[1] && a.bytes[2] == b.bytes[2];
}

void Report(const PollRun& run, const SimRecord& sim, int seconds, int warmUpSamples, CReportRun& report)
{
    const double measured = static_cast<double>(run.endedAt - run.startedAt) / 1e9;
    const auto samples = static_cast<long>(run.sampleTimes.size());
    const double rate = samples / measured;

    // Commands whose first byte came within the measured time, and the frames
    // that ended in it.
    std::vector<SimRecord::Command> switches, resends;
    std::vector<std::pair<Ns, bool>> commandStarts;  // first byte, whether a read
    long nonReads = 0;
    const SimRecord::Command* pLastRead = nullptr;
    for (const auto& c : sim.commands) {
        const bool bRead = c.bytes[0] == 0x78 && c.bytes[3] == 0;
        if (c.firstByteAt >= run.startedAt && c.firstByteAt < run.endedAt) {
            commandStarts.emplace_back(c.firstByteAt, bRead);
            if (!bRead)
                ++nonReads;
            else if (pLastRead && SameAddress(*pLastRead, c))
                resends.push_back(c);
            else
                switches.push_back(c);
        }
        if (bRead)
            pLastRead = &c;
    }
    std::vector<Ns> frames;
    for (Ns t : sim.frameEnds)
        if (t >= run.startedAt && t < run.endedAt)
            frames.push_back(t);

    // The answering frame of an address switch is the first one that started
    // once the command had taken effect (the ECU finishes the frame in
    // progress first).
    enum : char { UNUSED, ANSWERING, ON_WIRE };
    std::vector<char> used(frames.size(), UNUSED);
    std::vector<Ns> answerEnds;
    std::size_t f = 0;
    for (const auto& c : switches) {
        while (f < frames.size() && frames[f] - FRAME_NS < c.receivedAt)
            ++f;
        answerEnds.push_back(f < frames.size() ? frames[f] : -1);
        if (f < frames.size())
            used[f] = ANSWERING;
    }
    // Frames on the line while a switch was coming in, or that the ECU
    // finished before it could act on it.
    f = 0;
    for (const auto& c : switches) {
        while (f < frames.size() && frames[f] <= c.firstByteAt + WATCH_LAG_NS)
            ++f;
        for (std::size_t g = f; g < frames.size() && frames[g] - FRAME_NS < c.receivedAt; ++g)
            if (used[g] == UNUSED)
                used[g] = ON_WIRE;
    }
    // The rest: a frame that began while a re-sent command was still leaving
    // (the host had to skip its send then), idle time after a read, or part
    // of a start-up after a stop or probe.
    auto startedDuringResend = [&](Ns frameEnd) {
        const Ns start = frameEnd - FRAME_NS;
        return std::any_of(resends.begin(), resends.end(),
                           [&](const SimRecord::Command& r) { return start >= r.firstByteAt && start < r.receivedAt; });
    };
    FrameUse use;
    long skipped = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (used[i] == ANSWERING) {
            ++use.answering;
        } else if (used[i] == ON_WIRE) {
            ++use.onWire;
        } else {
            const auto next = std::lower_bound(commandStarts.begin(), commandStarts.end(),
                                               std::make_pair(frames[i], false));
            const bool bAfterRead = next == commandStarts.begin() || std::prev(next)->second;
            if (!bAfterRead)
                ++use.other;
            else if (startedDuringResend(frames[i]))
                ++skipped;
            else
                ++use.idle;
        }
    }

    // The host's reaction: from the end of the frame it acted on to the first
    // byte of the command it then sent. And the whole step from one answer to
    // the next address's command, skipped sends included.
    const std::vector<double> reactionMs = ReadReactionsMs(sim, run.startedAt, run.endedAt);
    std::vector<double> stepMs;
    for (std::size_t k = 0; k + 1 < switches.size(); ++k)
        if (answerEnds[k] >= 0)
            stepMs.push_back(std::max(0.0, static_cast<double>(switches[k + 1].firstByteAt - answerEnds[k]) / 1e6));

    const double perSample = samples > 0 ? static_cast<double>(frames.size()) / samples : 0;
    auto share = [&](long n) { return samples > 0 ? static_cast<double>(n) / samples : 0.0; };
    std::printf("SSM1 poll of four parameters against the simulated ECU at 1953 baud (paced both ways)\n");
    std::printf("  measured                 %.1f s (asked %d s), after %d warm-up samples\n", measured, seconds,
                warmUpSamples);
    std::printf("  samples                  %ld, %.2f /s\n", samples, rate);
    std::printf("  line ceiling             %.2f /s (1953/11/9: three frames a sample)\n", CEILING_SAMPLES_PER_S);
    std::printf("  ratio                    %.3f\n", rate / CEILING_SAMPLES_PER_S);
    std::printf("  frames                   %zu, %.2f a sample:\n", frames.size(), perSample);
    std::printf("    answering              %.2f\n", share(use.answering));
    std::printf("    command on the wire    %.2f (4 bytes are 1.33 frames, plus the frame in progress)\n",
                share(use.onWire));
    std::printf("    send skipped           %.2f (the answer came while a re-sent command was still leaving)\n",
                share(skipped));
    std::printf("    idle after a read      %.2f (host late)\n", share(use.idle));
    std::printf("    start-up, probe        %.2f (%ld such commands)\n", share(use.other), nonReads);
    std::printf("  read commands            %.2f a sample: %zu address switches, %zu re-sends\n",
                share(static_cast<long>(switches.size() + resends.size())), switches.size(), resends.size());
    std::printf("  host reaction            median %.2f ms, p99 %.2f ms, max %.2f ms (%zu commands)\n",
                Percentile(reactionMs, 0.5), Percentile(reactionMs, 0.99), Percentile(reactionMs, 1.0),
                reactionMs.size());
    std::printf("                           end of the frame acted on to the first byte of the command sent\n");
    std::printf("  answer to next address   median %.2f ms, p99 %.2f ms (%zu; includes skipped sends)\n",
                Percentile(stepMs, 0.5), Percentile(stepMs, 0.99), stepMs.size());
    std::printf("                           both timestamps at the ECU; frame ends seen every %.1f ms\n",
                std::chrono::duration<double, std::milli>(FRAME_WATCH_INTERVAL).count());
    std::printf("  CPU                      %.2f s in %.1f s: %.2f%% of a core (worker and message loop)\n",
                run.cpuSeconds, measured, 100.0 * run.cpuSeconds / measured);
    std::printf("  rate per %d s window     ", WINDOW_SECONDS);
    const Ns window = Ns(WINDOW_SECONDS) * 1'000'000'000;
    for (Ns w = run.startedAt; w + window <= run.endedAt; w += window) {
        const auto n = std::count_if(run.sampleTimes.begin(), run.sampleTimes.end(),
                                     [&](Ns t) { return t >= w && t < w + window; });
        std::printf("%.2f ", double(n) / WINDOW_SECONDS);
    }
    std::printf("\n  simulator totals         %llu commands (%llu reads, %llu stops, %llu probes), %llu frames\n",
                (unsigned long long)sim.counters.commands, (unsigned long long)sim.counters.reads,
                (unsigned long long)sim.counters.stops, (unsigned long long)sim.counters.probes,
                (unsigned long long)sim.counters.frames);
    report.ExpectCounted("samples", static_cast<double>(samples));
    report.ExpectCounted("frames", static_cast<double>(frames.size()));
    report.ExpectCounted("answering frames", static_cast<double>(use.answering));
    report.ExpectCounted("commands after a frame", static_cast<double>(reactionMs.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_ssm1_poll", argc, argv);
    const int seconds = report.Length(argc > 1 ? std::atoi(argv[1]) : DEFAULT_SECONDS, SMOKE_SECONDS);
    const int warmUpSamples = report.Length(WARM_UP_SAMPLES, SMOKE_WARM_UP_SAMPLES);
    if (!report.IsSmoke() && seconds < WINDOW_SECONDS) {
        std::fprintf(stderr, "usage: bench_ssm1_poll [SECONDS] | --smoke   (at least %d, default %d)\n",
                     WINDOW_SECONDS, DEFAULT_SECONDS);
        return 2;
    }
    // Before any thread exists, so that the child is a clean copy.
    SimProcess simProcess;
    if (!StartSimulatorProcess(simProcess)) {
        std::fprintf(stderr, "bench_ssm1_poll: the simulator did not start\n");
        return 1;
    }

    bench::ReportVehicle loaded;
    if (!bench::LoadReportVehicle(report, loaded))
        return 1;
    VehicleDef& vehicle = *loaded.pVehicle;
    ModuleDef& module = *loaded.pModule;
    std::vector<const ParameterDef*> params;
    for (const char16_t* name : PARAMETER_NAMES) {
        auto found = std::find_if(module.parameters.begin(), module.parameters.end(),
                                  [&](const ParameterDef& p) { return p.name == name; });
        if (found == module.parameters.end()) {
            std::fprintf(stderr, "bench_ssm1_poll: %s has no parameter \"%s\"\n", ToUtf8(vehicle.name).c_str(),
                         ToUtf8(name).c_str());
            return 1;
        }
        params.push_back(&*found);
    }

    CSampleCounter counter;
    CWindowRegistration window(&counter);
    PollRun run;
    {
        CProtocolSSM1 protocol(window.Handle(), simProcess.path, &vehicle, &module);
        if (!protocol.Connect()) {
            std::fprintf(stderr, "bench_ssm1_poll: cannot open %s\n", simProcess.path.c_str());
            return 1;
        }
        if (PumpUntil([&] { return counter.bLinkUp; }, LINK_UP_LIMIT_MS))
            run = Poll(protocol, counter, window.Handle(), params, seconds, warmUpSamples);
        protocol.ClearRequests();
        protocol.Disconnect();
    }
    const SimRecord sim = StopSimulatorProcess(simProcess);
    if (!run.bComplete) {
        std::fprintf(stderr, "bench_ssm1_poll: no answer for %d ms after %zu samples; the ECU's last commands:\n",
                     ANSWER_LIMIT_MS, run.sampleTimes.size());
        const std::size_t first = sim.commands.size() > 12 ? sim.commands.size() - 12 : 0;
        for (std::size_t i = first; i < sim.commands.size(); ++i) {
            const auto& c = sim.commands[i];
            std::fprintf(stderr, "  %02X %02X %02X %02X at %.1f ms\n", c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3],
                         static_cast<double>(c.firstByteAt - sim.commands[first].firstByteAt) / 1e6);
        }
        return 1;
    }
    Report(run, sim, seconds, warmUpSamples, report);
    return report.ExitStatus();
}
