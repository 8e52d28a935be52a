// The SSM1 vehicle line and the worker's timing. 1953 baud with 8 data bits,
// even parity and 1 stop bit is 11 bits a byte: 5.6 ms a byte, so a
// four-byte command is 22.5 ms on the wire and a three-byte frame 16.9 ms.
#pragma once

#include <cstdint>

#include "serial/COBDPort.h"

inline constexpr std::uint32_t SSM1_BAUD = 1953;
// 11 bits at 1953 baud, rounded to the microsecond.
inline constexpr std::uint64_t SSM1_BYTE_US = (11 * 1'000'000 + SSM1_BAUD / 2) / SSM1_BAUD;
inline constexpr const char* SSM1_MODE = "baud=1953 parity=E data=8 stop=1";
// Interval 200, read multiplier 100, read constant 500, write multiplier 200,
// write constant 500 ms: a four-byte command that has not left within 1.3 s
// has failed.
inline constexpr COMMTIMEOUTS SSM1_TIMEOUTS{200, 100, 500, 200, 500};
inline constexpr char SSM1_EVENT_CHAR = 0;

// A second without any event ends the wait; the idle cycle that follows
// re-runs the link start-up, so a silent ECU is addressed every 2 to 2.5 s.
inline constexpr std::uint32_t SSM1_LINE_EVENT_WAIT_MS = 1000;
// A frame is 16.9 ms on the wire; 150 ms is plenty once its first byte is in.
inline constexpr std::uint32_t SSM1_FRAME_WAIT_MS = 150;
// Frames carry no marker and no checksum: timing is the only guard. A
// frame's bytes follow each other 5.6 ms apart, but a USB adapter hands them
// over in bursts (an FTDI chip holds bytes up to its 16 ms latency timer by
// default, CH340, PL2303 and CP210x chips a few ms) and a busy laptop wakes
// the worker late, so 5.6 ms may look like 25 ms and more. An ECU that stalls
// inside a frame is silent 160 ms and longer. A gap beyond this limit cuts the
// frame: it sits well above what adapters and scheduling explain with their
// default settings and well below such a stall.
inline constexpr std::uint32_t SSM1_BYTE_GAP_LIMIT_MS = 60;
// The bytes still missing of a frame that a gap cut are dropped while they
// follow within the read interval time-out; after a longer silence the next
// byte starts a frame (an ECU that abandoned the frame and streams on).
inline constexpr std::uint32_t SSM1_FRAME_REST_MS = SSM1_TIMEOUTS.ReadIntervalTimeout;
// A stream in which no frame start can be told for this long (no silence to
// realign on) takes the link start-up, which stops the ECU and realigns.
inline constexpr std::uint32_t SSM1_UNFRAMED_LIMIT_MS = 1000;
// Frames that keep coming while none answers the command outstanding: a
// stream cut at the wrong byte (a byte lost or added on the line, or a pause
// inside a frame after which the ECU went on), or an ECU that answers other
// addresses. A gapless stream has no silence to realign on, so the start-up,
// whose stop makes the ECU fall silent, does it. A command goes again every
// four frames (68 ms): a second is some fourteen tries, far beyond an ECU's
// lag or a command lost now and then.
inline constexpr std::uint32_t SSM1_UNANSWERED_LIMIT_MS = 1000;
// Once a command has left the port the ECU finishes the frame in progress
// and then answers: the answer is the second frame at the latest.
inline constexpr int SSM1_ANSWER_DUE_FRAMES = 2;
// Frames allowed beyond that before the command counts as lost and is sent
// again: room for an ECU that answers late and for a host that read the
// frame in progress a little after the command left.
inline constexpr int SSM1_ANSWER_GRACE_FRAMES = 2;
// The GUI thread holds the queue mutex only to append or clear.
inline constexpr std::uint32_t SSM1_STEP_MUTEX_WAIT_MS = 200;
inline constexpr std::uint32_t SSM1_PROBE_MUTEX_WAIT_MS = 500;
// The ECU needs quiet time around the stop command to drop what it was doing.
inline constexpr std::uint32_t SSM1_STARTUP_PAUSE_MS = 500;
inline constexpr std::uint32_t SSM1_STOP_WRITE_WAIT_MS = 500;
inline constexpr std::uint32_t SSM1_QUEUE_MUTEX_WAIT_MS = 2000;
inline constexpr std::uint32_t SSM1_CLEAR_MUTEX_WAIT_MS = 5000;
// Longer than one line-event wait, so a worker in its longest wait ends first.
inline constexpr std::uint32_t SSM1_DISCONNECT_MARGIN_MS = 100;
inline constexpr std::uint32_t SSM1_DISCONNECT_WAIT_MS = SSM1_LINE_EVENT_WAIT_MS + SSM1_DISCONNECT_MARGIN_MS;
