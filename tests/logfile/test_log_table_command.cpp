// vorneth-cli log table: a fixture log whose per-cell means are known, binned
// on a memory map's axes and on breakpoints, and what it says about channels
// the log lacks and about calls it cannot follow.
#include <gtest/gtest.h>

#include <map>

#include "tests/logfile/LogFixtures.h"
#include "tests/support/CommandTest.h"

using namespace LogFixtures;

namespace {

// SPEEDS is the header row that KnockMapTable prints. It has 16 labels, which is the COLUMNS count
// each data row fills, so a change to one needs the same change to the other.
const char* const SPEEDS = "1075,1150,1225,1300,1400,1600,1800,2200,2600,3000,3800,4600,5400,6225,6300,6375";
// The 11 row labels here match the 11 rows that KnockMapTable's loop writes. The loop reads
// LOADS[r] and has no check on the size of this array.
const char* const LOADS[] = {"44", "46", "49", "51", "62", "73", "84", "93", "95", "97", "100"};
constexpr int COLUMNS = 16;

// The table of the knock count map with the given cells filled:
// {row, column} -> text.
std::string KnockMapTable(const std::map<std::pair<int, int>, std::string>& cells)
{
    // The header row starts with an empty corner field, so it reads ",1075,1150,…,6375".
    std::string text = std::string(",") + SPEEDS + "\n";
    for (int r = 0; r < 11; ++r) {
        text += LOADS[r];
        for (int c = 0; c < COLUMNS; ++c) {
            text += ",";
            // A cell that is not in the map is left empty. A row with no filled cells is therefore
            // its load label followed by 16 commas. For example, {{0, 0}, "2.00"} makes the first
            // data row "44,2.00" followed by 15 commas.
            if (const auto it = cells.find({r, c}); it != cells.end())
                text += it->second;
        }
        text += "\n";
    }
    return text;
}

class LogTableCommandTest : public CCommandTest {
protected:
    void SetUp() override
    {
        CCommandTest::SetUp();
        // The base SetUp runs before Write. m_log then holds what Write returns, and every test
        // passes it as the FILE argument.
        m_log = Write("knock.csv", KnockLog());
    }
    // Each test passes only its arguments and then checks exitCode, out and err on the result.
    static CommandResult Run(const CliArgs& args) { return RunCaptured(RunLogCommand, args); }

    std::string m_log;
};

}  // namespace

TEST_F(LogTableCommandTest, MeansOnTheKnockCountMap)
{
    // The value channel is named without its unit here and with its unit in StatisticsAndFilter,
    // so both forms are exercised. A good run must also leave err empty.
    const CommandResult r = Run({"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Four cells hold means. From the count, min and max cases, cell (0, 0) has 3 samples between
    // 0 and 4, so a mean of 2.00 means they sum to 6. Cell (6, 7) has 2 samples, 3 and 5, which
    // gives 4.00.
    EXPECT_EQ(r.out, KnockMapTable({{{0, 0}, "2.00"}, {{1, 1}, "6.00"}, {{6, 7}, "4.00"}, {{10, 15}, "1.00"}}));
}

TEST_F(LogTableCommandTest, StatisticsAndFilter)
{
    struct Case {
        std::vector<std::string> extra;
        std::map<std::pair<int, int>, std::string> cells;
    };
    // count, min and max print with no decimals, and the mean prints with two. The two --where
    // filters split the samples of cell (0, 0) between them (1.00 above 80, 4.00 below). A cell
    // whose rows all fall on one side stays empty on the other.
    const Case cases[] = {
        {{"--stat", "count"}, {{{0, 0}, "3"}, {{1, 1}, "1"}, {{6, 7}, "2"}, {{10, 15}, "1"}}},
        {{"--stat", "min"}, {{{0, 0}, "0"}, {{1, 1}, "6"}, {{6, 7}, "3"}, {{10, 15}, "1"}}},
        {{"--stat", "max"}, {{{0, 0}, "4"}, {{1, 1}, "6"}, {{6, 7}, "5"}, {{10, 15}, "1"}}},
        {{"--where", "Coolant Temperature>80"}, {{{0, 0}, "1.00"}, {{1, 1}, "6.00"}, {{6, 7}, "3.00"}, {{10, 15}, "1.00"}}},
        {{"--where", "Coolant Temperature<80"}, {{{0, 0}, "4.00"}, {{6, 7}, "5.00"}}},
    };
    for (const Case& c : cases) {
        // The literal is split after "\xC2\xB0", the UTF-8 degree sign. Without the split, B, D
        // and C would be read as further hex digits of the escape.
        CliArgs args{"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard (\xC2\xB0" "BTDC)"};
        // Extra options go after --value, so the command must accept options in any order.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CommandResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Streaming c.extra.back() names the failing case in the assertion message.
        EXPECT_EQ(r.out, KnockMapTable(c.cells)) << c.extra.back();
    }
}

TEST_F(LogTableCommandTest, BreakpointsTypedOnTheCommandLine)
{
    // The channel is written in lower case ("engine speed") and a breakpoint list contains a space
    // after its comma. The command accepts both.
    const CommandResult r = Run({"table", m_log, "--rows", "Engine Load=40, 80", "--columns", "engine speed=1000,2000",
                                 "--value", "Knock Retard"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Load 60 and speed 1500 are the boundaries: the four rows up to 45 %
    // and 1112.5 rpm below both (0, 2, 4, 6), the three beyond above (1, 3, 5).
    EXPECT_EQ(r.out, ",1000,2000\n40,3.00,\n80,,3.00\n");
}

TEST_F(LogTableCommandTest, AChannelTheLogLacksExitsWithOne)
{
    // These are the fixture log's channels, with units in parentheses and in the log's order, as
    // the error message must list them.
    const std::string channels = "Engine Load (%), Engine Speed (RPM), Knock Retard (\xC2\xB0" "BTDC), "
                                 "Coolant Temperature (\xC2\xB0" "C)";
    // Each call names an absent channel in a different role: the value, a row axis, and a --where
    // filter.
    const std::vector<CliArgs> calls = {
        {"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Correction"},
        {"table", m_log, "--rows", "Throttle=0,50", "--columns", "Engine Speed=1000", "--value", "Knock Retard"},
        {"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard", "--where", "Boost>0"},
    };
    for (const CliArgs& args : calls) {
        const CommandResult r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("has no channel '"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("its channels: " + channels), std::string::npos) << r.err;
    }
    // The value channel is present, but the map's column axis needs Engine Speed, so the call
    // still fails. A channel with an empty unit is listed with no parentheses.
    const std::string withoutSpeed =
        Write("nospeed.csv", Block({{u"Engine Load", u"%"}, {u"Knock Retard", u""}}) + Row({10, 0, 0, 0}, {"44", "1"}));
    const CommandResult r = Run({"table", withoutSpeed, "--map", "Memory - Knock Counts", "--value", "Knock Retard"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("has no channel 'Engine Speed'; its channels: Engine Load (%), Knock Retard"),
              std::string::npos)
        << r.err;
    // A file that does not exist exits with 1, the same as a missing channel, not with the usage
    // code 2.
    EXPECT_EQ(Run({"table", (m_dir / "missing.csv").string(), "--map", "Memory - Knock Counts", "--value", "A"}).exitCode,
              1);
}

TEST_F(LogTableCommandTest, UsageErrorsExitWithTwo)
{
    struct Case {
        CliArgs args;
        const char* says;
    };
    // Every case here must exit with 2 and print nothing to out. The expression columns count from
    // 1 and point just past the end. '"Coolant" >= 80 &&' is 18 characters, so the error is at
    // column 19. After "X=", the text "1 +" is 3 characters, so the error is at column 4.
    const Case cases[] = {
        {{"table"}, "needs a FILE"},
        {{"table", m_log, "--map", "Memory - Knock Counts"}, "needs --value"},
        {{"table", m_log, "--value", "Knock Retard"}, "either --map NAME or both --rows and --columns"},
        {{"table", m_log, "--rows", "Engine Load=40", "--value", "Knock Retard"}, "both --rows and --columns"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--rows", "Engine Load=40", "--columns", "Engine Speed=1",
          "--value", "Knock Retard"},
         "exclude each other"},
        {{"table", m_log, "--map", "Knock", "--value", "Knock Retard"},
         "unknown map 'Knock'; the maps are: \"Memory - Long Term Fuel Trims\", \"Memory - Spark Advance Trim\", "
         "\"Memory - Knock Counts\""},
        {{"table", m_log, "--map", "Memory - Long Term Fuel Trims", "--value", "Knock Retard"},
         "no axis parameters with numbers for labels"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard", "--stat", "median"},
         "--stat is mean, min, max or count"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard", "--where", "Coolant=80"},
         "--where needs CHANNEL>NUMBER"},
        {{"table", m_log, "--rows", "Engine Load=80,40", "--columns", "Engine Speed=1000", "--value", "Knock Retard"},
         "increasing numbers"},
        {{"table", m_log, "--rows", "Engine Load", "--columns", "Engine Speed=1000", "--value", "Knock Retard"},
         "CHANNEL=B1,B2"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value"}, "--value needs a value"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "A", "--sort"}, "unknown option"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "A", "--where", "\"Coolant\" >= 80 &&"},
         "--where needs CHANNEL>NUMBER or CHANNEL<NUMBER or an expression, not '\"Coolant\" >= 80 &&': "
         "column 19: the expression ends too early"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "A", "--channel", "X=1 +"},
         "--channel 'X': column 4: the expression ends too early"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "A", "--channel", "lambda(AFR)"},
         "--channel needs NAME=EXPRESSION"},
    };
    for (const Case& c : cases) {
        const CommandResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
    }
    // --help exits with 0 and writes to out, not err.
    const CommandResult help = Run({"table", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The "\n" in the search text checks where the help text wraps.
    EXPECT_NE(help.out.find("exactly on it belongs to the\nhigher cell"), std::string::npos) << help.out;
}

// The knock log and a second drive, binned on two cells of two breakpoints
// each. By hand: the cell (40, 1000) gets Knock Retard 0, 2, 4, 6 from the
// first log and 8 from the second; the cell (80, 2000) gets 1, 3, 5 and 2.
TEST_F(LogTableCommandTest, SeveralLogsFillOneTable)
{
    // The second log has two rows. Load 50 at 1200 rpm with knock 8 and coolant 90 falls in cell
    // (40, 1000). Load 90 at 3000 rpm with knock 2 and coolant 50 falls in cell (80, 2000).
    const std::string second =
        Write("second.csv", Block({{u"Engine Load", u"%"},
                                   {u"Engine Speed", u"RPM"},
                                   {u"Knock Retard", u"\u00B0BTDC"},
                                   {u"Coolant Temperature", u"\u00B0C"}}) +
                                Row({11, 0, 0, 0}, {"50", "1200", "8", "90"}) +
                                Row({11, 0, 0, 250}, {"90", "3000", "2", "50"}));
    struct Case {
        std::vector<std::string> extra;
        const char* table;
    };
    // The mean of (40, 1000) is (0+2+4+6+8)/5 = 4.00, and the mean of (80, 2000) is (1+3+5+2)/4 =
    // 2.75. The filter case keeps 2, 6 and 8, whose mean is 16/3 and prints as 5.33.
    const Case cases[] = {
        {{}, ",1000,2000\n40,4.00,\n80,,2.75\n"},
        {{"--stat", "count"}, ",1000,2000\n40,5,\n80,,4\n"},
        {{"--stat", "min"}, ",1000,2000\n40,0,\n80,,1\n"},
        {{"--stat", "max"}, ",1000,2000\n40,8,\n80,,5\n"},
        // Coolant at 80 or above and some knock: 2, 6, 8 and 1, 3.
        {{"--where", "\"Coolant Temperature\" >= 80 && \"Knock Retard\" > 0"}, ",1000,2000\n40,5.33,\n80,,2.00\n"},
        // The old form still works across the logs.
        {{"--where", "Coolant Temperature>80"}, ",1000,2000\n40,4.00,\n80,,2.00\n"},
        // A value computed per row: twice the knock, with a computed channel's
        // two digits (and two more for a mean).
        {{"--value", "2 * \"Knock Retard\""}, ",1000,2000\n40,8.0000,\n80,,5.5000\n"},
        // A channel of one's own, named in --where. The rate has no value on
        // a log's first row nor beside the row without a load, so of the warm
        // rows 0 and 8 (first rows) and 3 (after the gap) drop out: 2, 6 and 1.
        {{"--channel", "Steady Warm=\"Coolant Temperature\" > 80 && abs(d(\"Engine Load\")) < 500",
          "--where", "\"Steady Warm\""},
         ",1000,2000\n40,4.00,\n80,,1.00\n"},
    };
    for (const Case& c : cases) {
        CliArgs args{"table", m_log, second, "--rows", "Engine Load=40,80", "--columns", "Engine Speed=1000,2000",
                     "--value", "Knock Retard"};
        // When a case brings its own --value, the base's last two arguments are dropped so that
        // only one --value is given. This relies on "--value", "Knock Retard" being the last two
        // entries of args.
        if (!c.extra.empty() && c.extra.front() == "--value")
            args.erase(args.end() - 2, args.end());
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CommandResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The default case has no extras, so its assertion message is an empty string.
        EXPECT_EQ(r.out, c.table) << (c.extra.empty() ? "" : c.extra.back());
    }
}

TEST_F(LogTableCommandTest, ExpressionsTheLogCannotAnswerExitWithOne)
{
    // The base has no --value, so each case must add one.
    const CliArgs base{"table", m_log, "--rows", "Engine Load=40,80", "--columns", "Engine Speed=1000,2000"};
    struct Case {
        std::vector<std::string> extra;
        const char* says;
    };
    // Each message starts with the log file's name and the option involved. Its column counts from
    // 1 within the expression: in lambda("AFR") the quote opens at column 8. In the third case,
    // "Nope" is at column 1 of the text after "Y=".
    const Case cases[] = {
        {{"--value", "lambda(\"AFR\")"}, "knock.csv: --value: column 8: unknown channel \"AFR\"; its channels: "},
        {{"--value", "Knock Retard", "--where", "\"Throttle\" < 5"},
         "knock.csv: --where: column 1: unknown channel \"Throttle\""},
        {{"--value", "Knock Retard", "--channel", "Y=\"Nope\" * 2"},
         "knock.csv: --channel 'Y': column 1: unknown channel \"Nope\""},
        {{"--value", "Knock Retard", (m_dir / "missing.csv").string()}, "missing.csv"},
    };
    for (const Case& c : cases) {
        CliArgs args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CommandResult r = Run(args);
        // These options parse, so the exit code is 1, not 2. The log cannot answer them, or, in
        // the last case, the second FILE does not exist.
        EXPECT_EQ(r.exitCode, 1) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
    }
}
