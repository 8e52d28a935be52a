// The host end of a simulated ECU in tests: the pseudo-terminal's slave side
// opened with plain termios, raw, as a serial port would be.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Frame = std::array<std::uint8_t, 3>;

class CSimHost {
public:
    explicit CSimHost(const std::string& path);
    ~CSimHost();
    CSimHost(const CSimHost&) = delete;
    CSimHost& operator=(const CSimHost&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Send(std::array<std::uint8_t, 4> command);
    // Reads up to count bytes, returning when they are all in or the time is up.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout);
    std::optional<Frame> ReadFrame(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    // Reads until the line has been quiet for quiet (at most timeout in all);
    // returns what came.
    std::vector<std::uint8_t> Drain(std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

private:
    int m_fd = -1;
};

// The frame of an address and its data.
Frame FrameOf(std::uint16_t address, std::uint8_t data);
std::array<std::uint8_t, 4> ReadCommand(std::uint16_t address);
std::array<std::uint8_t, 4> WriteCommand(std::uint16_t address, std::uint8_t data);
constexpr std::array<std::uint8_t, 4> STOP_COMMAND_BYTES{0x12, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> PROBE_COMMAND_BYTES{0x00, 0xFF, 0xFF, 0x00};
