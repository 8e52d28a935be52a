// Damaged logs through vorneth-cli log info: a log keeps every row that is
// whole, says where it was damaged, and is refused only when no row at all
// can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "logfile/LogDescription.h"
#include "logfile/LogLoader.h"

#include "tests/logfile/LogFixtures.h"
#include "tests/support/CommandTest.h"

using namespace LogFixtures;

namespace {

class DamagedLogTest : public CCommandTest {
protected:
    static CommandResult Run(const CliArgs& args) { return RunCaptured(RunLogCommand, args); }
};

// "Time,RPM" and rows at 0.00, 0.01, ... seconds.
std::string GoodRows(int rows)
{
    std::string text = "Time,RPM\n";
    for (int i = 0; i < rows; ++i)
        text += std::to_string(i / 100) + "." + (i % 100 < 10 ? "0" : "") + std::to_string(i % 100) + "," +
                std::to_string(800 + i) + "\n";
    return text;
}

struct DamagedCase {
    const char* name;
    std::string bytes;
    std::size_t rows;
    std::vector<std::string> lines;  // each found in the description, in order
};

std::vector<DamagedCase> DamagedCases()
{
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 73 + 11) % 256 == 0 ? 1 : (i * 73 + 11) % 256);
    std::vector<DamagedCase> cases = {
        // A writer that died inside the time field: the row goes whole.
        {"cut-time.csv", "Time,RPM\n10.00,1\n10.01,2\n10.0", 2, {"Segments: 1\n", "Rows: 2 (last row cut short)\n"}},
        {"cut-digit.csv", "Time,RPM\n10.00,1\n10.01,2\n1", 2, {"Segments: 1\n", "Rows: 2 (last row cut short)\n"}},
        {"cut-point.csv", "Time,RPM\n10.00,1\n10.01,2\n10.", 2, {"Segments: 1\n", "Rows: 2 (last row cut short)\n"}},
        // A logger restarted: the rows after it are a segment of their own.
        {"back.csv", "Time,RPM\n0.1,1\n0.2,2\n0.3,3\n0.15,4\n0.25,5\n", 5,
         {"Segments: 2\n", "  Segment 2: header at line 1, 2 rows, 0.300 s to 0.400 s, 1 channels\n", "Rows: 5\n",
          "Damaged: time went back at line 5: new segment\n", "Duration: 0.300 s\n"}},
        // A crash or a power cut leaves zero bytes after the last row.
        {"zeros.csv", GoodRows(50) + std::string(4096, '\0'), 50,
         {"Rows: 50\n", "Damaged: line 52: binary data; the 50 rows before it are read\n", "Last: 0.490 s\n"}},
        {"zeros-in-row.csv", GoodRows(50) + "0.5" + std::string(4096, '\0'), 50,
         {"Rows: 50 (last row cut short)\n", "Damaged: line 52: binary data; the 50 rows before it are read\n"}},
        {"garbage.csv", GoodRows(50) + garbage, 50,
         {"Rows: 50\n", "Damaged: line 52: binary data; the 50 rows before it are read\n"}},
        // A line past the limit is passed over, the rows after it read.
        {"long-line.csv", "Time,RPM\n0,1\n" + std::string(3 << 20, '7') + "\n1,2\n2,3\n", 3,
         {"Rows: 3\n", "Skipped: 1 line (line 3: a line is longer than 1 MiB)\n"}},
        {"long-first-row.csv", "Time,RPM\n" + std::string(3 << 20, '7') + "\n1,2\n2,3\n", 2,
         {"Rows: 2\n", "Skipped: 1 line (line 2: a line is longer than 1 MiB)\n"}},
        {"long-preamble-line.csv", "Logger 2.0\n" + std::string(3 << 20, '*') + "\nTime,RPM\n1,2\n2,3\n", 2,
         {"  Segment 1: header at line 3, 2 rows", "Rows: 2\n"}},
        {"wide-row.csv", "Time,RPM\n0,1\n1,2,3\n2,3\n", 2,
         {"Rows: 2\n", "Skipped: 1 line (line 3: the row has 3 fields, the header 2)\n"}},
        // The program's own log with a crash's tail.
        {"own.csv",
         Block({{u"Engine Speed", u"RPM"}}) + Row({9, 41, 7, 250}, {"2500"}) + Row({9, 41, 7, 500}, {"2600"}) +
             std::string(512, '\0'), 2,
         {"Rows: 2\n", "Damaged: line 6: binary data; the 2 rows before it are read\n"}},
    };
    // Zero bytes in the first or the second half of a file read on two
    // threads: nothing after them is read.
    const std::string large = GoodRows(600'000);
    for (const double share : {0.25, 0.75}) {
        const std::size_t at = large.find('\n', static_cast<std::size_t>(large.size() * share)) + 1;
        const auto before = static_cast<std::size_t>(std::count(large.begin(), large.begin() + at, '\n'));
        cases.push_back({share < 0.5 ? "zeros-first-half.csv" : "zeros-second-half.csv",
                         large.substr(0, at) + std::string(4096, '\0') + large.substr(at), before - 1,
                         {"Damaged: line " + std::to_string(before + 1) + ": binary data; the " +
                          std::to_string(before - 1) + " rows before it are read\n"}});
    }
    return cases;
}

// The lines in text, in order.
void ExpectLinesInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found == std::string::npos ? at : found + line.size();
    }
}

TEST_F(DamagedLogTest, InfoKeepsWhatIsWhole)
{
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        const CommandResult r = Run({"info", Write(c.name, c.bytes)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("Rows: " + std::to_string(c.rows)), std::string::npos) << r.out;
        ExpectLinesInOrder(r.out, c.lines);
    }
}

// The viewer loads through CLogLoader and shows DescribeLog as File Info.
TEST_F(DamagedLogTest, TheViewersLoaderKeepsWhatIsWhole)
{
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        CLogLoader loader(Write(c.name, c.bytes));
        while (!loader.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LogLoadResult result = loader.Take();
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<CLogSampleSource>>(result))
            << std::get<LogReadError>(result).Message();
        const LogData& log = std::get<std::unique_ptr<CLogSampleSource>>(result)->Data();
        EXPECT_EQ(log.RowCount(), c.rows);
        EXPECT_TRUE(std::is_sorted(log.times.begin(), log.times.end()));
        std::string info;
        for (const std::string& line : DescribeLog(log))
            info += line + "\n";
        ExpectLinesInOrder(info, c.lines);
    }
}

TEST_F(DamagedLogTest, RefusedOnlyWhenNoRowCanBeRead)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"header-then-zeros.csv", "Time,RPM\n" + std::string(4096, '\0'),
         "line 2: binary data (a zero byte), not a text log"},
        {"zeros.csv", std::string(4096, '\0'), "line 1: binary data (a zero byte), not a text log"},
        {"one-cut-row.csv", "Time,RPM\n10.0", "line 1: the header has no data rows after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        const CommandResult r = Run({"info", path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "vorneth-cli log: " + path + ": " + c.message + "\n");
    }
}

}  // namespace
