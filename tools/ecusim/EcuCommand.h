// The four-byte commands that the ECU receives, and the incremental assembler
// that cuts them from the received bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

enum class EcuCommandKind {
    Read,     // 0x78 hi lo 0x00
    Verify,   // 0x78 hi lo data: a read that still carries a write's data
    Write,    // 0xAA hi lo data
    Stop,     // 0x12 ...
    Probe,    // 0x00 ...
};

// First bytes of the commands.
constexpr std::uint8_t ECU_CMD_READ = 0x78;
constexpr std::uint8_t ECU_CMD_WRITE = 0xAA;
constexpr std::uint8_t ECU_CMD_STOP = 0x12;
constexpr std::uint8_t ECU_CMD_PROBE = 0x00;

using EcuClock = std::chrono::steady_clock;

struct EcuCommand {
    std::array<std::uint8_t, 4> bytes{};

    EcuCommandKind Kind() const;
    std::uint16_t Address() const { return static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]); }
    std::uint8_t Data() const { return bytes[3]; }
};

// True for the bytes that can start a command.
bool IsEcuCommandByte(std::uint8_t byte);

// A command with the time its first byte reached the ECU.
struct EcuReceivedCommand {
    EcuCommand command;
    EcuClock::time_point firstByteAt;
};

// Cuts commands from the received bytes, four at a time. A byte that cannot
// start a command is dropped, and a command whose bytes stop coming for
// ECU_COMMAND_BYTE_GAP_MS is abandoned, so that the ECU finds the command
// boundaries again after line noise.
class CEcuCommandAssembler {
public:
    std::optional<EcuReceivedCommand> Feed(std::uint8_t byte, EcuClock::time_point at);
    void Reset() { m_nHave = 0; }
    int Pending() const { return m_nHave; }

private:
    EcuReceivedCommand m_partial;
    EcuClock::time_point m_lastByteAt;
    int m_nHave = 0;
};
