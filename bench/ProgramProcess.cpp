/*
 * Supports benchmarks that run the program as a child process. It provides a private Xvfb display
 * found through its -displayfd pipe, memory and CPU figures read from /proc, xdotool commands run
 * under a timeout on a given display, and a stop that escalates from SIGTERM to SIGKILL. Each wait
 * on Xvfb, xdotool or a stopping child is bounded by a constant below.
 */
#include "bench/ProgramProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace bench {

namespace {

// Bounds every wait: an X server that has not said its display by then will not.
constexpr int XVFB_WAIT_MS = 10000;
// StopChild sends SIGKILL once this long has passed after SIGTERM.
constexpr int CHILD_EXIT_WAIT_MS = 5000;
// Passed to timeout, which ends an xdotool run that hangs.
constexpr int XDOTOOL_TIMEOUT_S = 10;

// User plus system time from a stat file of /proc, in clock ticks.
long CpuTicksOf(const std::string& statPath)
{
    std::ifstream in(statPath);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name sits in parentheses and may itself hold spaces or parentheses, so fields
    // are taken after the last ')'. The +2 skips that ')' and the space after it.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (char c : stat.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // Fields after the name: state is the first; utime and stime are the 12th and 13th.
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

}  // namespace

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Xvfb writes the display number it chose, ending it with a newline, to the descriptor given with
// -displayfd. The parent reads that number one byte at a time from the pipe.
bool PrivateXvfb::Start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // Only the child's stderr goes to /dev/null.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-br", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when exec failed; _exit leaves the atexit handlers and stdio buffers copied
        // from the parent untouched.
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto start = Clock::now();
    // Polls in 100 ms steps. A newline, end of file or failed read ends the number, and so does a
    // poll error.
    while (MsSince(start) < XVFB_WAIT_MS && poll(&pfd, 1, 100) >= 0) {
        char c;
        if (pfd.revents & (POLLIN | POLLHUP)) {
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
    }
    close(fds[0]);
    // An empty display means Xvfb reported none in time. m_pid is still kept, so the destructor
    // stops the child anyway.
    m_display = number.empty() ? std::string() : ":" + number;
    return !m_display.empty();
}

PrivateXvfb::~PrivateXvfb()
{
    if (m_pid > 0)
        StopChild(m_pid);
}

// VmRSS is given in kB; the result is -1 when the file or the line cannot be read.
long ReadRssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long ReadCpuTicks(pid_t pid)
{
    return CpuTicksOf("/proc/" + std::to_string(pid) + "/stat");
}

long ReadThreadCpuTicks(pid_t pid, pid_t tid)
{
    return CpuTicksOf("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
}

// args go into a shell command as they are, and DISPLAY is set for that command only. Returns
// xdotool's standard output, or an empty string when popen fails.
std::string Xdo(const std::string& display, const std::string& args)
{
    const std::string command = "DISPLAY=" + display + " timeout " + std::to_string(XDOTOOL_TIMEOUT_S) +
                                " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pOut = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pOut))
            out += buffer;
        pclose(pOut);
    }
    return out;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void StopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    const auto start = Clock::now();
    // Checks for the exit every 10 ms, which also reaps the child. After CHILD_EXIT_WAIT_MS the
    // child is killed and waited for without a limit.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (MsSince(start) > CHILD_EXIT_WAIT_MS) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace bench
