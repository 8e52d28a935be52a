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

#include "tests/tools/SimHost.h"

#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

class ComAliasTest : public ::testing::Test {
protected:
    // A private settings store, so that the user's own is never touched.
    static void SetUpTestSuite()
    {
        s_configDir = new QTemporaryDir;
        setenv("XDG_CONFIG_HOME", s_configDir->path().toLocal8Bit().constData(), 1);
    }
    static void TearDownTestSuite() { delete s_configDir; }

    static QString Alias(int nPort)
    {
        QSettings settings("Halvernik", "Vorneth");
        return settings.value(QStringLiteral("Ports/COM%1").arg(nPort)).toString();
    }

    static QTemporaryDir* s_configDir;
};

QTemporaryDir* ComAliasTest::s_configDir = nullptr;

TEST_F(ComAliasTest, RegisteredWhileRunningAndRemovedOnStop)
{
    CEcuSimulator sim({.comPort = 237});
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    EXPECT_EQ(sim.ComPort(), 237);
    EXPECT_EQ(Alias(237).toStdString(), sim.SlavePath());
    sim.Stop();
    EXPECT_TRUE(Alias(237).isEmpty());
    EXPECT_EQ(sim.ComPort(), 0);
}

TEST_F(ComAliasTest, FirstFreeSkipsTakenNumbers)
{
    CComAlias taken200, taken201;
    ASSERT_TRUE(taken200.Register(200, "/dev/null"));
    ASSERT_TRUE(taken201.Register(201, "/dev/null"));
    EXPECT_EQ(CComAlias::FirstFree(200, 255), 202);
    EXPECT_EQ(CComAlias::FirstFree(200, 201), 0);
    taken200.Remove();
    EXPECT_EQ(CComAlias::FirstFree(200, 255), 200);
}

TEST_F(ComAliasTest, RemovingLeavesANumberAnotherSimulatorTookSince)
{
    CComAlias first, second;
    ASSERT_TRUE(first.Register(210, "/dev/pts/first"));
    ASSERT_TRUE(second.Register(210, "/dev/pts/second"));
    first.Remove();
    EXPECT_EQ(Alias(210), QStringLiteral("/dev/pts/second"));
    second.Remove();
    EXPECT_TRUE(Alias(210).isEmpty());
}

// Reads one line from fd within timeoutMs.
std::string ReadLine(int fd, int timeoutMs)
{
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
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    const bool ended = pidfd >= 0 && poll(&p, 1, timeoutMs) > 0;
    if (pidfd >= 0)
        close(pidfd);
    int status = 0;
    if (!ended || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ComAliasTest, CommandServesItsNumberUntilTerminated)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char arg0[] = "vorneth-ecusim", arg1[] = "--com", arg2[] = "240", arg3[] = "--unpaced";
    char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VORNETH_ECUSIM_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    const std::string line = ReadLine(out[0], 5000);
    ASSERT_EQ(line.rfind("COM240 /dev/", 0), 0u) << line;
    const std::string path = line.substr(line.find(' ') + 1);
    EXPECT_EQ(Alias(240).toStdString(), path);
    {
        CSimHost host(path);
        ASSERT_TRUE(host.IsOpen());
        ASSERT_TRUE(host.Send(ReadCommand(0x140B)));
        const auto frame = host.ReadFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ((*frame)[0], 0x14);
        EXPECT_EQ((*frame)[1], 0x0B);
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 5000), 0);
    EXPECT_TRUE(Alias(240).isEmpty());
    close(out[0]);
}

TEST(SimCommand, RefusesBadArgumentsWithUsage)
{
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
