/*
 * Talks to a serial device from the host side of a simulator test. The constructor opens the path
 * raw and non-blocking, and the destructor closes it. Send writes one four-byte command. Read,
 * ReadFrame and Drain collect the answer by polling, each bounded by its own time-out. The free
 * helpers build frames and commands with the address high byte first.
 */
#include "tests/tools/SimHost.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono;

CSimHost::CSimHost(const std::string& path)
{
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // On failure m_fd stays negative, and the destructor then closes nothing.
    if (m_fd < 0)
        return;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode turns off echo, line editing and byte translation, so bytes pass as sent; the flush
    // drops anything queued before the test starts.
    cfmakeraw(&tio);
    tcsetattr(m_fd, TCSANOW, &tio);
    tcflush(m_fd, TCIOFLUSH);
}

CSimHost::~CSimHost()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CSimHost::Send(std::array<std::uint8_t, 4> command)
{
    return write(m_fd, command.data(), command.size()) == static_cast<ssize_t>(command.size());
}

std::vector<std::uint8_t> CSimHost::Read(std::size_t count, milliseconds timeout)
{
    std::vector<std::uint8_t> bytes;
    const auto deadline = steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd fd{m_fd, POLLIN, 0};
        // The time left is worked out again on each pass. A poll time-out or error ends the loop,
        // so fewer than count bytes may come back.
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
            break;
        std::uint8_t buffer[256];
        // Asks only for the bytes still wanted, so later bytes stay for the next call.
        const std::size_t want = std::min(sizeof buffer, count - bytes.size());
        const ssize_t n = read(m_fd, buffer, want);
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::optional<Frame> CSimHost::ReadFrame(milliseconds timeout)
{
    const auto bytes = Read(3, timeout);
    if (bytes.size() != 3)
        return std::nullopt;
    return Frame{bytes[0], bytes[1], bytes[2]};
}

std::vector<std::uint8_t> CSimHost::Drain(milliseconds quiet, milliseconds timeout)
{
    std::vector<std::uint8_t> all;
    const auto deadline = steady_clock::now() + timeout;
    while (steady_clock::now() < deadline) {
        // Each byte gets its own quiet window: with quiet at 50 ms, draining stops after 50 ms
        // without a byte, and timeout bounds the whole drain.
        const auto got = Read(1, quiet);
        if (got.empty())
            break;
        all.push_back(got[0]);
    }
    return all;
}

Frame FrameOf(std::uint16_t address, std::uint8_t data)
{
    // For example, 0x1664 with data 0x05 gives {0x16, 0x64, 0x05}.
    return {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), data};
}

std::array<std::uint8_t, 4> ReadCommand(std::uint16_t address)
{
    return {0x78, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0x00};
}

std::array<std::uint8_t, 4> WriteCommand(std::uint16_t address, std::uint8_t data)
{
    return {0xAA, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), data};
}
