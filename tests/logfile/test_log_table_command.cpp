// vorneth-cli log table: a fixture log whose per-cell means are known, binned
// on a memory map's axes and on breakpoints, and what it says about channels
// the log lacks and about calls it cannot follow.
#include <gtest/gtest.h>

#include <map>

#include "tests/logfile/LogFixtures.h"
#include "tests/support/CommandTest.h"

using namespace LogFixtures;

namespace {

const char* const SPEEDS = "1075,1150,1225,1300,1400,1600,1800,2200,2600,3000,3800,4600,5400,6225,6300,6375";
const char* const LOADS[] = {"44", "46", "49", "51", "62", "73", "84", "93", "95", "97", "100"};
constexpr int COLUMNS = 16;

// The table of the knock count map with the given cells filled:
// {row, column} -> text.
std::string KnockMapTable(const std::map<std::pair<int, int>, std::string>& cells)
{
    std::string text = std::string(",") + SPEEDS + "\n";
    for (int r = 0; r < 11; ++r) {
        text += LOADS[r];
        for (int c = 0; c < COLUMNS; ++c) {
            text += ",";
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
        m_log = Write("knock.csv", KnockLog());
    }
    static CommandResult Run(const CliArgs& args) { return RunCaptured(RunLogCommand, args); }

    std::string m_log;
};

}  // namespace

TEST_F(LogTableCommandTest, MeansOnTheKnockCountMap)
{
    const CommandResult r = Run({"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, KnockMapTable({{{0, 0}, "2.00"}, {{1, 1}, "6.00"}, {{6, 7}, "4.00"}, {{10, 15}, "1.00"}}));
}

TEST_F(LogTableCommandTest, StatisticsAndFilter)
{
    struct Case {
        std::vector<std::string> extra;
        std::map<std::pair<int, int>, std::string> cells;
    };
    const Case cases[] = {
        {{"--stat", "count"}, {{{0, 0}, "3"}, {{1, 1}, "1"}, {{6, 7}, "2"}, {{10, 15}, "1"}}},
        {{"--stat", "min"}, {{{0, 0}, "0"}, {{1, 1}, "6"}, {{6, 7}, "3"}, {{10, 15}, "1"}}},
        {{"--stat", "max"}, {{{0, 0}, "4"}, {{1, 1}, "6"}, {{6, 7}, "5"}, {{10, 15}, "1"}}},
        {{"--where", "Coolant Temperature>80"}, {{{0, 0}, "1.00"}, {{1, 1}, "6.00"}, {{6, 7}, "3.00"}, {{10, 15}, "1.00"}}},
        {{"--where", "Coolant Temperature<80"}, {{{0, 0}, "4.00"}, {{6, 7}, "5.00"}}},
    };
    for (const Case& c : cases) {
        CliArgs args{"table", m_log, "--map", "Memory - Knock Counts", "--value", "Knock Retard (\xC2\xB0" "BTDC)"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CommandResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, KnockMapTable(c.cells)) << c.extra.back();
    }
}

TEST_F(LogTableCommandTest, BreakpointsTypedOnTheCommandLine)
{
    const CommandResult r = Run({"table", m_log, "--rows", "Engine Load=40, 80", "--columns", "engine speed=1000,2000",
                                 "--value", "Knock Retard"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Load 60 and speed 1500 are the boundaries: the four rows up to 45 %
    // and 1112.5 rpm below both (0, 2, 4, 6), the three beyond above (1, 3, 5).
    EXPECT_EQ(r.out, ",1000,2000\n40,3.00,\n80,,3.00\n");
}

TEST_F(LogTableCommandTest, AChannelTheLogLacksExitsWithOne)
{
    const std::string channels = "Engine Load (%), Engine Speed (RPM), Knock Retard (\xC2\xB0" "BTDC), "
                                 "Coolant Temperature (\xC2\xB0" "C)";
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
    const std::string withoutSpeed =
        Write("nospeed.csv", Block({{u"Engine Load", u"%"}, {u"Knock Retard", u""}}) + Row({10, 0, 0, 0}, {"44", "1"}));
    const CommandResult r = Run({"table", withoutSpeed, "--map", "Memory - Knock Counts", "--value", "Knock Retard"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("has no channel 'Engine Speed'; its channels: Engine Load (%), Knock Retard"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Run({"table", (m_dir / "missing.csv").string(), "--map", "Memory - Knock Counts", "--value", "A"}).exitCode,
              1);
}

TEST_F(LogTableCommandTest, UsageErrorsExitWithTwo)
{
    struct Case {
        CliArgs args;
        const char* says;
    };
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
        {{"table", m_log, "other.csv", "--map", "Memory - Knock Counts", "--value", "A"}, "unexpected argument"},
        {{"table", m_log, "--map", "Memory - Knock Counts", "--value", "A", "--sort"}, "unknown option"},
    };
    for (const Case& c : cases) {
        const CommandResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
    }
    const CommandResult help = Run({"table", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("exactly on it belongs to the\nhigher cell"), std::string::npos) << help.out;
}
