// Whether a device may be opened, why not, and who holds it; and the
// vorneth-cli ports line of a port this user may not open.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PseudoTerminal.h"
#include "serial/PortAccess.h"
#include "serial/PortFailure.h"

namespace {

// The account tests drop to when they run as root.
constexpr uid_t NOBODY = 65534;

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs body in a child that has become nobody; what it writes to its fd
// comes back, with its exit status.
std::pair<std::string, int> RunAsNobody(const std::function<void(int out)>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return {"", -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            _exit(99);
        body(out[1]);
        _exit(0);
    }
    close(out[1]);
    const std::string text = ReadAll(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void WriteText(int fd, const std::string& text)
{
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
}

TEST(PortAccess, TellsMissingNotATerminalAndAllowed)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    EXPECT_EQ(CheckPortAccess("/dev/vorneth-no-such-port").state, PortAccessState::Missing);
    EXPECT_EQ(CheckPortAccess("/dev/null").state, PortAccessState::NotATerminal);
    EXPECT_EQ(CheckPortAccess(pty.SlavePath()).state, PortAccessState::Allowed);
    EXPECT_EQ(DescribePortAccess(CheckPortAccess(pty.SlavePath()), pty.SlavePath()), "yes");
    EXPECT_EQ(DescribePortAccess(CheckPortAccess("/dev/null"), "/dev/null"), "no: not a serial device");
}

TEST(PortAccess, NamesTheProgramThatHoldsThePort)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    // This process holds the terminal as the test's device; that does not count.
    EXPECT_EQ(FindPortHolder(pty.SlavePath()), "");

    int release[2];
    int ready[2];
    ASSERT_EQ(pipe(release), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(release[1]);
        const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        WriteText(ready[1], fd >= 0 ? "1" : "0");
        char c;
        [[maybe_unused]] const ssize_t n = read(release[0], &c, 1);
        _exit(0);
    }
    close(ready[1]);
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    EXPECT_EQ(opened, '1');
    const std::string found = FindPortHolder(pty.SlavePath());
    close(release[1]);
    waitpid(holder, nullptr, 0);
    close(release[0]);
    close(ready[0]);
    EXPECT_NE(found.find("(process " + std::to_string(holder) + ")"), std::string::npos) << found;
}

// Both bits or no access: a group that may only read, or only write, cannot
// open a serial line.
TEST(PortAccess, GroupMayOpenOnlyWithReadAndWrite)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    const struct {
        mode_t mode;
        bool bGroupMayOpen;
    } cases[] = {{0600, false}, {0640, false}, {0620, false}, {0660, true}, {0666, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(pty.SlavePath().c_str(), c.mode), 0);
        const PortAccess access = CheckPortAccess(pty.SlavePath());
        EXPECT_EQ(access.bGroupMayOpen, c.bGroupMayOpen) << std::oct << c.mode;
        EXPECT_EQ(access.mode, c.mode);
    }
}

// A pseudo-terminal only root may open, for tests that look at it as nobody.
class OwnerOnlyTerminal : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        ASSERT_TRUE(m_pty.IsValid());
        ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    }
    CPseudoTerminal m_pty;
    const std::string path = m_pty.SlavePath();
};

TEST_F(OwnerOnlyTerminal, DeniedSaysWhyAndTheFix)
{
    auto describe = [&](int out) { WriteText(out, DescribePortAccess(CheckPortAccess(path), path)); };
    auto [ownerOnly, status] = RunAsNobody(describe);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ownerOnly, "no: only root may open it (mode 0600); fix: sudo chmod 0660 " + path +
                             ", or a udev rule with GROUP=\"dialout\", MODE=\"0660\"");

    const group* dialout = getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout here";
    ASSERT_EQ(chown(path.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    const auto [notInGroup, groupStatus] = RunAsNobody(describe);
    ASSERT_EQ(groupStatus, 0);
    EXPECT_EQ(notInGroup, "no: the device belongs to group dialout; fix: sudo usermod -aG dialout \"$USER\", then "
                          "log out and in again");
}

// Joining group root is no fix anyone should be told to make.
TEST_F(OwnerOnlyTerminal, FailureOnADeviceOfGroupRootSendsToTheAdministrator)
{
    const auto [text, status] =
        RunAsNobody([&](int out) { WriteText(out, DescribePortFailure(path, EACCES, "")); });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(text, "Permission to use " + path + " is denied. Ask the administrator for access to the port.");
    EXPECT_EQ(text.find("usermod"), std::string::npos);
}

TEST_F(OwnerOnlyTerminal, PortsCommandAsAnotherUserSaysWhyAndTheFixAndExitsZero)
{
    // A settings store the other user can read, with the terminal as COM250.
    char configDir[] = "/tmp/vorneth-ports-XXXXXX";
    ASSERT_NE(mkdtemp(configDir), nullptr);
    std::filesystem::create_directories(std::string(configDir) + "/Halvernik");
    std::ofstream(std::string(configDir) + "/Halvernik/Vorneth.conf") << "[Ports]\nCOM250=" << path << "\n";
    std::filesystem::permissions(configDir, std::filesystem::perms::all, std::filesystem::perm_options::add);
    std::filesystem::permissions(std::string(configDir) + "/Halvernik", std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);

    const auto [output, status] = RunAsNobody([&](int out) {
        dup2(out, STDOUT_FILENO);
        setenv("XDG_CONFIG_HOME", configDir, 1);
        execl(VORNETH_CLI_PATH, "vorneth-cli", "ports", static_cast<char*>(nullptr));
        _exit(98);
    });
    std::filesystem::remove_all(configDir);
    EXPECT_EQ(status, 0);
    const std::string expected = "COM250  " + path + "  stable: -  adapter: Pseudo-terminal  driver: -  may open: no: "
                                 "only root may open it (mode 0600)";
    EXPECT_NE(output.find(expected), std::string::npos) << output;
}

}  // namespace
