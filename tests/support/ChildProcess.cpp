/*
 * Runs a program in a forked child with its stdout and stderr going to two pipes. The parent polls
 * both pipes until both have closed or the time limit is reached, then reaps the child. The pipes
 * are opened with O_CLOEXEC, so the launched program inherits only the stdout and stderr copies
 * made by dup2, which do not keep that flag. On time-out the child is killed with SIGKILL and
 * still waited for, so the result always has an elapsed time. A failure before the fork completes
 * returns a result with bStarted false.
 */
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status when inChild returns false or execv returns.
constexpr int CHILD_SETUP_FAILED = 127;

// Appends what one read returns. On end of file or a real error it closes fd and sets it to -1,
// which stops the poll loop watching it. EINTR and EAGAIN leave the descriptor open for the next
// poll.
void ReadAvailable(int& fd, std::string& into)
{
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, int timeoutMs, const std::function<bool()>& inChild,
                         const std::function<void(const ProcessResult& soFar)>& onOutput)
{
    ProcessResult result;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    // The child uses _exit rather than exit, so it runs no atexit handlers and does not flush
    // stdio buffers copied from the parent.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        if (inChild && !inChild())
            ::_exit(CHILD_SETUP_FAILED);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(CHILD_SETUP_FAILED);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    result.bStarted = true;
    int outFd = outPipe[0], errFd = errPipe[0];
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    while (outFd >= 0 || errFd >= 0) {
        const long long left = timeoutMs - elapsed();
        if (left <= 0) {
            result.bTimedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // A descriptor already set to -1 is ignored by poll, so one stream can close while the
        // other is still read.
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        // On time-out or an interrupted poll, the loop comes back round and checks the remaining
        // time again.
        if (::poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        if (outFd >= 0 && fds[0].revents)
            ReadAvailable(outFd, result.out);
        if (errFd >= 0 && fds[1].revents)
            ReadAvailable(errFd, result.err);
        if (onOutput)
            onOutput(result);
    }
    if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0)
        ::close(errFd);
    int status = 0;
    // Retries when a signal interrupts the wait, so the child is always reaped, including after a
    // SIGKILL.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.elapsedMs = elapsed();
    // A child ended by a signal keeps exitCode at -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}
