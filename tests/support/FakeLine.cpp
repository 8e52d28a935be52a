/*
 * Simulates a serial line with its own microsecond clock. Tests schedule received bytes, event
 * masks and callbacks at chosen times. WaitEvents, ReadStamped, WaitWrite and Pause advance the
 * clock to the next scheduled item or to their deadline instead of sleeping, and can also sleep
 * real time scaled by m_realTimeScale. All state sits behind one mutex, and m_woken lets Wake or
 * Nudge cut such a real-time wait short. Each write is recorded and timed according to the current
 * WriteMode. OpenHandle hands out an ILine wrapper whose destruction marks the line closed again.
 */
#include "tests/support/FakeLine.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

constexpr std::uint64_t US_PER_MS = 1000;
// Larger than any deadline, so a wait with empty queues runs on to its deadline.
constexpr std::uint64_t NOTHING_SCHEDULED = std::numeric_limits<std::uint64_t>::max();
// The vehicle line's write time-out: 200 ms a byte plus 500 ms.
constexpr std::uint64_t WRITE_TIMEOUT_PER_BYTE_US = 200 * US_PER_MS;
constexpr std::uint64_t WRITE_TIMEOUT_CONSTANT_US = 500 * US_PER_MS;

// Forwards to the shared fake and closes it when the owner lets go.
class CFakeLineHandle final : public ILine {
public:
    // Holds a reference only, so the FakeLine must outlive every handle it gives out.
    CFakeLineHandle(FakeLine& line, std::function<void()> onClose) : m_line(line), m_onClose(std::move(onClose)) {}
    ~CFakeLineHandle() override { m_onClose(); }
    std::uint32_t WaitEvents(std::uint32_t timeoutMs) override { return m_line.WaitEvents(timeoutMs); }
    void Nudge() override { m_line.Nudge(); }
    std::uint64_t NowUs() const override { return m_line.NowUs(); }
    int ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals) override
    {
        return m_line.ReadStamped(buffer, count, timeoutMs, arrivals);
    }
    bool Write(const std::uint8_t* buffer, int count) override { return m_line.Write(buffer, count); }
    WriteState WriteStatus() override { return m_line.WriteStatus(); }
    WriteState WaitWrite(std::uint32_t timeoutMs) override { return m_line.WaitWrite(timeoutMs); }
    bool Purge() override { return m_line.Purge(); }
    bool SetBreak() override { return m_line.SetBreak(); }
    bool Pause(std::uint32_t ms) override { return m_line.Pause(ms); }
    void Wake() override { m_line.Wake(); }
    void ResetWake() override { m_line.ResetWake(); }
    bool HungUp() const override { return m_line.HungUp(); }

private:
    FakeLine& m_line;
    std::function<void()> m_onClose;
};

}  // namespace

// The byte time is rounded to the nearest microsecond. For example, 11 bits at 1953 baud gives
// (11,000,000 + 976) / 1953 = 5632 µs.
FakeLine::FakeLine(std::uint32_t baud, int bitsPerByte)
    : m_byteTimeUs((static_cast<std::uint64_t>(bitsPerByte) * 1'000'000 + baud / 2) / baud)
{
}

std::uint64_t FakeLine::NowUs() const
{
    std::lock_guard lock(m_mutex);
    return m_nowUs;
}

void FakeLine::AdvanceTo(std::uint64_t timeUs)
{
    std::lock_guard lock(m_mutex);
    // Taking the maximum keeps the clock from ever going back; an earlier time is ignored.
    m_nowUs = std::max(m_nowUs, timeUs);
}

void FakeLine::ScheduleBytes(std::uint64_t atUs, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    for (std::uint8_t b : bytes)
        m_bytes.emplace(atUs, ReceivedByte{b, {atUs, atUs}});
}

// The first byte arrives one byte time after startUs, and each further byte one byte time after
// the one before. For example, three bytes from 0 at 5632 µs arrive at 5632, 11264 and 16896, and
// 16896 is returned.
std::uint64_t FakeLine::SchedulePaced(std::uint64_t startUs, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    std::uint64_t at = startUs;
    for (std::uint8_t b : bytes) {
        at += m_byteTimeUs;
        m_bytes.emplace(at, ReceivedByte{b, {at, at}});
    }
    return at;
}

void FakeLine::ScheduleEvent(std::uint64_t atUs, std::uint32_t eventMask)
{
    std::lock_guard lock(m_mutex);
    m_events.emplace(atUs, eventMask);
}

void FakeLine::ScheduleCall(std::uint64_t atUs, std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    m_calls.emplace(atUs, std::move(action));
}

void FakeLine::DropBytesAfter(std::uint64_t atUs)
{
    std::lock_guard lock(m_mutex);
    // upper_bound keeps the bytes due exactly at atUs and removes only later ones.
    m_bytes.erase(m_bytes.upper_bound(atUs), m_bytes.end());
}

void FakeLine::SetWriteMode(WriteMode mode)
{
    std::lock_guard lock(m_mutex);
    m_writeMode = mode;
}

void FakeLine::SetVanished(bool bVanished)
{
    std::lock_guard lock(m_mutex);
    m_bVanished = bVanished;
}

void FakeLine::SetHungUp()
{
    std::lock_guard lock(m_mutex);
    // A hang-up also counts as vanished. OpenHandle clears both flags, just as reopening a hung-up
    // tty does.
    m_bVanished = true;
    m_bHungUp = true;
}

bool FakeLine::HungUp() const
{
    std::lock_guard lock(m_mutex);
    return m_bHungUp;
}

void FakeLine::SetWriteHook(WriteHook hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void FakeLine::SetRealTimeScale(double scale)
{
    std::lock_guard lock(m_mutex);
    m_realTimeScale = scale;
}

void FakeLine::SetIntervalTimeoutMs(std::uint32_t ms)
{
    std::lock_guard lock(m_mutex);
    m_intervalUs = ms * US_PER_MS;
}

std::vector<FakeLine::WriteRecord> FakeLine::Writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

int FakeLine::PurgeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_purges;
}

int FakeLine::NudgeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nudges;
}

int FakeLine::BreakCount() const
{
    std::lock_guard lock(m_mutex);
    return m_breaks;
}

std::size_t FakeLine::BytesWaiting() const
{
    std::lock_guard lock(m_mutex);
    // Counts only the bytes due by now; bytes scheduled later are not counted.
    return static_cast<std::size_t>(std::distance(m_bytes.begin(), m_bytes.upper_bound(m_nowUs)));
}

bool FakeLine::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_bOpen;
}

std::unique_ptr<ILine> FakeLine::OpenHandle()
{
    {
        std::lock_guard lock(m_mutex);
        m_bOpen = true;
        // Only a hang-up is cleared by reopening. A line set vanished with SetVanished stays
        // vanished.
        if (m_bHungUp)
            m_bVanished = m_bHungUp = false;
    }
    return std::make_unique<CFakeLineHandle>(*this, [this] {
        std::lock_guard lock(m_mutex);
        m_bOpen = false;
    });
}

// Returns false without moving the clock if the line is woken, or nudged when bNudgeable is true,
// before or during the real-time wait. Otherwise it moves the clock to timeUs. The real wait is
// the simulated gap times the scale: for example, a 10 ms gap at scale 0.5 sleeps 5 ms, and scale
// 0 does not sleep.
bool FakeLine::AdvanceLocked(Lock& lock, std::uint64_t timeUs, bool bNudgeable)
{
    const auto interrupted = [this, bNudgeable] { return m_bWoken || (bNudgeable && m_bNudged); };
    if (interrupted())
        return false;
    if (timeUs > m_nowUs && m_realTimeScale > 0.0) {
        const auto real = std::chrono::duration<double, std::micro>(double(timeUs - m_nowUs) * m_realTimeScale);
        if (m_woken.wait_for(lock, real, interrupted))
            return false;
    }
    m_nowUs = std::max(m_nowUs, timeUs);
    return true;
}

// Due scheduled events are folded into m_latchedEvents, so they stay until a WaitEvents call
// reports them. EV_RXCHAR (a due byte waiting) and EV_ERR (line vanished) are worked out again on
// every call and never latched.
std::uint32_t FakeLine::DueEventsLocked()
{
    for (auto it = m_events.begin(); it != m_events.end() && it->first <= m_nowUs;)
    {
        m_latchedEvents |= it->second;
        it = m_events.erase(it);
    }
    std::uint32_t mask = m_latchedEvents;
    if (!m_bytes.empty() && m_bytes.begin()->first <= m_nowUs)
        mask |= EV_RXCHAR;
    if (m_bVanished)
        mask |= EV_ERR;
    return mask;
}

std::uint64_t FakeLine::NextItemLocked() const
{
    std::uint64_t next = NOTHING_SCHEDULED;
    if (!m_bytes.empty())
        next = std::min(next, m_bytes.begin()->first);
    if (!m_events.empty())
        next = std::min(next, m_events.begin()->first);
    if (!m_calls.empty())
        next = std::min(next, m_calls.begin()->first);
    return next;
}

void FakeLine::BeginLookLocked()
{
    // Bytes that arrived since the last look get the window from the previous look to now, because
    // the reader can only know they came in between.
    for (auto it = m_bytes.upper_bound(m_watchedUntilUs); it != m_bytes.end() && it->first <= m_nowUs; ++it)
        it->second.seen = {m_watchedUntilUs, m_nowUs};
    m_watchedUntilUs = m_nowUs;
}

std::uint32_t FakeLine::WaitEvents(std::uint32_t timeoutMs)
{
    Lock lock(m_mutex);
    BeginLookLocked();
    // Ends the look on every return path, including the early returns inside the loop.
    struct LookEnd {
        FakeLine& line;
        ~LookEnd() { line.EndLookLocked(); }
    } lookEnd{*this};
    const std::uint64_t deadline = m_nowUs + timeoutMs * US_PER_MS;
    for (;;) {
        if (m_bWoken)
            return 0;
        // Due callbacks run with the mutex released, so they can call the line's own locking
        // methods, such as scheduling bytes. The loop then looks at the state again.
        if (!m_calls.empty() && m_calls.begin()->first <= m_nowUs) {
            auto action = std::move(m_calls.begin()->second);
            m_calls.erase(m_calls.begin());
            lock.unlock();
            action();
            lock.lock();
            continue;
        }
        // A nudge is consumed here, so it is reported once.
        const std::uint32_t nudged = std::exchange(m_bNudged, false) ? std::uint32_t{EV_NUDGED} : 0u;
        if (const std::uint32_t mask = DueEventsLocked() | nudged) {
            // Latched events are cleared only once they have been reported.
            m_latchedEvents = 0;
            return mask;
        }
        const std::uint64_t next = NextItemLocked();
        // Nothing falls before the deadline: the clock moves to the deadline and the wait ends
        // with nothing to report, or with a late nudge.
        if (next > deadline) {
            AdvanceLocked(lock, deadline, true);
            // A nudge in the last real-time stretch still ends this wait.
            return std::exchange(m_bNudged, false) ? std::uint32_t{EV_NUDGED} : 0u;
        }
        // If this advance is interrupted, the next pass returns 0 for a wake or EV_NUDGED for a
        // nudge.
        AdvanceLocked(lock, next, true);
    }
}

// Takes due bytes in time order. Once one byte is read, waiting stops at that byte plus the
// interval time-out instead of at the deadline. For example, with a 10 ms interval, a byte at 1 ms
// and the next at 15 ms, the read returns one byte with the clock at 11 ms. A vanished line ends
// the read with whatever has been read so far.
int FakeLine::ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals)
{
    Lock lock(m_mutex);
    BeginLookLocked();
    const std::uint64_t deadline = m_nowUs + timeoutMs * US_PER_MS;
    int got = 0;
    std::uint64_t lastByteUs = m_nowUs;
    while (got < count && !m_bVanished) {
        auto first = m_bytes.begin();
        if (first != m_bytes.end() && first->first <= m_nowUs) {
            if (arrivals)
                arrivals[got] = first->second.seen;
            buffer[got++] = first->second.value;
            lastByteUs = std::max(lastByteUs, first->first);
            m_bytes.erase(first);
            continue;
        }
        if (m_bWoken)
            break;
        std::uint64_t until = deadline;
        if (got > 0)
            until = std::min(until, lastByteUs + m_intervalUs);
        if (first == m_bytes.end() || first->first > until) {
            // The clock still moves to the limit when nothing more arrives, using up the time a
            // real read would wait.
            AdvanceLocked(lock, until);
            break;
        }
        // False means a wake cut the wait short, so the read returns what it already has.
        if (!AdvanceLocked(lock, first->first))
            break;
    }
    EndLookLocked();
    return got;
}

bool FakeLine::Write(const std::uint8_t* buffer, int count)
{
    WriteHook hook;
    WriteRecord record;
    WriteMode mode;
    {
        std::lock_guard lock(m_mutex);
        // Refused, vanished and empty writes return false and are not recorded.
        if (m_bVanished || m_writeMode == WriteMode::Refuse || count <= 0)
            return false;
        record = {m_nowUs, std::vector<std::uint8_t>(buffer, buffer + count)};
        m_writes.push_back(record);
        // The line sends one write after another: a write started while the
        // last is still going starts leaving when that one has left.
        const std::uint64_t start =
            m_bWriteActive && m_lastWriteMode == WriteMode::Normal ? std::max(m_nowUs, m_writeEndUs) : m_nowUs;
        m_bWriteActive = true;
        m_lastWriteMode = mode = m_writeMode;
        // The time-out runs from the call itself, not from the queued start.
        m_writeStartUs = m_nowUs;
        m_writeEndUs = start + static_cast<std::uint64_t>(count) * m_byteTimeUs;
        // For 4 bytes the time-out is 4 × 200 ms + 500 ms = 1300 ms.
        m_writeTimeoutUs = WRITE_TIMEOUT_PER_BYTE_US * static_cast<std::uint64_t>(count) + WRITE_TIMEOUT_CONSTANT_US;
        hook = m_hook;
    }
    // The far end sees only what leaves the port.
    if (mode == WriteMode::Short)
        record.bytes.pop_back();
    // Called outside the mutex so the hook can schedule replies on the line. A stalled write never
    // reaches the far end.
    if (hook && mode != WriteMode::Stall && !record.bytes.empty())
        hook(*this, record);
    return true;
}

// When the current write settles: now if there is none, at the time-out for a stall, otherwise
// when its last byte has left.
std::uint64_t FakeLine::WriteResolvedAtLocked() const
{
    if (!m_bWriteActive)
        return m_nowUs;
    if (m_lastWriteMode == WriteMode::Stall)
        return m_writeStartUs + m_writeTimeoutUs;
    return m_writeEndUs;
}

WriteState FakeLine::WriteStatusLocked() const
{
    if (!m_bWriteActive)
        return WriteState::Done;
    if (m_nowUs < WriteResolvedAtLocked())
        return WriteState::Pending;
    // A short write fails at the time its bytes would have left; a stalled one fails at its
    // time-out.
    return m_lastWriteMode == WriteMode::Normal ? WriteState::Done : WriteState::Failed;
}

WriteState FakeLine::WriteStatus()
{
    std::lock_guard lock(m_mutex);
    return WriteStatusLocked();
}

WriteState FakeLine::WaitWrite(std::uint32_t timeoutMs)
{
    Lock lock(m_mutex);
    if (WriteStatusLocked() == WriteState::Pending)
        AdvanceLocked(lock, std::min(WriteResolvedAtLocked(), m_nowUs + timeoutMs * US_PER_MS));
    return WriteStatusLocked();
}

bool FakeLine::Purge()
{
    std::lock_guard lock(m_mutex);
    ++m_purges;
    // Only bytes already due are discarded; bytes scheduled for later still arrive.
    m_bytes.erase(m_bytes.begin(), m_bytes.upper_bound(m_nowUs));
    m_watchedUntilUs = m_nowUs;  // nothing waits now
    m_bWriteActive = false;  // what was still to be sent is dropped
    return true;
}

bool FakeLine::SetBreak()
{
    std::lock_guard lock(m_mutex);
    ++m_breaks;
    return true;
}

bool FakeLine::Pause(std::uint32_t ms)
{
    Lock lock(m_mutex);
    // Pause returns false when a Wake cuts it short.
    return AdvanceLocked(lock, m_nowUs + ms * US_PER_MS);
}

void FakeLine::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_bWoken = true;
    }
    // Notifies after releasing the lock, so the woken waiters do not at once block on the mutex.
    m_woken.notify_all();
}

void FakeLine::Nudge()
{
    {
        std::lock_guard lock(m_mutex);
        m_bNudged = true;
        ++m_nudges;
    }
    m_woken.notify_all();
}

void FakeLine::ResetWake()
{
    std::lock_guard lock(m_mutex);
    // Until this runs, every wait, read and pause returns at once.
    m_bWoken = false;
}
