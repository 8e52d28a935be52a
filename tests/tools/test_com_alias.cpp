// The simulator's COM number in the per-user alias table.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "serial/PortNames.h"
#include "tests/tools/SimHost.h"

#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

// Fixture for the alias tests. Each test reads the per-user settings table through Alias, and the
// whole suite shares one temporary configuration directory that is created before the first test
// and deleted after the last.
class ComAliasTest : public ::testing::Test {
protected:
    // A private settings store, so that the user's own is never touched.
    static void SetUpTestSuite()
    {
        // Kept for the suite's lifetime; deleting it in TearDownTestSuite removes the directory
        // and everything the tests wrote there.
        s_configDir = new QTemporaryDir;
        // The final 1 overwrites any XDG_CONFIG_HOME already set, so QSettings on this platform
        // puts its file under the temporary directory.
        setenv("XDG_CONFIG_HOME", s_configDir->path().toLocal8Bit().constData(), 1);
    }
    static void TearDownTestSuite() { delete s_configDir; }

    static QString Alias(int nPort)
    {
        // A new QSettings on each call, so every read sees the table as it stands at that moment.
        QSettings settings("Halvernik", "Vorneth");
        // The key is "Ports/COM" plus the number, so port 237 reads Ports/COM237. The value is a
        // device path, and a missing key gives an empty string.
        return settings.value(QStringLiteral("Ports/COM%1").arg(nPort)).toString();
    }

    static QTemporaryDir* s_configDir;
};

// Null until SetUpTestSuite runs.
QTemporaryDir* ComAliasTest::s_configDir = nullptr;

TEST_F(ComAliasTest, RegisteredWhileRunningAndRemovedOnStop)
{
    // 237 is asked for by number, so the test does not depend on which numbers happen to be free.
    CEcuSimulator sim({.comPort = 237});
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    EXPECT_EQ(sim.ComPort(), 237);
    EXPECT_EQ(Alias(237).toStdString(), sim.SlavePath());
    sim.Stop();
    // Stop clears both the table entry and ComPort, which then reads 0.
    EXPECT_TRUE(Alias(237).isEmpty());
    EXPECT_EQ(sim.ComPort(), 0);
}

TEST_F(ComAliasTest, FirstFreeSkipsTakenNumbers)
{
    CComAlias taken200, taken201;
    ASSERT_TRUE(taken200.Register(200, "/dev/null"));
    ASSERT_TRUE(taken201.Register(201, "/dev/null"));
    // The range is inclusive. With 200 and 201 taken, 200..255 gives 202, and 200..201 has nothing
    // free, which gives 0.
    EXPECT_EQ(CComAlias::FirstFree(200, 255), 202);
    EXPECT_EQ(CComAlias::FirstFree(200, 201), 0);
    taken200.Remove();
    EXPECT_EQ(CComAlias::FirstFree(200, 255), 200);
}

TEST_F(ComAliasTest, RemovingLeavesANumberAnotherSimulatorTookSince)
{
    CComAlias first, second;
    ASSERT_TRUE(first.Register(210, "/dev/pts/first"));
    // The second registration replaces the path under 210. The first Remove must leave an entry
    // that no longer holds its own path.
    ASSERT_TRUE(second.Register(210, "/dev/pts/second"));
    first.Remove();
    EXPECT_EQ(Alias(210), QStringLiteral("/dev/pts/second"));
    second.Remove();
    EXPECT_TRUE(Alias(210).isEmpty());
}

// Reads one line from fd within timeoutMs.
std::string ReadLine(int fd, int timeoutMs)
{
    // Reads one byte at a time, so nothing past the newline is taken from the pipe. The timeout
    // applies to each wait for a byte, not to the whole line. A timeout, end of file or error ends
    // the loop, and whatever was gathered is returned, which may be empty.
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Waits up to timeoutMs for the child to end; its exit status, -1 when it has not.
int WaitExit(pid_t pid, int timeoutMs)
{
    // A pidfd becomes readable when the process ends, which lets poll wait for the exit with a
    // timeout.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    // If pidfd_open failed, ended is false and -1 is returned without waiting at all.
    const bool ended = pidfd >= 0 && poll(&p, 1, timeoutMs) > 0;
    if (pidfd >= 0)
        close(pidfd);
    int status = 0;
    // waitpid reaps the child and fills status. It only runs once the pidfd reports the end, so it
    // does not block.
    if (!ended || waitpid(pid, &status, 0) != pid)
        return -1;
    // A child killed by a signal also gives -1, the same as a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the command with args; its stdout comes out of *out (closed by the caller).
pid_t SpawnSimulator(std::vector<std::string> args, int* out)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout is the pipe's write end. Closing the read end in the child leaves the
    // parent as the only reader.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), "vorneth-ecusim");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, VORNETH_ECUSIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read end would never see end of file after
    // the child exits.
    close(pipeFds[1]);
    *out = pipeFds[0];
    return pid;
}

TEST_F(ComAliasTest, CommandServesItsNumberUntilTerminated)
{
    int out = -1;
    const pid_t pid = SpawnSimulator({"--com", "240", "--unpaced"}, &out);
    ASSERT_GT(pid, 0);

    // The first line of stdout announces the number and the slave path, for example "COM240
    // /dev/pts/5". The path is the text after the first space.
    const std::string line = ReadLine(out, 5000);
    ASSERT_EQ(line.rfind("COM240 /dev/", 0), 0u) << line;
    const std::string path = line.substr(line.find(' ') + 1);
    EXPECT_EQ(Alias(240).toStdString(), path);
    {
        CSimHost host(path);
        ASSERT_TRUE(host.IsOpen());
        ASSERT_TRUE(host.Send(ReadCommand(0x140B)));
        const auto frame = host.ReadFrame();
        ASSERT_TRUE(frame);
        // A read of 0x140B is answered with frames that begin with the address bytes 0x14 and
        // 0x0B.
        EXPECT_EQ((*frame)[0], 0x14);
        EXPECT_EQ((*frame)[1], 0x0B);
    }
    kill(pid, SIGTERM);
    // SIGTERM must end in a normal exit with status 0 and the alias removed.
    EXPECT_EQ(WaitExit(pid, 5000), 0);
    EXPECT_TRUE(Alias(240).isEmpty());
    close(out);
}

TEST_F(ComAliasTest, CommandDropsWhatAKilledSimulatorLeftAndKeepsTakenNumbers)
{
    // A pseudo-terminal another program holds now, under a simulator's number.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // Seeded before the simulator starts. 221 is a terminal another program holds, 220 a pts path
    // that does not exist, 222 not a terminal, and 199 outside the numbers it cleans.
    CComAlias reused, gone, notASimulators, belowTheRange;
    ASSERT_TRUE(reused.Register(221, ptsname(master)));
    ASSERT_TRUE(gone.Register(220, "/dev/pts/999999"));
    ASSERT_TRUE(notASimulators.Register(222, "/dev/null"));
    ASSERT_TRUE(belowTheRange.Register(199, "/dev/pts/999998"));
    // The user's own alias for another program's terminal: never the simulator's to drop.
    const std::string othersTerminal = ptsname(master);
    // This has the same path as 221 but is written with SetPortAlias. 221 is dropped and 223 kept,
    // so the path alone does not decide what goes.
    ASSERT_TRUE(SetPortAlias(223, othersTerminal));

    int out = -1;
    const pid_t pid = SpawnSimulator({"--com", "230", "--unpaced"}, &out);
    ASSERT_GT(pid, 0);
    const std::string line = ReadLine(out, 5000);
    ASSERT_EQ(line.rfind("COM230 /dev/pts/", 0), 0u) << line;
    EXPECT_TRUE(Alias(220).isEmpty());
    EXPECT_TRUE(Alias(221).isEmpty());
    EXPECT_EQ(Alias(222), QStringLiteral("/dev/null"));
    EXPECT_EQ(Alias(199), QStringLiteral("/dev/pts/999998"));
    EXPECT_EQ(Alias(223).toStdString(), othersTerminal);

    // A second simulator leaves the live one alone and refuses its number,
    // and that of a device that is there.
    for (const char* taken : {"230", "222"}) {
        int refusedOut = -1;
        // Run without --unpaced. Both runs must be refused before serving, with exit status 1,
        // which differs from the 2 given for bad arguments.
        const pid_t refused = SpawnSimulator({"--com", taken}, &refusedOut);
        ASSERT_GT(refused, 0);
        EXPECT_EQ(WaitExit(refused, 5000), 1) << taken;
        close(refusedOut);
    }
    // The live simulator's entry still holds its own path after both refusals.
    EXPECT_EQ(Alias(230).toStdString(), line.substr(line.find(' ') + 1));

    // Closing the terminal it runs in stops it as Ctrl+C does.
    kill(pid, SIGHUP);
    // SIGHUP too must give status 0 and remove the alias.
    EXPECT_EQ(WaitExit(pid, 5000), 0);
    EXPECT_TRUE(Alias(230).isEmpty());
    close(out);
    close(master);
    // The simulator leaves 223 alone, so the test removes it itself and later tests in the suite
    // do not find it.
    RemovePortAlias(223);
}

TEST(SimCommand, RefusesBadArgumentsWithUsage)
{
    // --com 999 must be refused as a bad argument with status 2. stderr is discarded and stdout is
    // inherited.
    char arg0[] = "vorneth-ecusim", arg1[] = "--com", arg2[] = "999";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VORNETH_ECUSIM_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(WaitExit(pid, 5000), 2);
}

}  // namespace
