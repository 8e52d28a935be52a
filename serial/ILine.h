// The narrow line interface through which the protocol workers see a serial
// port. The real implementation sits on a termios descriptor; tests drive the
// workers with a scripted fake line.
#pragma once

#include <cstdint>
#include <string>

// Line events, with the values of the platform's event mask.
enum : std::uint32_t {
    EV_RXCHAR = 0x0001,  // a character was received
    EV_BREAK = 0x0040,   // a break was detected on input
    EV_ERR = 0x0080,     // a line error: framing, parity, overrun, or the device vanished
    // Not a platform event: Nudge ended the wait, so that the waiting worker
    // looks at its queue before the line has anything to say.
    EV_NUDGED = 0x00010000,
};

// When the line saw a received byte, on its clock (NowUs). A byte that came
// while the line was looking is stamped when it came (fromUs == toUs, up to
// the time the thread took to wake; a line may count a moment's absence
// between two looks as looking). One that was already waiting when the
// line looked again came some time after its last look: fromUs is the last
// moment the line knew nothing was waiting, toUs when it found the byte.
struct ByteArrival {
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = 0;
};

// Where the bytes of the last write are.
enum class WriteState {
    Done,     // every byte has left the port (or nothing was written yet)
    Pending,  // still being sent, within the write time-out
    Failed,   // not sent within the write time-out, or the write itself failed
};

class ILine {
public:
    virtual ~ILine() = default;

    // Waits up to timeoutMs for a line event; returns the EV_* mask seen, 0 on
    // time-out or when woken. A character already waiting counts as EV_RXCHAR.
    virtual std::uint32_t WaitEvents(std::uint32_t timeoutMs) = 0;
    // Any thread: ends the current WaitEvents with EV_NUDGED, or the next one
    // when none is waiting; once per call, and reads and pauses go on.
    virtual void Nudge() = 0;
    // The line's monotonic clock, in microseconds: what its waits are timed by.
    virtual std::uint64_t NowUs() const = 0;

    // Reads up to count bytes, returning as soon as count bytes have arrived or
    // timeoutMs has passed (the line's interval time-out applies too); with a
    // time-out of 0 it takes what has arrived. Returns the number of bytes
    // read, 0..count; bytes not read stay queued.
    int Read(std::uint8_t* buffer, int count, std::uint32_t timeoutMs)
    {
        return ReadStamped(buffer, count, timeoutMs, nullptr);
    }
    // The same, and when arrivals is given, arrivals[i] says when byte i came.
    virtual int ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals) = 0;

    // Starts sending count bytes and returns at once; false when the line
    // refused them. WriteStatus then says when they have left the port.
    virtual bool Write(const std::uint8_t* buffer, int count) = 0;
    virtual WriteState WriteStatus() = 0;
    // Waits up to timeoutMs while the last write is Pending; returns the
    // WriteStatus then. Woken like Pause. Lines that know when their bytes
    // leave override it; this fallback looks once a millisecond.
    virtual WriteState WaitWrite(std::uint32_t timeoutMs)
    {
        WriteState state = WriteStatus();
        for (std::uint32_t waited = 0; state == WriteState::Pending && waited < timeoutMs; ++waited) {
            if (!Pause(1))
                break;
            state = WriteStatus();
        }
        return state;
    }

    // Discards what is queued for receiving and sending.
    virtual bool Purge() = 0;
    // Holds the transmit line in break until the port is closed.
    virtual bool SetBreak() = 0;

    // Sleeps up to ms; returns false when woken early.
    virtual bool Pause(std::uint32_t ms) = 0;
    // Any thread: ends the current and every later wait, read and pause at
    // once until ResetWake. Used by Disconnect so that no worker lingers.
    virtual void Wake() = 0;
    virtual void ResetWake() = 0;

    // The device has gone (EIO, POLLHUP): nothing more will come on this
    // line, and its port is to be closed and opened again.
    virtual bool HungUp() const { return false; }
    // Why the line last reported EV_ERR for a failed system call rather
    // than for the device or the data: the system's text; empty when none.
    virtual std::string FailureText() const { return {}; }
};
