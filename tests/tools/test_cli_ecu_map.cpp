// vorneth-cli ecu map run as a user runs it, against the simulated ECU: the
// map as CSV with its heading, and an unknown name refused before the port
// is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/CsvLines.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

// Each run of the tool gets up to 30 s before RunProcess gives up on it.
constexpr int RUN_BOUND_MS = 30000;

// Puts the tool's path first, so the callers pass only the arguments a user would type.
ProcessResult RunCli(std::vector<std::string> args)
{
    args.insert(args.begin(), VORNETH_CLI_PATH);
    return RunProcess(args, RUN_BOUND_MS);
}

}  // namespace

TEST(CliEcuMap, PrintsTheMapAsCsv)
{
    // Unpaced, and with live values off, so the poked bytes stay exactly as set when the tool
    // reads them.
    CEcuSimulator sim{{.paced = false}};
    sim.SetLiveValues(false);
    // A cell is a signed byte in steps of 0.25: -6 is stored as 250 and reads back as -6 * 0.25 =
    // -1.5.
    sim.Poke(EcuAddr::MAP_SPARK_TRIMS, static_cast<std::uint8_t>(-6));  // -1.5 degrees
    sim.Poke(EcuAddr::MAP_SPARK_TRIMS + 1, 49);                         // 12.25, a quarter
    sim.Poke(EcuAddr::MAP_SPARK_TRIMS + 11 * 16 - 1, 2);                // 0.5
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    const ProcessResult r = RunCli({"ecu", "--port", sim.SlavePath(), "map", "Memory - Spark Advance Trim"});
    ASSERT_TRUE(r.bStarted);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = CsvLines(r.out);
    // Five heading lines, one line of column speeds, then one line per table row.
    ASSERT_EQ(lines.size(), 5u + 1u + 11u) << r.out;
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Map", "Memory - Spark Advance Trim"}));
    ASSERT_EQ(lines[1].size(), 2u);
    EXPECT_EQ(lines[1][0], "Read");
    // The time of reading changes on every run, so only its length is checked.
    EXPECT_EQ(lines[1][1].size(), std::string("2024-05-17 14:03:22").size()) << lines[1][1];
    EXPECT_EQ(lines[2], (std::vector<std::string>{"Rows", "Engine Load - %"}));
    EXPECT_EQ(lines[3], (std::vector<std::string>{"Columns", "Engine Speed - RPM"}));
    EXPECT_EQ(lines[4], (std::vector<std::string>{"Cells", "Spark Advance Trim - \xC2\xB0" "BTDC"}));
    // The speed line starts with an empty corner cell above the row labels.
    EXPECT_EQ(lines[5].front(), "");
    EXPECT_EQ(lines[5][1], "1075");
    EXPECT_EQ(lines[5][16], "6375");
    for (int row = 0; row < 11; ++row) {
        const std::vector<std::string>& cells = lines[6 + static_cast<std::size_t>(row)];
        ASSERT_EQ(cells.size(), 17u);
        for (int col = 0; col < 16; ++col) {
            const auto raw = static_cast<std::int8_t>(sim.Peek(EcuAddr::MAP_SPARK_TRIMS + row * 16 + col));
            // One decimal, as the parameter has, and two for the quarters
            // its steps of 0.25 hold.
            char expected[16];
            // An odd raw value is a quarter and needs two decimals: raw 49 gives "12.25", while
            // raw 2 gives "0.5" with one.
            std::snprintf(expected, sizeof expected, raw % 2 != 0 ? "%.2f" : "%.1f", raw * 0.25);
            EXPECT_EQ(cells[static_cast<std::size_t>(col) + 1], expected) << row << "," << col;
        }
    }
    // First row: its load label 42, the two poked cells, and zeros elsewhere.
    EXPECT_EQ(lines[6], (std::vector<std::string>{"42", "-1.5", "12.25", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0",
                                                  "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(lines[16][16], "0.5");
}

TEST(CliEcuMap, AnUnknownNameListsTheMapsBeforeAnyPortIsOpened)
{
    for (const std::vector<std::string>& action :
         {std::vector<std::string>{"map", "Knock Counts"}, std::vector<std::string>{"map"}}) {
        // This path can never open, so exit code 2 with the list of maps shows that the name was
        // checked before any open was tried.
        std::vector<std::string> args{"ecu", "--port", "/dev/null/none"};
        args.insert(args.end(), action.begin(), action.end());
        const ProcessResult r = RunCli(args);
        ASSERT_TRUE(r.bStarted);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("\"Memory - Long Term Fuel Trims\", \"Memory - Spark Advance Trim\", "
                             "\"Memory - Knock Counts\""),
                  std::string::npos)
            << r.err;
    }
}
