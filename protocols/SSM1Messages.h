// The SSM1 wire formats: four-byte commands from the host, three-byte frames
// from the ECU, and the notification that answers a request byte. Pure
// functions, no port.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Window.h"
#include "protocols/ProtocolRequest.h"

using SSM1Command = std::array<std::uint8_t, 4>;
using SSM1Frame = std::array<std::uint8_t, 3>;

inline constexpr std::uint8_t SSM1_OP_READ = 0x78;
inline constexpr std::uint8_t SSM1_OP_WRITE = 0xAA;
inline constexpr std::uint8_t SSM1_OP_STOP = 0x12;

inline constexpr SSM1Command SSM1_STOP{SSM1_OP_STOP, 0x00, 0x00, 0x00};
inline constexpr SSM1Command SSM1_PROBE{0x00, 0xFF, 0xFF, 0x00};
// A read of 0xFFFF: the last command of the link start-up.
inline constexpr SSM1Command SSM1_STARTUP_READ{SSM1_OP_READ, 0xFF, 0xFF, 0x00};

// Fixed addresses written with 0x00 to clear trouble codes and to reset the
// learned memory.
inline constexpr int SSM1_CLEAR_PART1_ADDRESS = 0x1664;
inline constexpr int SSM1_CLEAR_PART1_BYTES = 3;
inline constexpr int SSM1_CLEAR_PART2_ADDRESS = 0x0047;
inline constexpr int SSM1_CLEAR_PART2_BYTES = 5;
inline constexpr int SSM1_CLEAR_DONE_ADDRESS = 0x004C;
inline constexpr int SSM1_RESET_ADDRESS = 0x1650;
inline constexpr int SSM1_RESET_BYTES = 2;

SSM1Command SSM1ReadCommand(int address);
SSM1Command SSM1WriteCommand(int address, int value);
// A write re-sent as a read of its address; byte 3 still carries the data.
SSM1Command SSM1VerifyCommand(int address, int value);

// The data byte a write request sends to its current address.
int SSM1WriteData(const ProtocolRequest& request);
// The command for the request at the head of the queue.
SSM1Command SSM1CommandFor(const ProtocolRequest& request, bool bVerify);

// Address high byte first.
int SSM1FrameAddress(const SSM1Frame& frame);

// Kinds that send a write command and switch to verify on a foreign frame.
bool IsWriteKind(std::int32_t kind);

struct SSM1Notification {
    std::uint32_t message = 0;  // 0: nothing to post
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// What to post for the byte at `address` that the ECU answered with `data`;
// bLastByte says whether it was the request's last byte. Message 0 when the
// request posts nothing for it (probes, a reset byte 0 before the last).
SSM1Notification SSM1AnswerNotification(const ProtocolRequest& request, int address, std::uint8_t data,
                                        bool bLastByte);
