// vorneth-cli ecu poll with rates, run as a user runs it against the
// simulated ECU at its real pace: the summary that closes a timed poll, the
// Fast value's share of the line, and the switches checked before the port.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

constexpr int RUN_BOUND_MS = 30000;

ProcessResult RunCli(std::vector<std::string> args)
{
    args.insert(args.begin(), VORNETH_CLI_PATH);
    return RunProcess(args, RUN_BOUND_MS);
}

std::vector<std::string> OutputLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

struct Summary {
    std::string name;
    long samples = 0;
    double seconds = 0;
    double rate = 0;
};

// "NAME: N samples in T s (R per second)", T and R to one decimal.
bool ParseSummary(const std::string& line, Summary& out)
{
    static const std::regex pattern(R"(^(.+): (\d+) samples in (\d+\.\d) s \((\d+\.\d) per second\)$)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern))
        return false;
    out = {m[1], std::stol(m[2]), std::stod(m[3]), std::stod(m[4])};
    return true;
}

}  // namespace

TEST(CliEcuPollRates, TimedPollEndsByItselfWithASummaryPerParameter)
{
    CEcuSimulator sim;  // real line timing
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    const ProcessResult r = RunCli({"ecu", "--port", sim.SlavePath(), "poll", "--fast", "Engine Speed",
                                    "Coolant Temperature", "Vehicle Speed", "--slow", "Octane Factor", "--seconds", "4"});
    ASSERT_TRUE(r.bStarted);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = OutputLines(r.out);
    ASSERT_GE(lines.size(), 4u) << r.out;
    const char* names[] = {"Engine Speed", "Coolant Temperature", "Vehicle Speed", "Octane Factor"};
    Summary s[4];
    for (int i = 0; i < 4; ++i) {
        const std::string& line = lines[lines.size() - 4 + static_cast<std::size_t>(i)];
        ASSERT_TRUE(ParseSummary(line, s[i])) << line;
        EXPECT_EQ(s[i].name, names[i]);
        EXPECT_NEAR(s[i].seconds, 4.0, 0.3) << line;
        // T is rounded for the line, R is not: R within what that allows.
        EXPECT_NEAR(s[i].rate, s[i].samples / s[i].seconds, 0.05 + s[i].rate * 0.05 / s[i].seconds) << line;
    }
    // The Fast value gets most of the line; the Normal ones their second's
    // share; the Slow one at least once in its five seconds.
    EXPECT_GE(s[0].rate, 25.0);
    EXPECT_GE(s[1].rate, 1.0);
    EXPECT_GE(s[2].rate, 1.0);
    EXPECT_GE(s[3].samples, 1);
    // A row per sample of the fastest, each starting with it.
    const std::size_t rows = lines.size() - 4;
    EXPECT_EQ(static_cast<long>(rows), s[0].samples);
    EXPECT_EQ(lines.front().rfind("Engine Speed=", 0), 0u) << lines.front();
}

TEST(CliEcuPollRates, AValueAloneTakesEveryFrame)
{
    CEcuSimulator sim;
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    const ProcessResult r = RunCli({"ecu", "--port", sim.SlavePath(), "poll", "Engine Speed", "--seconds", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = OutputLines(r.out);
    ASSERT_FALSE(lines.empty());
    Summary s;
    ASSERT_TRUE(ParseSummary(lines.back(), s)) << lines.back();
    // 59.2 frames a second; the first fraction of a second goes to the switch.
    EXPECT_GE(s.rate, 50.0) << lines.back();
}

TEST(CliEcuPollRates, SwitchesAreCheckedBeforeThePortIsOpened)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"poll", "--fast", "No Such Value"}, "unknown parameter 'No Such Value'"},
        {{"poll", "Engine Speed", "--seconds", "0"}, "--seconds needs a positive number"},
        {{"poll", "Engine Speed", "--slow", "Engine Speed"}, "parameter 'Engine Speed' is named twice"},
        {{"poll", "--fast"}, "unknown or incomplete option '--fast'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"ecu", "--port", "/dev/null/none"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}
