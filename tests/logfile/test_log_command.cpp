// vorneth-cli log info: the figures of a file whose figures are known, and
// what it says about files it cannot read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/logfile/LogFixtures.h"
#include "tests/support/CommandTest.h"

using namespace LogFixtures;

namespace {

class LogCommandTest : public CCommandTest {
protected:
    // Runs the log command with the given arguments and captures its exit code, standard output
    // and standard error.
    static CommandResult Run(const CliArgs& args) { return RunCaptured(RunLogCommand, args); }
};

TEST_F(LogCommandTest, InfoPrintsTheKnownFigures)
{
    // The second segment's rows fall just after midnight, so they print with "(+1 day)". The
    // second header adds Throttle, which has no unit.
    const std::string path =
        Write("drive.csv", Block({{u"Engine Speed", u"RPM"}, {u"Coolant Temperature", u"°C"}}) +
                               Row({23, 59, 59, 500}, {"2500", "85"}) + Row({23, 59, 59, 750}, {"2600", "86"}) +
                               Block({{u"Engine Speed", u"RPM"}, {u"Throttle"}}) + Row({0, 0, 0, 250}, {"2700", "12.5"}) +
                               Row({0, 0, 0, 500}, {"3000", "13.0"}));
    const CommandResult r = Run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Duration runs from 23:59:59.500 to 0:00:00.500 on the next day, which is 1.000 s. Engine
    // Speed appears in both segments but is counted as one of the 3 channels, with mean (2500 +
    // 2600 + 2700 + 3000) / 4 = 2700. Each mean shows one more digit than its values, as in 12.75
    // from 12.5 and 13.0.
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
                         "  Engine Speed (RPM): min 2500, max 3000, mean 2700.0\n"
                         "  Coolant Temperature (\xC2\xB0"
                         "C): min 85, max 86, mean 85.5\n"
                         "  Throttle: min 12.5, max 13.0, mean 12.75\n");
}

TEST_F(LogCommandTest, InfoAddsComputedChannels)
{
    const std::string path = Write("drive.csv", Block({{u"Engine Speed", u"RPM"}, {u"AFR", u"AFR"}}) +
                                                    Row({9, 0, 0, 0}, {"2500", "14.7"}) +
                                                    Row({9, 0, 0, 500}, {"3500", "11.8"}));
    // Climb uses Revs, defined earlier on the same command line, so --channel definitions are
    // added in order.
    const CommandResult r = Run({"info", path, "--channel", "Revs (krpm)=\"Engine Speed\" / 1000", "--channel",
                                 "Lambda=lambda(AFR)", "--channel", "Climb=d(Revs)"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Lambda's mean is (1 + 11.8 / 14.7) / 2 ≈ 0.901. Climb is (3.5 - 2.5) / 0.5 s = 2 on the one
    // row that has a predecessor.
    EXPECT_NE(r.out.find("Channels: 5\n"
                         "  Engine Speed (RPM): min 2500, max 3500, mean 3000.0\n"
                         "  AFR: min 11.8, max 14.7, mean 13.25\n"
                         "  Revs (krpm) [computed]: min 2.50, max 3.50, mean 3.000\n"
                         "  Lambda [computed]: min 0.80, max 1.00, mean 0.901\n"
                         "  Climb [computed]: min 2.00, max 2.00, mean 2.000\n"),
              std::string::npos)
        << r.out;

    const CommandResult unknown = Run({"info", path, "--channel", "Boost=\"MAP\" - 100"});
    EXPECT_EQ(unknown.exitCode, 1);
    // A channel missing from this log exits with 1, and the message lists the channels the log
    // does have.
    EXPECT_NE(unknown.err.find("--channel 'Boost': column 1: unknown channel \"MAP\"; its channels: "
                               "Engine Speed (RPM), AFR"),
              std::string::npos)
        << unknown.err;
    // A definition with no '=', a malformed expression, a --channel with no value, or no file all
    // exit with 2 and print nothing to standard output.
    for (const CliArgs& args : std::vector<CliArgs>{{"info", path, "--channel", "Boost"},
                                                     {"info", path, "--channel", "Boost=(1"},
                                                     {"info", path, "--channel"},
                                                     {"info", "--channel", "A=1"}}) {
        const CommandResult r2 = Run(args);
        EXPECT_EQ(r2.exitCode, 2) << args.back();
        EXPECT_EQ(r2.out, "");
    }
}

TEST_F(LogCommandTest, InfoOnGenericCsv)
{
    const std::string path = Write("other.csv", "Time (ms),Boost [psi]\n0,-2.5\n500,7.5\n1000\n");
    const CommandResult r = Run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // "(column 1)" names the column the time was taken from.
    EXPECT_NE(r.out.find("Format: CSV, commas, UTF-8, time in milliseconds (column 1)\n"), std::string::npos) << r.out;
    // "1000" may be the start of "10000": a last line with fewer fields than
    // the header was cut while written, and its last field goes.
    EXPECT_NE(r.out.find("Rows: 2 (last row cut short)\nFirst: 0.000 s\nLast: 0.500 s\nDuration: 0.500 s\n"),
              std::string::npos)
        << r.out;
    // The mean covers the two whole rows: (-2.5 + 7.5) / 2 = 2.50.
    EXPECT_NE(r.out.find("  Boost (psi): min -2.5, max 7.5, mean 2.50\n"), std::string::npos) << r.out;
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
        {"rows.csv", "Time,A\n", "line 1: the header has no data rows after it"},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        const CommandResult r = Run({"info", path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        // Each message is the program prefix, then the path, then the reason, on one line on
        // standard error.
        EXPECT_EQ(r.err, "vorneth-cli log: " + path + ": " + c.message + "\n");
    }
    // The path is named once.
    const std::string none = (m_dir / "none.csv").string();
    const CommandResult missing = Run({"info", none});
    EXPECT_EQ(missing.exitCode, 1);
    // The missing file's reason follows "cannot open the file:" and the path appears only in the
    // prefix.
    EXPECT_EQ(missing.err, "vorneth-cli log: " + none + ": cannot open the file: No such file or directory\n");
}

TEST_F(LogCommandTest, WhatIsNoLogFileGetsOneLineAtOnce)
{
    const std::string fifo = (m_dir / "pipe.csv").string();
    // mkfifo creates a named pipe with no writer, and the case below expects it refused at once.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string columns = "Time";
    // Together with Time this gives 10001 header columns, past the limit of 1000 named in the
    // expected message.
    for (int i = 0; i < 10'000; ++i)
        columns += ",C" + std::to_string(i);
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {fifo, "it is a pipe (FIFO), not a log file"},  // opening it must not wait for a writer
        {"/dev/zero", "it is a device, not a log file"},
        {"/dev/urandom", "it is a device, not a log file"},
        {m_dir.string(), "it is a folder, not a log file"},
        {Write("line.csv", std::string(100 << 20, 'x')), "line 1: a line is longer than 1 MiB; not a log"},
        {Write("wide.csv", columns + "\n" + std::string("0") + std::string(10'000, ',') + "\n"),
         "line 1: the header has 10001 columns; the reader takes at most 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CommandResult r = Run({"info", c.path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vorneth-cli log: " + c.path + ": " + c.message + "\n");
    }
}

TEST_F(LogCommandTest, FiguresTooLargeForADoubleSayWhatTheyAre)
{
    // The duration from -1e308 to 1e308 is 2e308, which is beyond the largest double (about
    // 1.8e308).
    const std::string path = Write("huge.csv", "Time,Big\n-1e308,1e308\n1e308,1.7e308\n");
    const CommandResult r = Run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A duration past the largest double is no figure; figures keep to 16
    // significant digits, not 309.
    EXPECT_NE(r.out.find("First: -1e+308 s\nLast: 1e+308 s\nDuration: \u2014\n"), std::string::npos) << r.out;
    // The mean of values near the largest double is a number, not an overflow.
    EXPECT_NE(r.out.find("  Big: min 1e+308, max 1.7e+308, mean 1.35e+308\n"), std::string::npos) << r.out;
}

TEST_F(LogCommandTest, InfoOnAnotherLoggersLog)
{
    // The log has two text lines and a blank line before the header, uses semicolons and decimal
    // commas, and has its time in the second column. Its last line has three of the four fields.
    const std::string path = Write("wideband.csv", "Logfile created by AFR Logger 2.1\r\nDate: 2024-05-01\r\n\r\n"
                                                   "LogID;Zeit (s);AFR;Status\r\n1;0,00;14,7;CL\r\n2;0,05;14,9;OL\r\n"
                                                   "3;0,10;15,1;CL\r\n4;0,15;1");
    const CommandResult r = Run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The cut last row loses its last field, so AFR's mean covers only (14.7 + 14.9 + 15.1) / 3 =
    // 14.90. LogID counts 1 to 4, with mean 2.5. Status holds only text, so it has no values.
    EXPECT_EQ(r.out, "File: " + path +
                         "\n"
                         "Format: CSV, semicolons, decimal comma, UTF-8, time in seconds (column 2)\n"
                         "Preamble: 2 lines\n"
                         "  Logfile created by AFR Logger 2.1\n"
                         "  Date: 2024-05-01\n"
                         "Segments: 1\n"
                         "  Segment 1: header at line 4, 4 rows, 0.000 s to 0.150 s, 3 channels\n"
                         "Rows: 4 (last row cut short)\n"
                         "First: 0.000 s\n"
                         "Last: 0.150 s\n"
                         "Duration: 0.150 s\n"
                         "Channels: 3\n"
                         "  LogID: min 1, max 4, mean 2.5\n"
                         "  AFR: min 14.7, max 15.1, mean 14.90\n"
                         "  Status: no values\n");
}

TEST_F(LogCommandTest, UsageErrors)
{
    // Missing or extra arguments and an unknown subcommand exit with 2, while --help exits with 0
    // and prints the usage.
    EXPECT_EQ(Run({}).exitCode, 2);
    EXPECT_EQ(Run({"info"}).exitCode, 2);
    EXPECT_EQ(Run({"info", "a", "b"}).exitCode, 2);
    EXPECT_EQ(Run({"frobnicate"}).exitCode, 2);
    const CommandResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: vorneth-cli log info FILE"), std::string::npos);
}

}  // namespace
