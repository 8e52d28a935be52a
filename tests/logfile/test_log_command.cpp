// vorneth-cli log info: the figures of a file whose figures are known, and
// what it says about files it cannot read.
#include <gtest/gtest.h>

#include "tests/logfile/LogFixtures.h"
#include "tests/support/CommandTest.h"

using namespace LogFixtures;

namespace {

class LogCommandTest : public CCommandTest {
protected:
    static CommandResult Run(const CliArgs& args) { return RunCaptured(RunLogCommand, args); }
};

TEST_F(LogCommandTest, InfoPrintsTheKnownFigures)
{
    const std::string path =
        Write("drive.csv", Block({{u"Engine Speed", u"RPM"}, {u"Coolant Temperature", u"°C"}}) +
                               Row({23, 59, 59, 500}, {"2500", "85"}) + Row({23, 59, 59, 750}, {"2600", "86"}) +
                               Block({{u"Engine Speed", u"RPM"}, {u"Throttle"}}) + Row({0, 0, 0, 250}, {"2700", "12.5"}) +
                               Row({0, 0, 0, 500}, {"3000", "13.0"}));
    const CommandResult r = Run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "File: " + path +
                         "\n"
                         "Format: Vorneth log, Windows-1252\n"
                         "Segments: 2\n"
                         "  Segment 1: header at line 3, 2 rows, 23:59:59.500 to 23:59:59.750, 2 channels\n"
                         "  Segment 2: header at line 8, 2 rows, 0:00:00.250 (+1 day) to 0:00:00.500 (+1 day), "
                         "2 channels\n"
                         "Rows: 4\n"
                         "First: 23:59:59.500\n"
                         "Last: 0:00:00.500 (+1 day)\n"
                         "Duration: 1.000 s\n"
                         "Channels: 3\n"
                         "  Engine Speed (RPM): min 2500, max 3000, mean 2700.00\n"
                         "  Coolant Temperature (\xC2\xB0"
                         "C): min 85, max 86, mean 85.50\n"
                         "  Throttle: min 12.5, max 13.0, mean 12.750\n");
}

TEST_F(LogCommandTest, InfoOnGenericCsv)
{
    const std::string path = Write("other.csv", "Time (ms),Boost [psi]\n0,-2.5\n500,7.5\n1000\n");
    const CommandResult r = Run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Format: CSV, UTF-8, time in milliseconds\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Rows: 3\nFirst: 0.000 s\nLast: 1.000 s\nDuration: 1.000 s\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Boost (psi): min -2.5, max 7.5, mean 2.500\n"), std::string::npos) << r.out;
}

TEST_F(LogCommandTest, FilesItCannotReadExitWithOne)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty.csv", "", "the file is empty"},
        {"rows.csv", "Time,A\n0,1\n1,2,3\n", "line 3: the row has 3 fields, the header 2"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        const CommandResult r = Run({"info", path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vorneth-cli log: " + path + ": " + c.message + "\n");
    }
    const CommandResult missing = Run({"info", (m_dir / "none.csv").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}

TEST_F(LogCommandTest, UsageErrors)
{
    EXPECT_EQ(Run({}).exitCode, 2);
    EXPECT_EQ(Run({"info"}).exitCode, 2);
    EXPECT_EQ(Run({"info", "a", "b"}).exitCode, 2);
    EXPECT_EQ(Run({"frobnicate"}).exitCode, 2);
    const CommandResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: vorneth-cli log info FILE"), std::string::npos);
}

}  // namespace
