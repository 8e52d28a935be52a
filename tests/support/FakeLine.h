// The scripted line that drives every protocol test. Time is simulated: a
// wait, read or pause moves the line's clock on to the next scripted item or
// to its deadline, so a test of seconds of traffic runs in microseconds and
// always the same way. Received bytes and line events are scheduled at given
// simulated times; every write is recorded with the time it started, and its
// bytes leave the port at the configured line rate. As on a real port, the
// line looks for bytes only in WaitEvents and Read: a byte that comes while it
// looks is stamped with its arrival time, one that came between two looks
// (while the reader paused, or the test moved the clock) only with the span
// between them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "serial/ILine.h"

class FakeLine : public ILine {
public:
    struct WriteRecord {
        std::uint64_t timeUs = 0;  // when the write started
        std::vector<std::uint8_t> bytes;
    };

    enum class WriteMode {
        Normal,  // bytes leave at the line rate
        Refuse,  // Write returns false
        Stall,   // bytes never leave: Failed after the write time-out
        Short,   // one byte fewer leaves: Failed once the rest would have gone
    };

    // Called on the writing thread after each accepted write with the bytes
    // that leave the port (none for a stalled one), outside the line's lock,
    // so that it may schedule answers.
    using WriteHook = std::function<void(FakeLine& line, const WriteRecord& write)>;

    // bitsPerByte counts start, data, parity and stop bits: 11 for 8E1.
    explicit FakeLine(std::uint32_t baud = 1953, int bitsPerByte = 11);

    // Clock and line rate.
    std::uint64_t NowUs() const override;
    std::uint64_t ByteTimeUs() const { return m_byteTimeUs; }
    // Moves the clock forward (never back); scheduled items up to then arrive,
    // unwatched: the reader is busy elsewhere meanwhile.
    void AdvanceTo(std::uint64_t timeUs);

    // Script. All bytes of one call arrive at atUs.
    void ScheduleBytes(std::uint64_t atUs, const std::vector<std::uint8_t>& bytes);
    // Bytes sent back to back from startUs: each arrives once its last bit is in.
    // Returns the time the last byte arrives.
    std::uint64_t SchedulePaced(std::uint64_t startUs, const std::vector<std::uint8_t>& bytes);
    void ScheduleEvent(std::uint64_t atUs, std::uint32_t eventMask);
    // Calls action, outside the line's lock, once a WaitEvents has moved the
    // clock to atUs: what another thread does while the worker waits.
    void ScheduleCall(std::uint64_t atUs, std::function<void()> action);
    // Forgets scheduled bytes that would arrive after atUs.
    void DropBytesAfter(std::uint64_t atUs);
    void SetWriteMode(WriteMode mode);
    // From now on the device is gone: every wait reports EV_ERR at once,
    // reads return 0 and writes are refused.
    void SetVanished(bool bVanished);
    // The device was unplugged: vanished, and HungUp says so, so that its
    // owner closes the port and opens it again. A new OpenHandle plugs it in.
    void SetHungUp();
    void SetWriteHook(WriteHook hook);
    // With a scale above 0 each simulated wait also takes that fraction of its
    // length in real time (woken by Wake), so a worker thread on this line
    // does not race through simulated hours.
    void SetRealTimeScale(double scale);
    // The read interval time-out: a gap longer than this ends a read.
    void SetIntervalTimeoutMs(std::uint32_t ms);

    // What the line saw.
    std::vector<WriteRecord> Writes() const;
    int PurgeCount() const;
    int NudgeCount() const;
    int BreakCount() const;
    std::size_t BytesWaiting() const;  // arrived and not read
    bool IsOpen() const;

    // An ILine that forwards to this one and marks it closed when destroyed:
    // what a protocol object under test owns in place of its port line.
    std::unique_ptr<ILine> OpenHandle();

    // ILine
    std::uint32_t WaitEvents(std::uint32_t timeoutMs) override;
    void Nudge() override;
    int ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals) override;
    bool Write(const std::uint8_t* buffer, int count) override;
    WriteState WriteStatus() override;
    WriteState WaitWrite(std::uint32_t timeoutMs) override;
    bool Purge() override;
    bool SetBreak() override;
    bool Pause(std::uint32_t ms) override;
    void Wake() override;
    void ResetWake() override;
    bool HungUp() const override;

private:
    using Lock = std::unique_lock<std::mutex>;

    // Moves the clock to timeUs, pacing in real time when asked; false when
    // woken, or nudged when bNudgeable.
    bool AdvanceLocked(Lock& lock, std::uint64_t timeUs, bool bNudgeable = false);
    std::uint32_t DueEventsLocked();
    std::uint64_t NextItemLocked() const;  // UINT64_MAX when nothing is scheduled
    WriteState WriteStatusLocked() const;
    // A look begins: bytes that came since the last one get the span between
    // the two as their arrival. A look ends: what came until now was watched.
    void BeginLookLocked();
    void EndLookLocked() { m_watchedUntilUs = m_nowUs; }
    std::uint64_t WriteResolvedAtLocked() const;  // when the last write stops being Pending

    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    const std::uint64_t m_byteTimeUs;
    std::uint64_t m_nowUs = 0;
    struct ReceivedByte {
        std::uint8_t value = 0;
        ByteArrival seen;  // as the reader will be told
    };
    std::multimap<std::uint64_t, ReceivedByte> m_bytes;     // by arrival time
    std::uint64_t m_watchedUntilUs = 0;  // the line has seen arrivals up to this
    std::multimap<std::uint64_t, std::uint32_t> m_events;  // by time
    std::multimap<std::uint64_t, std::function<void()>> m_calls;  // by time
    std::uint32_t m_latchedEvents = 0;
    std::uint64_t m_intervalUs = 200'000;

    std::vector<WriteRecord> m_writes;
    bool m_bWriteActive = false;
    WriteMode m_writeMode = WriteMode::Normal;
    WriteMode m_lastWriteMode = WriteMode::Normal;
    std::uint64_t m_writeStartUs = 0;
    std::uint64_t m_writeEndUs = 0;
    std::uint64_t m_writeTimeoutUs = 0;

    WriteHook m_hook;
    bool m_bVanished = false;
    bool m_bHungUp = false;
    bool m_bWoken = false;
    bool m_bNudged = false;
    int m_nudges = 0;
    bool m_bOpen = true;
    double m_realTimeScale = 0.0;
    int m_purges = 0;
    int m_breaks = 0;
};
