// Tells when written bytes have left the port. Drivers queue a write and
// return at once; a UART reports its queue (TIOCOUTQ) but a pseudo-terminal
// reports none and does not pace bytes, so the bytes also count as sent only
// once the line could have clocked them out at the configured rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "serial/ILine.h"

class ILineClock {
public:
    virtual ~ILineClock() = default;
    virtual std::chrono::microseconds Now() const = 0;
};

// The monotonic clock of the machine.
class CSteadyLineClock final : public ILineClock {
public:
    std::chrono::microseconds Now() const override;
};

// The line as the write clock needs it.
struct LineTiming {
    std::uint32_t baud = 9600;
    std::uint32_t bitsPerByte = 10;        // start, data, parity and stop bits
    std::uint32_t timeoutMultiplierMs = 0;  // per byte; both 0: no time-out
    std::uint32_t timeoutConstantMs = 0;
};

class CWriteTracker {
public:
    explicit CWriteTracker(const ILineClock& clock) : m_clock(clock) {}

    // count bytes were handed to the driver now.
    void Started(int count, const LineTiming& timing);
    // The driver took fewer bytes than asked or refused the write.
    void Refused() { m_state = WriteState::Failed; }
    // driverQueued: bytes the driver still holds, negative when it cannot say.
    WriteState Status(int driverQueued);
    // The same, asking the driver only once the line clock has run out:
    // before that the bytes cannot have left, whatever it says, and asking
    // costs a system call on every look.
    WriteState Status(const std::function<int()>& driverQueued);
    // The queues were discarded: nothing is in flight any more.
    void Reset();
    // While Pending: how long until Status may change (the line clock runs
    // out, then a byte's time while the driver still holds bytes, never past
    // the time-out).
    std::chrono::microseconds NextChange() const;
    // Whether the last write has a time-out; without one only the line clock
    // and the driver end a wait for it.
    bool HasTimeOut() const { return m_deadline.has_value(); }
    // When the line clock has sent everything written so far.
    std::chrono::microseconds LineFreeAt() const { return m_lineFreeAt; }

private:
    const ILineClock& m_clock;
    WriteState m_state = WriteState::Done;
    std::chrono::microseconds m_lineFreeAt{0};  // when the line clock has sent everything
    std::optional<std::chrono::microseconds> m_deadline;
    std::chrono::microseconds m_byteTime{0};
};
