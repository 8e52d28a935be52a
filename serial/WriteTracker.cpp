/*
 * Turns each write into a line clock and an optional time-out, and settles it from them. Started
 * sets both and marks the write Pending. Status then makes it Done once the line time has passed
 * and the driver holds nothing, or Failed past the deadline. NextChange tells a caller how long to
 * sleep before asking again.
 */
#include "serial/WriteTracker.h"

#include <algorithm>

using std::chrono::microseconds;

microseconds CSteadyLineClock::Now() const
{
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void CWriteTracker::Started(int count, const LineTiming& timing)
{
    const microseconds now = m_clock.Now();
    const std::uint64_t bits = static_cast<std::uint64_t>(count) * timing.bitsPerByte;
    const std::uint64_t baud = std::max<std::uint32_t>(timing.baud, 1);
    // Rounded up: the last bit has not left before its whole time is over.
    const microseconds onWire((bits * 1'000'000 + baud - 1) / baud);
    m_byteTime = microseconds((std::uint64_t{timing.bitsPerByte} * 1'000'000 + baud - 1) / baud);
    // Bytes written while earlier ones are still going out queue behind them.
    m_lineFreeAt = std::max(now, m_lineFreeAt) + onWire;
    if (timing.timeoutMultiplierMs != 0 || timing.timeoutConstantMs != 0) {
        // Example: 2 ms per byte, 50 ms constant and 10 bytes give a deadline 70 ms from now.
        const std::uint64_t limitMs =
            static_cast<std::uint64_t>(timing.timeoutMultiplierMs) * static_cast<std::uint64_t>(count) +
            timing.timeoutConstantMs;
        m_deadline = now + std::chrono::milliseconds(limitMs);
    } else {
        m_deadline.reset();
    }
    m_state = WriteState::Pending;
}

WriteState CWriteTracker::Status(int driverQueued)
{
    return Status([driverQueued] { return driverQueued; });
}

WriteState CWriteTracker::Status(const std::function<int()>& driverQueued)
{
    if (m_state != WriteState::Pending)
        return m_state;
    const microseconds now = m_clock.Now();
    // Done is tested first, so a write found clear only after its deadline still succeeds. The &&
    // skips the driver query until the line time is over.
    if (now >= m_lineFreeAt && driverQueued() <= 0)
        m_state = WriteState::Done;
    else if (m_deadline && now >= *m_deadline)
        m_state = WriteState::Failed;
    return m_state;
}

void CWriteTracker::Reset()
{
    m_state = WriteState::Done;
    m_lineFreeAt = microseconds{0};
    m_deadline.reset();
}

microseconds CWriteTracker::NextChange() const
{
    const microseconds now = m_clock.Now();
    // Once the line clock is over but bytes remain, a caller waits one byte time, and at least 1
    // µs so it never spins at zero.
    microseconds next = now < m_lineFreeAt ? m_lineFreeAt - now : std::max(m_byteTime, microseconds(1));
    if (m_deadline)
        next = std::min(next, std::max(*m_deadline - now, microseconds(0)));
    return next;
}
