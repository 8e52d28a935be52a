// The window programs answer --help and --version as the command-line tools
// do: on standard output, with exit code 0, before any window is made, so
// that neither needs a display for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

constexpr int RUN_BOUND_MS = 20000;

// Without a display, a program that tried to open a window would fail.
bool WithoutDisplay()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    return ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;
}

struct Program {
    const char* path;
    const char* name;
};
const Program PROGRAMS[] = {{VORNETH_PATH, "vorneth"}, {VORNETH_LOGVIEW_PATH, "vorneth-logview"}};

TEST(WindowPrograms, HelpAndVersionPrintAndExitZero)
{
    struct Case {
        const char* arg;
        bool bHelp;
    };
    const Case cases[] = {{"--help", true}, {"-h", true}, {"--version", false}, {"-V", false}};
    for (const Program& program : PROGRAMS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " " + c.arg);
            const ProcessResult r = RunProcess({program.path, c.arg}, RUN_BOUND_MS, WithoutDisplay);
            ASSERT_TRUE(r.bStarted);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (c.bHelp) {
                EXPECT_EQ(r.out.rfind(std::string("usage: ") + program.name + " ", 0), 0u) << r.out;
                EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
            } else {
                EXPECT_EQ(r.out, std::string(program.name) + " " VORNETH_VERSION "\n");
            }
        }
    }
}

}  // namespace

// A switch the program does not know is refused as the command-line tools
// refuse one: the usage on standard error and exit code 2, no window.
TEST(WindowPrograms, AnUnknownSwitchPrintsTheUsageAndExitsTwo)
{
    const ProcessResult r = RunProcess({VORNETH_PATH, "--bogus"}, RUN_BOUND_MS,
                                       [] { return ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; });
    ASSERT_TRUE(r.bStarted);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("vorneth: unknown option '--bogus'\n\nusage: vorneth "), std::string::npos) << r.err;
}
