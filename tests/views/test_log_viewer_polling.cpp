// The logger keeps polling while a large log opens in the viewer: the live
// list polls the simulated ECU through the real SSM1 protocol, and the
// polling goes on while the log is read. Building and first drawing the
// strips happen on the window's thread; their pause is reported.
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "logfile/LogSampleSource.h"
#include "tests/support/EventLoopWait.h"
#include "views/LogViewerWindow.h"
#include "LogViewSimRig.h"

namespace {

// The link start-up alone takes up to two and a half seconds.
constexpr int LINK_AND_VALUES_MS = 10000;
// Cycles timed before the log opens, to know the usual cycle.
constexpr int CYCLES_BEFORE = 20;
constexpr int CYCLES_AFTER = 10;
constexpr int LOG_ROWS = 800'000;

std::string WriteLargeLog()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorneth-polling-" + std::to_string(::getpid()) + ".csv")).string();
    std::ofstream out(path, std::ios::binary);
    out << "\r\n\r\nTime";
    for (int c = 0; c < 12; ++c)
        out << ",\"Channel " << c << "\"";
    out << "\r\nhh:mm:ss.sss";
    for (int c = 0; c < 12; ++c)
        out << ",\"u\"";
    char line[256];
    for (int row = 0; row < LOG_ROWS; ++row) {
        const int ms = row * 40 % 86'400'000;
        int length = std::snprintf(line, sizeof line, "\r\n%2d:%02d:%02d.%03d", ms / 3'600'000, ms / 60'000 % 60,
                                   ms / 1000 % 60, ms % 1000);
        for (int c = 0; c < 12; ++c)
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), ",%d.%d",
                                    (row * (c + 3)) % 5000, row % 10);
        out.write(line, length);
    }
    return path;
}

class LogViewerPollingTest : public LogViewSimulatorTest {
protected:
    // An ECU that answers as fast as the line takes it: many cycles fit in
    // the reading on any machine, so a pause in the polling shows.
    LogViewerPollingTest() : LogViewSimulatorTest({.paced = false}) {}

    // Runs the event loop until done(), noting when each polling cycle began.
    template <typename Done>
    bool TimeCycles(Done done, int limitMs)
    {
        return WaitForCondition(
            [&] {
                const int rows = view.GetCycleCount();
                justStarted = rows != lastRows;
                if (justStarted) {
                    cycleStarts.push_back(clock.elapsed());
                    lastRows = rows;
                }
                return done();
            },
            limitMs, 1);
    }

    QElapsedTimer clock;
    std::vector<qint64> cycleStarts;
    int lastRows = -1;
    bool justStarted = false;  // a cycle began since the check before
};

TEST_F(LogViewerPollingTest, ALargeLogOpensWithoutPausingThePolling)
{
    const std::string path = WriteLargeLog();
    CLogViewerWindow window;
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(pSsm1->Connect());
    clock.start();
    ASSERT_TRUE(TimeCycles([&] { return cycleStarts.size() > CYCLES_BEFORE; }, LINK_AND_VALUES_MS * 2));
    std::vector<qint64> steps;
    for (std::size_t i = 1; i < cycleStarts.size(); ++i)
        steps.push_back(cycleStarts[i] - cycleStarts[i - 1]);
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    const qint64 usualCycleMs = steps[steps.size() / 2];

    const std::size_t firstDuring = cycleStarts.size() - 1;
    QSignalSpy opened(&window, &CLogViewerWindow::OpenFinished);
    const qint64 openedAt = clock.elapsed();
    window.BeginOpen(QString::fromStdString(path));
    std::size_t cyclesAtOpen = 0;
    qint64 readingMs = 0;
    ASSERT_TRUE(TimeCycles(
        [&] {
            if (opened.isEmpty())
                return false;
            // The first cycle seen after the log showed may have waited for
            // the strips: its gap belongs to the showing.
            if (cyclesAtOpen == 0) {
                cyclesAtOpen = cycleStarts.size() + (justStarted ? 0 : 1);
                readingMs = clock.elapsed() - openedAt;
            }
            return cycleStarts.size() >= cyclesAtOpen + CYCLES_AFTER;
        },
        120'000));
    std::filesystem::remove(path);
    ASSERT_EQ(opened.takeFirst().at(0).toString(), "");
    EXPECT_EQ(window.Source()->Data().RowCount(), static_cast<std::size_t>(LOG_ROWS));
    qint64 longestReading = 0;
    for (std::size_t i = firstDuring + 1; i + 1 < cyclesAtOpen && i < cycleStarts.size(); ++i)
        longestReading = std::max(longestReading, cycleStarts[i] - cycleStarts[i - 1]);
    qint64 longestShowing = 0;
    for (std::size_t i = cyclesAtOpen - 1; i < cycleStarts.size(); ++i)
        longestShowing = std::max(longestShowing, cycleStarts[i] - cycleStarts[i - 1]);
    // Cycles began while the log was read: a reading on the window's thread
    // would have held the polling for all of it. The log is long enough for
    // several cycles on a fast machine; a slow one reads it slower still.
    EXPECT_GE(cyclesAtOpen, firstDuring + 3) << "reading took " << readingMs << " ms";
    // None of them waited long. A loaded machine delays a cycle by some
    // scheduling slices, which five cycles or half the reading leave room
    // for; a reading that held the polling would make one gap of all of it.
    EXPECT_LE(longestReading, std::max<qint64>(5 * usualCycleMs, readingMs / 2))
        << "usual cycle " << usualCycleMs << " ms";
    std::printf("usual cycle %lld ms; reading %lld ms, its longest cycle %lld ms; longest while showing the strips "
                "%lld ms\n",
                static_cast<long long>(usualCycleMs), static_cast<long long>(readingMs),
                static_cast<long long>(longestReading), static_cast<long long>(longestShowing));
}

}  // namespace
