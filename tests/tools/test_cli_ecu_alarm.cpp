// ecu poll --alarm against the simulated ECU: the lines of alarms raised and
// cleared beside the rows, the definitions' limits and the user's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "tests/support/ChildProcess.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

constexpr int ALARM_RUN_BOUND_MS = 30000;

// 112 °C and 90 °C as the ECU holds them: the value plus 50.
constexpr std::uint8_t COOLANT_112_C = 162;
constexpr std::uint8_t COOLANT_90_C = 140;

std::vector<std::string> AlarmLines(const std::string& out)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        if (line.rfind("alarm", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

ProcessResult RunPoll(const std::vector<std::string>& args, const QTemporaryDir& configHome)
{
    std::vector<std::string> command{VORNETH_CLI_PATH, "ecu"};
    command.insert(command.end(), args.begin(), args.end());
    // No stored limits of the user's own: a settings folder of the test's.
    return RunProcess(command, ALARM_RUN_BOUND_MS, [&] {
        return ::setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1) == 0;
    });
}

TEST(CliEcuAlarm, RaisedAndClearedBesideTheRows)
{
    QTemporaryDir configHome;
    CEcuSimulator sim;  // real line timing: 1 s of values back takes some thirty cycles
    sim.SetLiveValues(false);
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, COOLANT_112_C);
    sim.Poke(EcuAddr::ENGINE_SPEED, 100);  // 2500 RPM
    ASSERT_TRUE(sim.Start()) << sim.LastError();

    ProcessResult r;
    std::thread cli([&] {
        r = RunPoll({"--port", sim.SlavePath(), "poll", "Coolant Temperature", "Engine Speed", "--alarm",
                     "Engine Speed>2000", "--alarm", "Engine Speed<1000", "--cycles", "60"},
                    configHome);
    });
    // The coolant cools down after a few cycles.
    const bool bPolling = sim.WaitForCommands(10, std::chrono::seconds(10));
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, COOLANT_90_C);
    cli.join();
    ASSERT_TRUE(bPolling);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Coolant Temperature=112 °C\tEngine Speed=2500 RPM\t", 0), 0u) << r.out;
    const std::vector<std::string> expected = {
        // The embedded defaults: a warning above 100 °C, the danger above 110 °C.
        "alarm: Coolant Temperature 112 °C above 100",
        "alarm: Coolant Temperature 112 °C above 110",
        "alarm: Engine Speed 2500 RPM above 2000",
        // Both coolant limits clear with the same value: said once.
        "alarm cleared: Coolant Temperature 90 °C",
    };
    EXPECT_EQ(AlarmLines(r.out), expected) << r.out;
    // Each alarm line follows the row of the cycle that raised it.
    EXPECT_NE(r.out.find("samples/s\nalarm: Coolant Temperature 112 °C above 100\n"), std::string::npos);
}

TEST(CliEcuAlarm, NumbersInTheUnitSystemInForce)
{
    QTemporaryDir configHome;
    CEcuSimulator sim({.paced = false});
    sim.SetLiveValues(false);
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, COOLANT_90_C);  // 194 °F
    ASSERT_TRUE(sim.Start()) << sim.LastError();

    const ProcessResult r = RunPoll({"--port", sim.SlavePath(), "--imperial", "poll", "Coolant Temperature",
                                     "--alarm", "Coolant Temperature>190.5", "--cycles", "3"},
                                    configHome);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(AlarmLines(r.out), std::vector<std::string>{"alarm: Coolant Temperature 194 °F above 190.5"}) << r.out;
}

TEST(CliEcuAlarm, MistypedAlarmsAreUsageErrors)
{
    QTemporaryDir configHome;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"poll", "Engine Speed", "--alarm", "Engine Speed=3000"}, "--alarm needs NAME>NUMBER or NAME<NUMBER"},
        {{"poll", "Engine Speed", "--alarm", "Engine Speed>fast"}, "--alarm needs NAME>NUMBER or NAME<NUMBER"},
        {{"poll", "Engine Speed", "--alarm", "Knock Retard>3"}, "--alarm names 'Knock Retard', which poll does not read"},
        {{"errors", "--alarm", "Engine Speed>3000"}, "--alarm belongs to poll"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--port", "/dev/null"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunPoll(args, configHome);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
