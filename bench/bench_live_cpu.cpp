// Report: the CPU the window program spends as a user runs it, polling four
// parameters at the line's full rate and recording them, with the live chart
// shown and hidden. The real binary runs under a private Xvfb against the
// paced simulator in a child process; xdotool does what the user would: hide
// the module pane (so the values show), tick four rows, connect, start
// recording into a new file. Runs of the two cases alternate, so that the
// machine's load falls on both alike; medians are reported beside the load.
// A report of figures, not a test.
//
//   bench_live_cpu [path/to/vorneth] [runs per case] [seconds measured]
//   bench_live_cpu --smoke [path/to/vorneth]   (one short run of each case)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProgramProcess.h"
#include "bench/ReportRun.h"
#include "bench/SimulatorProcess.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

constexpr int DEFAULT_RUNS = 3;
constexpr int DEFAULT_MEASURE_S = 30, SMOKE_MEASURE_S = 2;
// The link and the file settle and the chart's 30 s window fills before the
// CPU is counted: while it fills, the few samples are drawn as dots. A smoke
// run waits for the first rows only.
constexpr int SETTLE_MS = 35000, SMOKE_SETTLE_MS = 3000;
// Time for a menu, a dialog or a click to take effect before the next key.
constexpr int UI_STEP_MS = 400;
constexpr int COM_PORT = 200;

// Where the user clicks, in pixels from the frame's top left corner (the
// frame sits at the origin of a screen without a window manager).
constexpr int MENU_SCAN_X = 60, MENU_VIEW_X = 104, MENU_Y = 8;
// The first row of the live data list once the module pane is hidden.
constexpr int FIRST_ROW_X = 100, FIRST_ROW_Y = 96;
// The four rows ticked, by their place in the first group: Engine Speed,
// Vehicle Speed, Coolant Temperature and TPS Voltage.
constexpr int TICKED_ROWS[] = {0, 2, 3, 21};

struct RunResult {
    bool bChart = false;
    double programPct = 0;  // the whole process
    double guiPct = 0;      // its GUI thread
    long rssKb = -1;
    double rowsPerSecond = 0;
};

long CountLines(const fs::path& path)
{
    std::ifstream in(path);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

void WriteSettings(const fs::path& configHome, const std::string& port, bool bChart)
{
    fs::create_directories(configHome / "Halvernik");
    std::ofstream(configHome / "Halvernik" / "Vorneth.conf")
        << "[Ports]\nCOM" << COM_PORT << "=" << port << "\n\n[Protocol]\nCOM%20Port=" << COM_PORT
        << "\nProtocol=4\nImperial%20Units=0\nManufacturer=Subaru\nVehicle=Legacy SS\nAuxiliary%20Protocol=0\n"
           "Auxiliary%20Port=-1\n\n[View]\nChart%20Pane="
        << (bChart ? 1 : 0) << "\n";
}

// Ticks the rows, connects and records, as a user at the keyboard and mouse.
void DriveAsUser(const std::string& display, const std::string& window, const fs::path& logPath)
{
    Xdo(display, "mousemove --window " + window + " " + std::to_string(MENU_VIEW_X) + " " + std::to_string(MENU_Y) +
                     " click 1");
    Pause(UI_STEP_MS);
    Xdo(display, "key m");  // View > Module Pane
    Pause(UI_STEP_MS);
    Xdo(display, "mousemove --window " + window + " " + std::to_string(FIRST_ROW_X) + " " +
                     std::to_string(FIRST_ROW_Y) + " click 1");
    Pause(UI_STEP_MS);
    std::string keys;
    int row = 0;
    for (int ticked : TICKED_ROWS) {
        for (; row < ticked; ++row)
            keys += " Down";
        keys += " space";
    }
    Xdo(display, "key" + keys);
    Pause(UI_STEP_MS);
    Xdo(display, "mousemove --window " + window + " " + std::to_string(MENU_SCAN_X) + " " + std::to_string(MENU_Y) +
                     " click 1");
    Pause(UI_STEP_MS);
    Xdo(display, "key c");  // Scan > Connect
    Pause(UI_STEP_MS);
    Xdo(display, "key ctrl+r");  // Record asks for a new file first
    Pause(2 * UI_STEP_MS);
    Xdo(display, "type --delay 5 " + logPath.string());
    Xdo(display, "key Return");
}

std::optional<RunResult> RunOnce(const PrivateXvfb& xvfb, const std::string& app, bool bChart, int settleMs,
                                 int measureS, const std::string& screenshot)
{
    SimProcess sim;
    if (!StartSimulatorProcess(sim))
        return std::nullopt;
    char dirTemplate[] = "/tmp/vorneth-live-cpu-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        StopSimulatorProcess(sim);
        return std::nullopt;
    }
    const fs::path home = dirTemplate;
    WriteSettings(home, sim.path, bChart);
    const fs::path logPath = home / "live.csv";

    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<RunResult> result;
    std::string window = Xdo(xvfb.Display(), "search --sync --onlyvisible --name '^Vorneth'");
    window = window.substr(0, window.find('\n'));
    if (!window.empty()) {
        DriveAsUser(xvfb.Display(), window, logPath);
        Pause(settleMs);
        const long lines0 = CountLines(logPath);
        const long all0 = ReadCpuTicks(pid), gui0 = ReadThreadCpuTicks(pid, pid);
        const auto start = Clock::now();
        Pause(measureS * 1000);
        const double seconds = MsSince(start) / 1000.0;
        const long all1 = ReadCpuTicks(pid), gui1 = ReadThreadCpuTicks(pid, pid);
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        RunResult r;
        r.bChart = bChart;
        r.programPct = 100.0 * double(all1 - all0) / tick / seconds;
        r.guiPct = 100.0 * double(gui1 - gui0) / tick / seconds;
        r.rssKb = ReadRssKb(pid);
        r.rowsPerSecond = double(CountLines(logPath) - lines0) / seconds;
        if (!screenshot.empty())
            std::system(("DISPLAY=" + xvfb.Display() + " import -window root " + screenshot).c_str());
        result = r;
    }
    StopChild(pid);
    StopSimulatorProcess(sim);
    fs::remove_all(home);
    return result;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> v)
{
    return Percentile(std::move(v), 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_live_cpu", argc, argv);
    const std::string app = argc > 1 ? argv[1] : VORNETH_APP_PATH;
    const int runs = report.Length(argc > 2 ? std::max(1, std::atoi(argv[2])) : DEFAULT_RUNS, 1);
    const int measureS = report.Length(argc > 3 ? std::max(1, std::atoi(argv[3])) : DEFAULT_MEASURE_S, SMOKE_MEASURE_S);
    const int settleMs = report.Length(SETTLE_MS, SMOKE_SETTLE_MS);
    // Where the last run of each case leaves a picture of the screen; none when unset.
    const char* pShots = std::getenv("BENCH_SCREENSHOT_DIR");

    PrivateXvfb xvfb;
    if (!xvfb.Start()) {
        std::fprintf(stderr, "bench_live_cpu: could not start Xvfb\n");
        return 1;
    }
    std::printf("%s on Xvfb %s, four rows at the paced line's rate, recording; %d s measured per run\n",
                app.c_str(), xvfb.Display().c_str(), measureS);
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::vector<RunResult> results;
    for (int i = 0; i < runs; ++i) {
        for (bool bChart : {false, true}) {
            const std::string shot =
                pShots && i == runs - 1 ? std::string(pShots) + (bChart ? "/live-chart.png" : "/live-list.png") : "";
            if (auto r = RunOnce(xvfb, app, bChart, settleMs, measureS, shot)) {
                std::printf("  chart %-5s program %5.2f %%  GUI thread %5.2f %%  RSS %6.1f MB  %5.2f rows/s\n",
                            bChart ? "shown" : "off", r->programPct, r->guiPct, r->rssKb / 1024.0, r->rowsPerSecond);
                std::fflush(stdout);
                results.push_back(*r);
            } else {
                std::printf("  chart %-5s: the window did not come up\n", bChart ? "shown" : "off");
            }
        }
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
    for (bool bChart : {false, true}) {
        std::vector<double> program, gui, rows;
        for (const RunResult& r : results) {
            if (r.bChart == bChart) {
                program.push_back(r.programPct);
                gui.push_back(r.guiPct);
                rows.push_back(r.rowsPerSecond);
            }
        }
        const std::string title = bChart ? "chart shown" : "chart off";
        report.ExpectCounted(title + ", runs with a window", static_cast<double>(program.size()));
        report.ExpectCounted(title + ", rows recorded in the least of its runs",
                             rows.empty() ? 0.0 : *std::min_element(rows.begin(), rows.end()));
        report.ExpectCounted(title + ", the program's CPU", Median(program));
        if (!program.empty())
            std::printf("chart %-5s median of %zu: program %.2f %% of a core (min %.2f, max %.2f), GUI thread %.2f %%\n",
                        bChart ? "shown" : "off", program.size(), Median(program),
                        *std::min_element(program.begin(), program.end()),
                        *std::max_element(program.begin(), program.end()), Median(gui));
    }
    return report.ExitStatus();
}
