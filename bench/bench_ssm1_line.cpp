// Report: what the SSM1 worker thread costs the machine while the live data
// list polls through it at the real 1953 baud. The list asks for one
// parameter at a time and asks for the next when the answer is in, as the
// window does. Prints the worker thread's CPU over the measured time and,
// from strace attached to that thread alone, the system calls it makes per
// byte received, by call. A report of figures, not a test.
//
// usage: bench_ssm1_line [SECONDS [STRACE_SECONDS]]   (defaults 60 and 20)
//        bench_ssm1_line --smoke                      (a few seconds)
//
// The simulator runs in a child process, so the bytes counted are the ones
// it sent. strace slows the thread it watches, so the CPU is measured first,
// without it.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProgramProcess.h"
#include "bench/ReportRun.h"
#include "bench/ReportStart.h"
#include "bench/SimulatorProcess.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"

namespace {

using namespace bench;

const char16_t* const PARAMETER_NAMES[] = {u"Engine Speed", u"Coolant Temperature", u"Throttle Position",
                                           u"Battery Voltage"};
constexpr int DEFAULT_SECONDS = 60;
constexpr int DEFAULT_STRACE_SECONDS = 20;
constexpr int SMOKE_SECONDS = 2, SMOKE_STRACE_SECONDS = 1;
constexpr int LINK_UP_LIMIT_MS = 10000;
// A paced answer takes about three frames; a second without one means the
// link is down and the report stops.
constexpr int ANSWER_LIMIT_MS = 3000;
constexpr int STRACE_ATTACH_LIMIT_MS = 5000;
constexpr int BYTES_PER_FRAME = 3;
constexpr int DELIVER_SLICE_MS = 20;

// The live data list: one read outstanding, the next parameter asked for as
// soon as the answer is in.
class CLiveList final : public IMessageReceiver {
public:
    explicit CLiveList(std::vector<const ParameterDef*> params) : m_params(std::move(params)), m_registration(this) {}
    // The list's window owns the protocol too, so that it hears the link come up.
    HWND Handle() const { return m_registration.Handle(); }
    void Attach(CProtocolSSM1* pProtocol) { m_pProtocol = pProtocol; }
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_PROTOCOL_CONNECTED && wParam != 0 && !m_bLinkUp) {
            m_bLinkUp = true;
            AskNext();
        } else if (message == WM_PROTOCOL_READ_PARAMETER) {
            ++m_nAnswers;
            m_lastAnswerAt = Clock::now();
            AskNext();
        }
    }
    bool LinkUp() const { return m_bLinkUp; }
    long Answers() const { return m_nAnswers; }
    // Delivers answers for ms; false when the answers stopped.
    bool RunFor(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        m_lastAnswerAt = Clock::now();
        while (Clock::now() < end) {
            Deliver();
            if (MsSince(m_lastAnswerAt) > ANSWER_LIMIT_MS)
                return false;
        }
        return true;
    }
    bool WaitLinkUp()
    {
        const auto start = Clock::now();
        while (!m_bLinkUp && MsSince(start) < LINK_UP_LIMIT_MS)
            Deliver();
        return m_bLinkUp;
    }

private:
    // Waits on the wake-up descriptor as the window's event loop does, so
    // that posting costs the worker what it costs in the window.
    static void Deliver()
    {
        pollfd wake{MessageWakeDescriptor(), POLLIN, 0};
        poll(&wake, 1, DELIVER_SLICE_MS);
        DispatchMessages();
    }

    void AskNext()
    {
        m_pProtocol->ReadParameter(m_params[m_nNext], m_registration.Handle());
        m_nNext = (m_nNext + 1) % m_params.size();
    }

    CProtocolSSM1* m_pProtocol = nullptr;
    std::vector<const ParameterDef*> m_params;
    CWindowRegistration m_registration;
    std::size_t m_nNext = 0;
    bool m_bLinkUp = false;
    long m_nAnswers = 0;
    Clock::time_point m_lastAnswerAt = Clock::now();
};

std::set<pid_t> ThreadsOfThisProcess()
{
    std::set<pid_t> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (const long tid = std::strtol(entry->d_name, nullptr, 10); tid > 0)
                tids.insert(static_cast<pid_t>(tid));
        }
        closedir(dir);
    }
    return tids;
}

// Nanoseconds the thread has run, as the scheduler counts them (schedstat):
// exact for a thread that wakes often and briefly, where the tick-sampled
// times of /proc/.../stat miss or overcount whole ticks.
long long ThreadRunNs(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

bool IsTraced(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

// strace -c attached to one thread; its summary goes to file.
pid_t StartStrace(pid_t tid, const std::string& file)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string target = std::to_string(tid);
        execlp("strace", "strace", "-c", "-q", "-p", target.c_str(), "-o", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Calls by system call name from strace's summary table.
std::map<std::string, long> ReadStraceSummary(const std::string& file)
{
    std::map<std::string, long> calls;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;)
            tokens.push_back(token);
        // % time, seconds, usecs/call, calls, [errors], name
        if (tokens.size() < 5 || tokens.back() == "total" || !std::isdigit(static_cast<unsigned char>(tokens[0][0])))
            continue;
        calls[tokens.back()] += std::strtol(tokens[3].c_str(), nullptr, 10);
    }
    return calls;
}

long FramesBetween(const SimRecord& sim, Ns from, Ns to)
{
    return static_cast<long>(std::count_if(sim.frameEnds.begin(), sim.frameEnds.end(),
                                           [&](Ns t) { return t >= from && t < to; }));
}

std::vector<const ParameterDef*> FindParameters(const ModuleDef& module)
{
    std::vector<const ParameterDef*> params;
    for (const char16_t* name : PARAMETER_NAMES) {
        const auto found = std::find_if(module.parameters.begin(), module.parameters.end(),
                                        [&](const ParameterDef& p) { return p.name == name; });
        if (found != module.parameters.end())
            params.push_back(&*found);
    }
    return params;
}

struct Window {
    Ns from = 0;
    Ns to = 0;
    double Seconds() const { return static_cast<double>(to - from) / 1e9; }
};

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_ssm1_line", argc, argv);
    const int seconds = report.Length(argc > 1 ? std::atoi(argv[1]) : DEFAULT_SECONDS, SMOKE_SECONDS);
    const int straceSeconds =
        report.Length(argc > 2 ? std::atoi(argv[2]) : DEFAULT_STRACE_SECONDS, SMOKE_STRACE_SECONDS);
    if (seconds <= 0 || straceSeconds < 0) {
        std::fprintf(stderr, "usage: bench_ssm1_line [SECONDS [STRACE_SECONDS]] | --smoke\n");
        return 2;
    }
    // Before any thread exists, so that the child is a clean copy.
    SimProcess simProcess;
    if (!StartSimulatorProcess(simProcess)) {
        std::fprintf(stderr, "bench_ssm1_line: the simulator did not start\n");
        return 1;
    }
    bench::ReportVehicle loaded;
    if (!bench::LoadReportVehicle(report, loaded))
        return 1;
    VehicleDef& vehicle = *loaded.pVehicle;
    ModuleDef& module = *loaded.pModule;
    const std::vector<const ParameterDef*> params = FindParameters(module);
    if (params.size() != std::size(PARAMETER_NAMES)) {
        std::fprintf(stderr, "bench_ssm1_line: the first vehicle lacks a polled parameter\n");
        return 1;
    }

    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::string straceFile = "/tmp/bench_ssm1_line-" + std::to_string(getpid()) + ".strace";
    Window cpuWindow, straceWindow;
    long long workerNs = 0;
    long processTicks = 0, answers = 0;
    std::map<std::string, long> calls;
    bool bComplete = false;
    std::string problem;
    {
        CLiveList list(params);
        CProtocolSSM1 protocol(list.Handle(), simProcess.path, &vehicle, &module);
        list.Attach(&protocol);
        const std::set<pid_t> before = ThreadsOfThisProcess();
        if (!protocol.Connect()) {
            std::fprintf(stderr, "bench_ssm1_line: cannot open %s\n", simProcess.path.c_str());
            return 1;
        }
        std::vector<pid_t> started;
        for (pid_t tid : ThreadsOfThisProcess())
            if (!before.contains(tid))
                started.push_back(tid);
        const pid_t worker = started.size() == 1 ? started.front() : 0;
        if (worker == 0)
            problem = "cannot tell the worker thread";
        else if (!list.WaitLinkUp())
            problem = "the link did not come up";
        else if (!list.RunFor(1000))  // warm up past the link start-up
            problem = "the answers stopped while warming up";
        if (problem.empty()) {
            const long long workerStart = ThreadRunNs(worker);
            const long processStart = ReadCpuTicks(getpid());
            const long answersStart = list.Answers();
            cpuWindow.from = NowNs();
            if (!list.RunFor(seconds * 1000))
                problem = "the answers stopped";
            cpuWindow.to = NowNs();
            workerNs = ThreadRunNs(worker) - workerStart;
            processTicks = ReadCpuTicks(getpid()) - processStart;
            answers = list.Answers() - answersStart;
        }
        if (problem.empty() && straceSeconds > 0) {
            const pid_t strace = StartStrace(worker, straceFile);
            const auto start = Clock::now();
            while (strace > 0 && !IsTraced(worker) && MsSince(start) < STRACE_ATTACH_LIMIT_MS)
                list.RunFor(10);
            if (strace <= 0 || !IsTraced(worker)) {
                problem = "strace could not attach to the worker thread (is strace installed?)";
            } else {
                straceWindow.from = NowNs();
                if (!list.RunFor(straceSeconds * 1000))
                    problem = "the answers stopped under strace";
                straceWindow.to = NowNs();
            }
            if (strace > 0)
                StopChild(strace);  // strace detaches and writes its summary
            calls = ReadStraceSummary(straceFile);
            std::remove(straceFile.c_str());
        }
        bComplete = problem.empty();
        protocol.ClearRequests();
        protocol.Disconnect();
    }
    const SimRecord sim = StopSimulatorProcess(simProcess);
    if (!bComplete) {
        std::fprintf(stderr, "bench_ssm1_line: %s\n", problem.c_str());
        return 1;
    }

    const long cpuBytes = BYTES_PER_FRAME * FramesBetween(sim, cpuWindow.from, cpuWindow.to);
    const double workerCpu = static_cast<double>(workerNs) / 1e9;
    const double processCpu = static_cast<double>(processTicks) / static_cast<double>(ticksPerSecond);
    std::printf("SSM1 worker thread, live list of four parameters, simulated ECU at 1953 baud (paced)\n");
    std::printf("  measured                 %.1f s: %ld bytes received (%.1f /s), %ld answers (%.1f /s)\n",
                cpuWindow.Seconds(), cpuBytes, cpuBytes / cpuWindow.Seconds(), answers, answers / cpuWindow.Seconds());
    std::printf("  worker thread CPU        %.3f s: %.2f%% of a core\n", workerCpu,
                100.0 * workerCpu / cpuWindow.Seconds());
    std::printf("  whole process CPU        %.2f s: %.2f%% of a core (worker and the list's message loop)\n",
                processCpu, 100.0 * processCpu / cpuWindow.Seconds());
    if (straceSeconds > 0) {
        const long straceBytes = BYTES_PER_FRAME * FramesBetween(sim, straceWindow.from, straceWindow.to);
        long total = 0;
        for (const auto& [name, n] : calls)
            total += n;
        std::printf("  system calls             %.1f s under strace -c on the worker thread: %ld calls, %ld bytes\n",
                    straceWindow.Seconds(), total, straceBytes);
        std::printf("    per byte received      %.2f\n", straceBytes > 0 ? double(total) / straceBytes : 0.0);
        std::vector<std::pair<long, std::string>> byCount;
        for (const auto& [name, n] : calls)
            byCount.emplace_back(n, name);
        std::sort(byCount.rbegin(), byCount.rend());
        for (const auto& [n, name] : byCount)
            std::printf("    %-22s %.3f a byte (%ld)\n", name.c_str(), straceBytes > 0 ? double(n) / straceBytes : 0.0,
                        n);
        report.ExpectCounted("bytes received under strace", static_cast<double>(straceBytes));
        report.ExpectCounted("system calls under strace", static_cast<double>(total));
    }
    report.ExpectCounted("bytes received", static_cast<double>(cpuBytes));
    report.ExpectCounted("answers", static_cast<double>(answers));
    report.ExpectCounted("the worker thread's CPU", workerCpu);
    return report.ExitStatus();
}
