// Line timing of the simulated ECU.
#pragma once

#include <chrono>

// The ECU's line: 1953 baud, 8 data bits, even parity, one stop bit, so a
// byte takes 11 bits on the wire.
constexpr int ECU_LINE_BAUD = 1953;
constexpr int ECU_LINE_BITS_PER_BYTE = 11;
// 11 bits at 1953 baud: 5.632 ms a byte.
constexpr std::chrono::nanoseconds ECU_BYTE_TIME_NS{
    1'000'000'000LL * ECU_LINE_BITS_PER_BYTE / ECU_LINE_BAUD};
// A frame is three bytes: 16.9 ms.
constexpr std::chrono::nanoseconds ECU_FRAME_TIME_NS = 3 * ECU_BYTE_TIME_NS;
// A command is four bytes: 22.5 ms from its first byte until the ECU has it.
constexpr std::chrono::nanoseconds ECU_COMMAND_TIME_NS = 4 * ECU_BYTE_TIME_NS;

// After a short frame the line stays quiet for longer than a host waits for a
// whole frame (150 ms), so the host sees a short frame rather than a frame
// that runs into the next one.
constexpr std::chrono::milliseconds ECU_SHORT_FRAME_GAP_MS{250};

// A command whose bytes stop arriving for this long is abandoned: at 5.6 ms a
// byte no host pauses that long inside a command, so the next byte starts a
// new one.
constexpr std::chrono::milliseconds ECU_COMMAND_BYTE_GAP_MS{100};
