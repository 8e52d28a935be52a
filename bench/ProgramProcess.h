// The window program in a child process under a private X server, for the
// reports that watch it as a user runs it: its start, its resident memory and
// the CPU it spends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start);

// Xvfb on a display of its own choosing, with a black root so that an
// unpainted window reads as black; stopped by the destructor.
class PrivateXvfb {
public:
    PrivateXvfb() = default;
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;
    ~PrivateXvfb();

    bool Start();
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// VmRSS of the process in kB; -1 when it cannot be read.
long ReadRssKb(pid_t pid);
// User plus system CPU time of the process in clock ticks; -1 when it cannot be read.
long ReadCpuTicks(pid_t pid);
// The same for one thread of the process (the GUI thread's id is the process's).
long ReadThreadCpuTicks(pid_t pid, pid_t tid);
// Runs an xdotool command against the display and returns what it printed;
// each call is bounded, so a window that never comes ends a run.
std::string Xdo(const std::string& display, const std::string& args);
void Pause(int ms);

// Asks the child to end and waits for it; a child that does not end within
// a bounded time is killed, so a report never hangs on a broken program.
void StopChild(pid_t pid);

}  // namespace bench
