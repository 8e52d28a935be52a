// The options of the simulator command.
#include <gtest/gtest.h>

#include "tools/ecusim/SimCommandLine.h"

namespace {

TEST(SimCommandLine, OptionsSetTheirSwitches)
{
    SimCommandLine options;
    std::string error;
    // Every switch at once; all but --com take no value.
    ASSERT_TRUE(ParseSimCommandLine({"--com", "201", "--unpaced", "--frozen", "--silent", "--noise",
                                     "--wrong-address", "--short-frames", "--alter-writes", "--reset-fails"},
                                    options, error))
        << error;
    EXPECT_EQ(options.comPort, 201);
    EXPECT_FALSE(options.paced);
    EXPECT_FALSE(options.liveValues);
    EXPECT_TRUE(options.faults.silence && options.faults.noise && options.faults.wrongAddress &&
                options.faults.shortFrames && options.faults.resetFails);
    // The test requires only that --alter-writes sets some non-zero mask, not any particular
    // value.
    EXPECT_NE(options.faults.alterWritesXor, 0);

    // Reusing the filled options shows that parsing resets every field to its default rather than
    // keeping the last run's values.
    ASSERT_TRUE(ParseSimCommandLine({}, options, error));
    EXPECT_EQ(options.comPort, 0);
    EXPECT_TRUE(options.paced);
    EXPECT_TRUE(options.liveValues);
    EXPECT_EQ(options.definitionsFile, "");
    EXPECT_EQ(options.vehicle, "");

    // A value containing spaces is kept whole as one argument.
    ASSERT_TRUE(ParseSimCommandLine({"--definitions", "my cars.txt", "--vehicle", "Legacy RS"}, options, error));
    EXPECT_EQ(options.definitionsFile, "my cars.txt");
    EXPECT_EQ(options.vehicle, "Legacy RS");
}

TEST(SimCommandLine, BadArgumentsAreNamed)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // --com must be all digits within 1 to 255, so a sign or a trailing letter is refused; an
    // option in the place of a value is not taken as a file name, and a bare word is an unknown
    // option.
    const Case cases[] = {
        {{"--com"}, "--com needs a number from 1 to 255"},
        {{"--com", "0"}, "--com needs a number from 1 to 255"},
        {{"--com", "256"}, "--com needs a number from 1 to 255"},
        {{"--com", "20x"}, "--com needs a number from 1 to 255"},
        {{"--com", "-3"}, "--com needs a number from 1 to 255"},
        {{"--fast"}, "unknown option '--fast'"},
        {{"201"}, "unknown option '201'"},
        {{"--definitions"}, "--definitions needs a definitions file"},
        {{"--definitions", "--unpaced"}, "--definitions needs a definitions file"},
        {{"--vehicle", ""}, "--vehicle needs the name of a vehicle"},
    };
    for (const auto& c : cases) {
        // Fresh options and error text for each case, so no case sees what the previous one left.
        SimCommandLine options;
        std::string error;
        EXPECT_FALSE(ParseSimCommandLine(c.args, options, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
