// Reading a large log in two stretches on two threads gives exactly the log
// that was written, header blocks, midnight and a cut last row included; a
// reading can be watched and cancelled from another thread; a file that
// shrinks under the reader is an error, not a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include <unistd.h>

#include "logfile/LogReader.h"
#include "logfile/LogLoader.h"
#include "logfile/LogSource.h"
#include "tests/logfile/LogFixtures.h"

using namespace LogFixtures;

namespace {

// Rows of the program's own format across midnight, a new header block every
// BLOCK_ROWS rows (alternating two column sets), a state word now and then.
constexpr int ROWS = 180'000;
constexpr int BLOCK_ROWS = 997;
constexpr int START_MS = 23 * 3600 * 1000;  // an hour before midnight
constexpr int STEP_MS = 40;

double ValueOf(int row, int column)
{
    return (row * 7 + column * 13) % 1000 / 10.0;
}

std::string OwnLog(bool cutLastRow)
{
    std::string text;
    char line[128];
    for (int row = 0; row < ROWS; ++row) {
        if (row % BLOCK_ROWS == 0)
            text += row / BLOCK_ROWS % 2 == 0 ? Block({{u"A", u"V"}, {u"B", u"%"}, {u"C", u""}})
                                              : Block({{u"C", u""}, {u"A", u"V"}});
        const int ms = (START_MS + row * STEP_MS) % 86'400'000;
        int length = std::snprintf(line, sizeof line, "\r\n%2d:%02d:%02d.%03d", ms / 3'600'000, ms / 60'000 % 60,
                                   ms / 1000 % 60, ms % 1000);
        const int columns = row / BLOCK_ROWS % 2 == 0 ? 3 : 2;
        for (int c = 0; c < columns; ++c) {
            if (row % 101 == 0 && c == 0)
                length += std::snprintf(line + length, sizeof line - length, ",Heating");
            else
                length += std::snprintf(line + length, sizeof line - length, ",%.1f", ValueOf(row, c));
        }
        text.append(line, static_cast<std::size_t>(length));
    }
    if (cutLastRow)
        text += "\r\n 1:20:00.000,12";
    return text;
}

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorneth-threads-" + std::to_string(::getpid()) + "-" + name))
            .string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(LogReaderThreads, TwoStretchesReadExactlyWhatWasWritten)
{
    const std::string bytes = OwnLog(true);
    ASSERT_GT(bytes.size(), 4u << 20) << "too small to be read on two threads";
    const std::string path = WriteFile("own.csv", bytes);
    LogReadResult result = ReadLogFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(std::holds_alternative<LogData>(result)) << std::get<LogReadError>(result).Message();
    const LogData& log = std::get<LogData>(result);
    ASSERT_EQ(log.RowCount(), static_cast<std::size_t>(ROWS) + 1);
    EXPECT_TRUE(log.lastRowCut);
    ASSERT_EQ(log.segments.size(), static_cast<std::size_t>((ROWS + BLOCK_ROWS - 1) / BLOCK_ROWS));
    ASSERT_EQ(log.channels.size(), 3u);
    EXPECT_EQ(log.channels[0].name, "A");
    for (int row = 0; row < ROWS; ++row) {
        ASSERT_DOUBLE_EQ(log.times[row], (START_MS + row * STEP_MS) / 1000.0) << row;
        const bool wide = row / BLOCK_ROWS % 2 == 0;
        // Channel A is column 0 of the wide blocks and column 1 of the narrow.
        const double a = log.channels[0].values[row];
        const double c = log.channels[2].values[row];
        if (wide) {
            if (row % 101 == 0)
                ASSERT_TRUE(std::isnan(a)) << row;
            else
                ASSERT_DOUBLE_EQ(a, ValueOf(row, 0)) << row;
            ASSERT_DOUBLE_EQ(c, ValueOf(row, 2)) << row;
            ASSERT_DOUBLE_EQ(log.channels[1].values[row], ValueOf(row, 1)) << row;
        } else {
            ASSERT_DOUBLE_EQ(a, ValueOf(row, 1)) << row;
            ASSERT_TRUE(std::isnan(log.channels[1].values[row])) << row;
        }
    }
    // The cut last row kept its time and lost its only, perhaps partial, value.
    EXPECT_DOUBLE_EQ(log.times.back(), 86400.0 + 80 * 60);
    EXPECT_TRUE(std::isnan(log.channels[2].values.back()));
    for (std::size_t s = 0; s < log.segments.size(); ++s)
        ASSERT_EQ(log.segments[s].firstRow, s * BLOCK_ROWS) << s;
}

// A row wider than its header just after the second stretch begins, where
// the header is not yet known: left out and counted, as in the first.
TEST(LogReaderThreads, AWideRowInTheSecondStretchIsSkippedNotRefused)
{
    std::string bytes = OwnLog(false);
    const std::size_t at = bytes.find("\r\n", bytes.size() / 2 + 1000);
    const auto line = static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + at, '\n')) + 2;
    bytes.insert(at, "\r\n" + bytes.substr(at + 2, 12) + ",1,2,3,4,5,6");
    const LogData log = ParseOk(bytes);
    EXPECT_EQ(log.RowCount(), static_cast<std::size_t>(ROWS));
    EXPECT_EQ(log.skippedLines, 1u);
    EXPECT_EQ(log.firstSkipped.rfind("line " + std::to_string(line) + ": the row has 7 fields, its header ", 0), 0u)
        << log.firstSkipped;
}

TEST(LogReaderThreads, ACsvReadInTwoStretchesMatchesItsRows)
{
    std::string text = "Logged by a tool\nZeit [s];Drehzahl;Lambda\n";
    char line[96];
    constexpr int CSV_ROWS = 250'000;
    for (int row = 0; row < CSV_ROWS; ++row) {
        std::snprintf(line, sizeof line, "%d,%02d;%d;%d,%03d\n", row / 100, row % 100, 800 + row % 5000, 1,
                      row % 1000);
        text += line;
    }
    ASSERT_GT(text.size(), 4u << 20);
    const LogData log = ParseOk(text);
    ASSERT_EQ(log.RowCount(), static_cast<std::size_t>(CSV_ROWS));
    EXPECT_TRUE(log.decimalComma);
    EXPECT_EQ(log.separator, ';');
    for (int row = 0; row < CSV_ROWS; row += 997) {
        ASSERT_NEAR(log.times[row], row / 100.0, 1e-9);
        ASSERT_EQ(log.channels[0].values[row], 800 + row % 5000);
        ASSERT_NEAR(log.channels[1].values[row], 1 + (row % 1000) / 1000.0, 1e-12);
    }
    // A time that goes back about where the second stretch begins starts a
    // segment at its line, whichever stretch holds it, and the times after
    // it run on from where they were.
    const std::size_t middle = text.find('\n', text.size() / 2) + 1;
    std::string back = text;
    back.insert(middle, "0;1;1\n");
    const LogData restarted = ParseOk(back);
    ASSERT_EQ(restarted.segments.size(), 2u);
    EXPECT_EQ(restarted.segments[1].timeWentBackLine,
              static_cast<std::size_t>(std::count(text.begin(), text.begin() + middle, '\n')) + 1);
    EXPECT_EQ(restarted.RowCount(), static_cast<std::size_t>(CSV_ROWS) + 1);
    EXPECT_TRUE(std::is_sorted(restarted.times.begin(), restarted.times.end()));
}

TEST(LogReaderThreads, ACancelledReadingEndsPromptly)
{
    const std::string path = WriteFile("cancel.csv", OwnLog(false) + OwnLog(false));
    CLogReadControl control;
    LogReadResult result;
    std::thread reader([&] { result = ReadLogFile(path, &control); });
    control.Cancel();
    reader.join();
    std::filesystem::remove(path);
    ASSERT_TRUE(std::holds_alternative<LogReadError>(result));
    EXPECT_EQ(std::get<LogReadError>(result).reason, LOG_READ_CANCELLED);
}

TEST(LogReaderThreads, ProgressIsWatchedFromAnotherThread)
{
    const std::string path = WriteFile("progress.csv", OwnLog(false));
    CLogReadControl control;
    std::atomic<bool> done{false};
    double lastSeen = 0.0;
    bool wentBack = false;
    std::thread watcher([&] {
        while (!done.load()) {
            const double progress = control.Progress();
            wentBack = wentBack || progress < lastSeen;
            lastSeen = progress;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const LogReadResult result = ReadLogFile(path, &control);
    done.store(true);
    watcher.join();
    std::filesystem::remove(path);
    EXPECT_TRUE(std::holds_alternative<LogData>(result));
    EXPECT_FALSE(wentBack);
    EXPECT_DOUBLE_EQ(control.Progress(), 1.0);
}

// A file that is cut shorter between the moment it was measured and the
// moment its blocks are read.
class CShrinkingBytes : public ILogBytes {
public:
    explicit CShrinkingBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    bool View(std::uint64_t, std::size_t, std::string_view&) const override { return false; }
    bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t& got,
                std::string&) const override
    {
        // Only the first megabyte is still there.
        const std::uint64_t left = offset < (1u << 20) ? (1u << 20) - offset : 0;
        got = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
        std::memcpy(buffer, m_bytes.data() + offset, got);
        return true;
    }

private:
    std::string m_bytes;
};

TEST(LogReaderThreads, AFileThatShrinksWhileReadIsAnError)
{
    const LogReadResult result = ReadLogBytes(CShrinkingBytes(OwnLog(false)), nullptr);
    ASSERT_TRUE(std::holds_alternative<LogReadError>(result));
    EXPECT_NE(std::get<LogReadError>(result).reason.find("became shorter while it was read"), std::string::npos);
}

}  // namespace

namespace {

TEST(LogLoaderThreads, LoadsOnItsWorkerAndEndsWhenDestroyedMidway)
{
    const std::string path = WriteFile("loader.csv", OwnLog(false));
    {
        CLogLoader loader(path);
        while (!loader.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LogLoadResult result = loader.Take();
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<CLogSampleSource>>(result));
        EXPECT_EQ(std::get<std::unique_ptr<CLogSampleSource>>(result)->Data().RowCount(),
                  static_cast<std::size_t>(ROWS));
    }
    {
        // Dropped while its worker reads: cancels and waits, no crash.
        CLogLoader loader(path);
    }
    {
        CLogLoader loader(path);
        loader.Cancel();
        while (!loader.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LogLoadResult result = loader.Take();
        ASSERT_TRUE(std::holds_alternative<LogReadError>(result));
        EXPECT_EQ(std::get<LogReadError>(result).reason, LOG_READ_CANCELLED);
    }
    std::filesystem::remove(path);
}

}  // namespace
