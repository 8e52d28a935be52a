/*
 * Opens a pseudo-terminal pair and keeps the slave's path, while Send and Receive write and read
 * on the master end. The master is non-blocking, and Receive waits with poll until a shared
 * deadline.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

CPseudoTerminal::CPseudoTerminal()
{
    char name[128] = {};
    // On failure both descriptors become -1 and the path stays empty.
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = name;
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

CPseudoTerminal::~CPseudoTerminal()
{
    CloseMaster();
    if (m_slave >= 0)
        close(m_slave);
}

void CPseudoTerminal::Send(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        // A failed or zero write, including EAGAIN on the non-blocking master, ends sending with
        // the rest unsent.
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> CPseudoTerminal::Receive(std::size_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        // Recomputed each pass so partial reads share one deadline: with 100 ms given and 30
        // spent, poll waits at most 70.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{m_master, POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
            break;
        std::uint8_t buffer[256];
        const ssize_t n = read(m_master, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void CPseudoTerminal::CloseMaster()
{
    if (m_master >= 0)
        close(m_master);
    m_master = -1;
}
