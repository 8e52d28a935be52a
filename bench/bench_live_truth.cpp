// Report: a recording in the real window while its inputs come and go, and a
// check of the file it wrote. The program runs under its own Xvfb with the ECU
// simulator and a ZT-2 simulator (the vorneth-ecusim command) as child
// processes, each behind a link that stands for its adapter's stable name;
// xdotool connects and records as a user would, with the rows already ticked
// in the settings. During the run the ZT-2 controller is killed and started
// again twice and the ECU simulator once; each time is written to an events
// file. Exit while recording ends the run ("Stop recording and exit?", Yes).
// Then the log is checked (LiveLogCheck.h): no cut row, and no value of an
// input written while it was gone. Screenshots of each phase are kept.
//
//   bench_live_truth [minutes] [output folder]
//   bench_live_truth --smoke [output folder]   (the same schedule in ten seconds)
//
// Prints the check's figures and its verdict; exits 1 when the log fails, so
// that it can be run again after a change. Everything it wrote stays in the
// output folder (default: a new folder under /tmp; after a smoke run that
// passed, it goes).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "bench/LiveLogCheck.h"
#include "bench/ProgramProcess.h"
#include "bench/ReportRun.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

constexpr int DEFAULT_MINUTES = 10;
constexpr double SMOKE_RUN_SECONDS = 10.0;
// The COM numbers the program is told, and those the simulators register
// for themselves (in a settings store of their own, out of the program's way).
constexpr int ECU_COM_PORT = 200;
constexpr int WIDEBAND_COM_PORT = 201;
constexpr int SIM_ECU_COM_PORT = 230;
constexpr int SIM_WIDEBAND_COM_PORT = 231;
// A simulator prints its COM number and device at once; a slow start is a broken one.
constexpr int SIM_START_LIMIT_MS = 10000;
// Time for a menu, a dialog or a click to take effect before the next key.
constexpr int UI_STEP_MS = 600;
// The link start-up and the first cycles, before the schedule begins.
constexpr int SETTLE_MS = 8000, SMOKE_SETTLE_MS = 3000;
// How long the window may take to finish its last row and close.
constexpr int EXIT_LIMIT_MS = 15000;
// Where the menus are, in pixels from the frame's top left corner (the frame
// sits at the origin of a screen without a window manager).
constexpr int MENU_LOG_X = 18, MENU_SCAN_X = 60, MENU_Y = 8;

// The rows ticked: four ECU parameters and two wideband channels.
const char* const TICKED =
    "Engine Speed, Vehicle Speed, Coolant Temperature, TPS Voltage, ZT-2 AFR, ZT-2 EGT";

double LocalSecondsOfDay()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

// A simulator in a child process: the vorneth-ecusim command, as a user starts it.
class CSimChild {
public:
    CSimChild(std::string program, bool bZt2, int nComPort, fs::path configHome)
        : m_program(std::move(program)), m_bZt2(bZt2), m_nComPort(nComPort), m_configHome(std::move(configHome))
    {
    }
    ~CSimChild() { Kill(); }

    // Starts it and reads the device it serves; empty when it did not start.
    std::string Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
            const std::string com = std::to_string(m_nComPort);
            if (m_bZt2)
                execl(m_program.c_str(), m_program.c_str(), "--zt2", "--com", com.c_str(), static_cast<char*>(nullptr));
            else
                execl(m_program.c_str(), m_program.c_str(), "--com", com.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        const auto start = Clock::now();
        char c = 0;
        while (MsSince(start) < SIM_START_LIMIT_MS && read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        const auto space = line.find(' ');
        return space == std::string::npos ? std::string() : line.substr(space + 1);
    }
    // As a crash or a pulled plug: no goodbye.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    std::string m_program;
    bool m_bZt2;
    int m_nComPort;
    fs::path m_configHome;
    pid_t m_pid = -1;
};

// Points a stable name at the simulator's device, as a by-id link does at an
// adapter: replaced in one step, never missing.
bool PointLink(const fs::path& link, const std::string& device)
{
    const fs::path fresh = link.string() + ".new";
    std::error_code ec;
    fs::remove(fresh, ec);
    fs::create_symlink(device, fresh, ec);
    if (ec)
        return false;
    fs::rename(fresh, link, ec);
    return !ec;
}

void WriteSettings(const fs::path& configHome, const fs::path& ecuLink, const fs::path& widebandLink)
{
    fs::create_directories(configHome / "Halvernik");
    std::ofstream(configHome / "Halvernik" / "Vorneth.conf")
        << "[Ports]\nCOM" << ECU_COM_PORT << "=" << ecuLink.string() << "\nCOM" << WIDEBAND_COM_PORT << "="
        << widebandLink.string() << "\n\n[Protocol]\nCOM%20Port=" << ECU_COM_PORT
        << "\nProtocol=4\nImperial%20Units=0\nManufacturer=Subaru\nVehicle=Legacy SS\nAuxiliary%20Protocol=1\n"
           "Auxiliary%20Port="
        << WIDEBAND_COM_PORT << "\n\n[Ticked]\nSubaru%20Legacy%20SS=" << TICKED
        << "\n\n[View]\nChart%20Pane=1\n\n[Window]\nLeft=0\nTop=0\nWidth=1280\nHeight=800\nMaximized=0\n";
}

void ClickMenu(const std::string& display, const std::string& window, int x, const std::string& key)
{
    Xdo(display, "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(MENU_Y) + " click 1");
    Pause(UI_STEP_MS);
    Xdo(display, "key " + key);
    Pause(UI_STEP_MS);
}

void Screenshot(const std::string& display, const fs::path& file)
{
    std::system(("DISPLAY=" + display + " import -window root " + file.string() + " 2>/dev/null").c_str());
}

std::optional<fs::path> NewestLog(const fs::path& folder)
{
    std::optional<fs::path> newest;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("log-", 0) == 0 && entry.path().extension() == ".csv" &&
            (!newest || fs::last_write_time(entry.path()) > fs::last_write_time(*newest)))
            newest = entry.path();
    }
    return newest;
}

class CEventLog {
public:
    explicit CEventLog(const fs::path& path) : m_out(path) { m_out << "# seconds-of-day input change\n"; }
    void Note(const char* input, const char* change)
    {
        char line[64];
        std::snprintf(line, sizeof line, "%.3f %s %s\n", LocalSecondsOfDay(), input, change);
        m_out << line << std::flush;
        std::printf("  %s", line);
        std::fflush(stdout);
    }

private:
    std::ofstream m_out;
};

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_live_truth", argc, argv);
    // A smoke run takes no length: its only argument is the folder.
    const int folderArg = report.IsSmoke() ? 1 : 2;
    const double runSeconds =
        report.Length(60.0 * (argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_MINUTES), SMOKE_RUN_SECONDS);
    fs::path out = argc > folderArg ? fs::path(argv[folderArg]) : fs::path();
    const bool bOwnFolder = out.empty();
    if (bOwnFolder) {
        char dirTemplate[] = "/tmp/vorneth-live-truth-XXXXXX";
        if (!mkdtemp(dirTemplate))
            return 2;
        out = dirTemplate;
    }
    fs::create_directories(out);
    const fs::path home = fs::absolute(out);
    const fs::path simConfig = home / "sim-config";
    const fs::path ecuLink = home / "ecu-adapter", widebandLink = home / "wideband-adapter";

    PrivateXvfb xvfb;
    if (!xvfb.Start()) {
        std::fprintf(stderr, "bench_live_truth: could not start Xvfb\n");
        return 2;
    }
    CSimChild ecu(VORNETH_ECUSIM_PATH, false, SIM_ECU_COM_PORT, simConfig);
    CSimChild zt2(VORNETH_ECUSIM_PATH, true, SIM_WIDEBAND_COM_PORT, simConfig);
    const std::string ecuDevice = ecu.Start(), zt2Device = zt2.Start();
    if (ecuDevice.empty() || zt2Device.empty() || !PointLink(ecuLink, ecuDevice) ||
        !PointLink(widebandLink, zt2Device)) {
        std::fprintf(stderr, "bench_live_truth: the simulators did not start\n");
        return 2;
    }
    WriteSettings(home, ecuLink, widebandLink);

    const pid_t app = fork();
    if (app == 0) {
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        setenv("HOME", home.c_str(), 1);  // the log's Save As starts here
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        const fs::path runtime = home / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        execl(VORNETH_APP_PATH, VORNETH_APP_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string window = Xdo(xvfb.Display(), "search --sync --onlyvisible --name '^Vorneth'");
    window = window.substr(0, window.find('\n'));
    if (window.empty()) {
        std::fprintf(stderr, "bench_live_truth: the window did not come up\n");
        StopChild(app);
        return 2;
    }
    std::printf("%s on Xvfb %s for %.1f min; files in %s\n", VORNETH_APP_PATH, xvfb.Display().c_str(),
                runSeconds / 60.0, home.c_str());
    ClickMenu(xvfb.Display(), window, MENU_SCAN_X, "c");  // Scan > Connect
    Pause(report.Length(SETTLE_MS, SMOKE_SETTLE_MS));
    Xdo(xvfb.Display(), "key ctrl+r");  // Record: Save As proposes a new log in the home folder
    Pause(2 * UI_STEP_MS);
    Xdo(xvfb.Display(), "key Return");
    Pause(UI_STEP_MS);
    Screenshot(xvfb.Display(), home / "1-recording.png");

    CEventLog events(home / "events.txt");
    const auto start = Clock::now();
    const double runMs = runSeconds * 1000.0;
    auto waitUntil = [&](double fraction) {
        while (MsSince(start) < fraction * runMs)
            Pause(100);
    };
    // The wideband controller twice, then the ECU once, each gone a tenth of the run.
    struct Step {
        double at;
        bool bEcu;
        bool bUp;
        const char* screenshot;
    };
    const Step steps[] = {
        {0.15, false, false, nullptr}, {0.20, false, false, "2-wideband-gone.png"}, {0.25, false, true, nullptr},
        {0.45, false, false, nullptr}, {0.55, false, true, nullptr},
        {0.70, true, false, nullptr},  {0.75, true, false, "3-ecu-gone.png"},       {0.80, true, true, nullptr},
        {0.90, false, false, "4-after.png"},
    };
    for (const Step& step : steps) {
        waitUntil(step.at);
        if (step.screenshot) {
            Screenshot(xvfb.Display(), home / step.screenshot);
            continue;
        }
        CSimChild& sim = step.bEcu ? ecu : zt2;
        const char* input = step.bEcu ? "ecu" : "wideband";
        if (!step.bUp) {
            events.Note(input, "down");
            sim.Kill();
            // An adapter's stable name goes with it; the terminal it named may
            // soon be another program's.
            std::error_code ec;
            fs::remove(step.bEcu ? ecuLink : widebandLink, ec);
            continue;
        }
        const std::string device = sim.Start();
        if (device.empty() || !PointLink(step.bEcu ? ecuLink : widebandLink, device))
            std::fprintf(stderr, "bench_live_truth: the %s simulator did not start again\n", input);
        events.Note(input, "up");
    }
    waitUntil(1.0);

    // Exit while recording: the window asks, Yes ends the recording with a
    // whole row and closes.
    ClickMenu(xvfb.Display(), window, MENU_LOG_X, "x");
    Screenshot(xvfb.Display(), home / "5-exit-asks.png");
    Xdo(xvfb.Display(), "key alt+y");
    const auto exitStart = Clock::now();
    int status = 0;
    while (waitpid(app, &status, WNOHANG) == 0 && MsSince(exitStart) < EXIT_LIMIT_MS)
        Pause(100);
    const bool bExited = waitpid(app, &status, WNOHANG) != 0 || WIFEXITED(status);
    if (!bExited) {
        std::printf("  the window did not close within %d s of Exit\n", EXIT_LIMIT_MS / 1000);
        StopChild(app);
    }

    const std::optional<fs::path> log = NewestLog(home);
    if (!log) {
        std::printf("no log was written\n");
        return 1;
    }
    std::ifstream in(*log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<InputEvent> inputEvents;
    std::string error;
    ReadInputEvents((home / "events.txt").string(), inputEvents, error);
    const LiveLogReport check = CheckLiveLog(bytes, inputEvents, LiveLogCheckOptions{});
    std::printf("log %s, %zu bytes\n", log->c_str(), bytes.size());
    for (const std::string& remark : check.remarks)
        std::printf("  %s\n", remark.c_str());
    for (const std::string& failure : check.failures)
        std::printf("  FAIL %s\n", failure.c_str());
    std::printf("%s\n", check.bPassed && bExited ? "passed" : "FAILED");
    report.ExpectCounted("inputs gone and back", static_cast<double>(inputEvents.size()));
    report.ExpectCounted("rows in the log", static_cast<double>(check.rows));
    report.ExpectDone("the log's check", check.bPassed);
    report.ExpectDone("the window's close after Exit", bExited);
    const int exitStatus = report.ExitStatus();
    if (report.IsSmoke() && bOwnFolder && exitStatus == 0)
        fs::remove_all(home);
    return exitStatus;
}
