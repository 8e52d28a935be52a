// Start-up report of the window program: starts the real binary under a
// private Xvfb, again and again, and reports how long it takes from exec to
// the first window being mapped and to its first pixels being painted; then
// the resident memory and the CPU use of the idle program. Three cases: a
// stored selection (the frame comes first), the same with 20 definitions
// files of the largest embedded vehicle's size in the user's data folder,
// and a first start (Log Setup comes first). The user's data folder is
// otherwise empty. It reports figures; it does not pass or fail.
//
//   bench_startup [path/to/vorneth] [runs]
//   bench_startup --smoke [path/to/vorneth]   (one run of each case)
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProgramProcess.h"
#include "bench/ReportRun.h"
#include "bench/UserDefinitionFiles.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

// Bounds every wait: a program that has not shown a window by then is broken.
constexpr int WINDOW_WAIT_MS = 10000;
// How long the program settles before its memory is read, and how long its
// idle CPU use is watched.
struct IdleWatch {
    int settleMs;
    int watchMs;
};
constexpr IdleWatch IDLE_WATCH{1500, 5000}, SMOKE_IDLE_WATCH{500, 1000};
constexpr int DEFAULT_RUNS = 10;

struct RunResult {
    double mappedMs = 0;
    double paintedMs = 0;
    long rssKb = -1;
    double idleCpuPct = -1;
};

// Waits for the first top-level window to be mapped; 0 when none was.
xcb_window_t WaitForMappedWindow(xcb_connection_t* pConn, Clock::time_point start)
{
    pollfd pfd{xcb_get_file_descriptor(pConn), POLLIN, 0};
    while (MsSince(start) < WINDOW_WAIT_MS) {
        while (xcb_generic_event_t* pEvent = xcb_poll_for_event(pConn)) {
            const bool bMap = (pEvent->response_type & 0x7F) == XCB_MAP_NOTIFY;
            const xcb_window_t window = bMap ? reinterpret_cast<xcb_map_notify_event_t*>(pEvent)->window : 0;
            free(pEvent);
            if (window)
                return window;
        }
        poll(&pfd, 1, 5);
    }
    return 0;
}

// True once any pixel of the window's middle row is no longer black.
bool IsPainted(xcb_connection_t* pConn, xcb_window_t window, std::uint16_t width, std::uint16_t height)
{
    auto cookie = xcb_get_image(pConn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, std::int16_t(height / 2), width, 1, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(xcb_get_image_reply(pConn, cookie, nullptr), free);
    if (!reply)
        return false;
    const std::uint8_t* p = xcb_get_image_data(reply.get());
    const int n = xcb_get_image_data_length(reply.get());
    return std::any_of(p, p + n, [](std::uint8_t b) { return b != 0; });
}

// A selection the program accepts at start-up: the first embedded vehicle.
void WriteStoredSelection(const fs::path& configHome)
{
    fs::create_directories(configHome / "Halvernik");
    std::ofstream(configHome / "Halvernik" / "Vorneth.conf")
        << "[Protocol]\nCOM%20Port=1\nProtocol=4\nImperial%20Units=0\nManufacturer=Subaru\n"
           "Vehicle=Legacy SS\nAuxiliary%20Protocol=0\nAuxiliary%20Port=-1\n";
}

// How many definitions files the user of the second case has.
constexpr int USER_DEFINITION_FILES = 20;

// The idle program is watched when idle is given.
std::optional<RunResult> RunOnce(xcb_connection_t* pConn, const std::string& display, const std::string& app,
                                 bool bStoredSelection, int userFiles, std::optional<IdleWatch> idle)
{
    char dirTemplate[] = "/tmp/vorneth-startup-XXXXXX";
    if (!mkdtemp(dirTemplate))
        return std::nullopt;
    const fs::path configHome = dirTemplate;
    if (bStoredSelection)
        WriteStoredSelection(configHome);
    // The same folder serves as the user's data folder.
    if (userFiles > 0)
        WriteUserDefinitionFiles(configHome / "vorneth" / "definitions", userFiles);

    xcb_flush(pConn);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        setenv("XDG_DATA_HOME", configHome.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", configHome.c_str(), 1);
        execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<RunResult> result;
    if (const xcb_window_t window = WaitForMappedWindow(pConn, start)) {
        RunResult r;
        r.mappedMs = MsSince(start);
        auto geometry = xcb_get_geometry_reply(pConn, xcb_get_geometry(pConn, window), nullptr);
        const std::uint16_t width = geometry ? geometry->width : 1, height = geometry ? geometry->height : 1;
        free(geometry);
        while (MsSince(start) < WINDOW_WAIT_MS && !IsPainted(pConn, window, width, height))
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        r.paintedMs = MsSince(start);
        if (idle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(idle->settleMs));
            r.rssKb = ReadRssKb(pid);
            const long before = ReadCpuTicks(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(idle->watchMs));
            const long after = ReadCpuTicks(pid);
            r.idleCpuPct = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / (idle->watchMs / 1000.0);
        }
        result = r;
    }
    StopChild(pid);
    fs::remove_all(configHome);
    return result;
}

void Report(const char* title, std::vector<RunResult> results, int idleWatchMs)
{
    if (results.empty()) {
        std::printf("%s: no window appeared\n", title);
        return;
    }
    auto median = [&](double RunResult::*field) {
        std::vector<double> v;
        for (const RunResult& r : results)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return std::make_pair(v[v.size() / 2], std::make_pair(v.front(), v.back()));
    };
    const auto [mapped, mappedRange] = median(&RunResult::mappedMs);
    const auto [painted, paintedRange] = median(&RunResult::paintedMs);
    std::printf("%s (%zu runs)\n", title, results.size());
    std::printf("  exec -> window mapped   median %6.1f ms  (min %6.1f, max %6.1f)\n", mapped, mappedRange.first,
                mappedRange.second);
    std::printf("  exec -> first painted   median %6.1f ms  (min %6.1f, max %6.1f)\n", painted, paintedRange.first,
                paintedRange.second);
    for (const RunResult& r : results)
        if (r.rssKb >= 0)
            std::printf("  resident memory %.1f MB, idle CPU %.2f %% over %.1f s\n", r.rssKb / 1024.0, r.idleCpuPct,
                        idleWatchMs / 1000.0);
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_startup", argc, argv);
    const std::string app = argc > 1 ? argv[1] : VORNETH_APP_PATH;
    const int runs = report.Length(argc > 2 ? std::max(1, std::atoi(argv[2])) : DEFAULT_RUNS, 1);
    const IdleWatch idleWatch = report.Length(IDLE_WATCH, SMOKE_IDLE_WATCH);

    PrivateXvfb xvfb;
    if (!xvfb.Start()) {
        std::fprintf(stderr, "bench_startup: could not start Xvfb\n");
        return 1;
    }
    xcb_connection_t* pConn = xcb_connect(xvfb.Display().c_str(), nullptr);
    if (xcb_connection_has_error(pConn)) {
        std::fprintf(stderr, "bench_startup: could not connect to %s\n", xvfb.Display().c_str());
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(pConn)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(pConn, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(pConn);

    std::printf("%s on Xvfb %s\n", app.c_str(), xvfb.Display().c_str());
    const struct {
        const char* title;
        bool bStored;
        int userFiles;
    } cases[] = {
        {"Stored selection: the frame", true, 0},
        {"Stored selection, 20 user definitions files: the frame", true, USER_DEFINITION_FILES},
        {"First start: Log Setup", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<RunResult> results;
        // The first run fills the page cache; the others are those of a user
        // who has started the program before.
        if (!report.IsSmoke())
            if (auto first = RunOnce(pConn, xvfb.Display(), app, c.bStored, c.userFiles, std::nullopt))
                std::printf("First run: painted after %.1f ms\n", first->paintedMs);
        const bool bWatchIdle = c.bStored && c.userFiles == 0;
        for (int i = 0; i < runs; ++i)
            if (auto r = RunOnce(pConn, xvfb.Display(), app, c.bStored, c.userFiles,
                                 bWatchIdle && i == runs - 1 ? std::optional(idleWatch) : std::nullopt))
                results.push_back(*r);
        Report(c.title, results, idleWatch.watchMs);
        report.ExpectCounted(std::string(c.title) + ", windows shown", static_cast<double>(results.size()));
        if (bWatchIdle)
            report.ExpectCounted(std::string(c.title) + ", resident memory",
                                 results.empty() ? 0.0 : static_cast<double>(results.back().rssKb));
    }
    xcb_disconnect(pConn);
    return report.ExitStatus();
}
