#include "serial/PortLine.h"

#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "serial/COBDPort.h"
#include "serial/ParityMarks.h"
#include "serial/WriteTracker.h"

namespace {

using Clock = std::chrono::steady_clock;

// One read from the driver; the tty layer holds at most a few kilobytes.
constexpr std::size_t RAW_CHUNK_BYTES = 256;

// COMMTIMEOUTS: an interval of MAXDWORD with no total time-out means "return
// what has arrived, at once".
constexpr std::uint32_t INTERVAL_RETURN_AT_ONCE = 0xFFFFFFFF;

// A line that comes back to the port this soon after finding the driver
// empty counts as having looked all along: the worker only framed a byte or
// sent a command meanwhile, far less than a byte's 5.6 ms at 1953 baud. It
// then waits for the next byte at once instead of first asking whether one
// came while it was away, which would cost a system call for every byte.
constexpr std::uint64_t STILL_LOOKING_WITHIN_US = 1000;

// poll() itself failed (out of memory, say): nothing to wait on, so the line
// sleeps this long, unwakeable, before it reports the error or tries again,
// and a worker that keeps asking does not spin.
constexpr auto POLL_FAILURE_PAUSE = std::chrono::milliseconds(100);

// poll() takes whole milliseconds; rounding up never returns before the deadline.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF));
}

class CPortLine final : public ILine {
public:
    CPortLine(COBDPort& port, const PortLineSeams& seams)
        : m_port(port), m_fd(port.GetHandle()), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          m_nudgeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_clock(seams.pClock ? *seams.pClock : m_steadyClock),
          m_poll(seams.pPoll), m_write(port.WriteClock())
    {
        m_bCountsOverruns = port.GetOverrunCount(m_nOverruns);
    }
    ~CPortLine() override
    {
        if (m_wakeFd >= 0)
            close(m_wakeFd);
        if (m_nudgeFd >= 0)
            close(m_nudgeFd);
    }

    std::uint32_t WaitEvents(std::uint32_t timeoutMs) override;
    void Nudge() override;
    std::uint64_t NowUs() const override { return static_cast<std::uint64_t>(m_clock.Now().count()); }
    int ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals) override;
    bool Write(const std::uint8_t* buffer, int count) override;
    WriteState WriteStatus() override;
    // Sleeps until the bytes can have left rather than looking every
    // millisecond; woken like Pause.
    WriteState WaitWrite(std::uint32_t timeoutMs) override;
    bool Purge() override;
    bool SetBreak() override { return m_port.SetBreak(); }
    bool Pause(std::uint32_t ms) override { return !SleepUntil(Clock::now() + std::chrono::milliseconds(ms)); }
    void Wake() override;
    void ResetWake() override;
    bool HungUp() const override { return m_bHungUp; }
    std::string FailureText() const override { return m_strFailure; }

private:
    enum class PollResult { Input, TimedOut, Woken, Nudged, HungUp, Failed };

    // bNudgeable: a Nudge ends the poll too (only WaitEvents gives way to one).
    PollResult PollPort(Clock::time_point deadline, bool bNudgeable = false);
    // Takes a pending Nudge; true when there was one.
    bool TakeNudge();
    // Sleeps on the wake-up descriptor alone; true when woken.
    bool SleepUntil(Clock::time_point deadline);
    // Moves what the driver holds into m_data; false when the device is gone.
    bool FillFromPort();
    // An overrun the driver counted since the last look is a line error.
    void NoteOverruns();
    std::size_t Buffered() const { return m_data.size() - m_head; }
    int Take(std::uint8_t* buffer, int count, ByteArrival* arrivals);
    // A look at the port found nothing waiting in the driver.
    void NoteDriverEmpty();
    // A new look at the port begins: what the driver holds came while the
    // line was not looking, unless it was away only a moment.
    void BeginLook();
    void MarkHungUp();
    // poll() failed other than by a signal: the reason is kept, and the line
    // pauses so that no caller spins on it.
    void NoteFailedPoll(Clock::time_point deadline);

    COBDPort& m_port;
    const int m_fd;
    const int m_wakeFd;
    const int m_nudgeFd;
    CSteadyLineClock m_steadyClock;
    const ILineClock& m_clock;  // the line's time for the worker and its stamps
    int (*const m_poll)(pollfd*, nfds_t, int);
    CWriteTracker& m_write;    // the port's, so that closing it waits for the last write
    CParityMarkDecoder m_marks;
    std::vector<std::uint8_t> m_data;  // received and unmarked, from m_head on
    std::vector<ByteArrival> m_arrivals;  // when each byte of m_data came
    std::size_t m_head = 0;
    // The last moment the driver was known to hold nothing, and whether the
    // line has been looking at it without a break since: then a byte that
    // wakes the look came just now; otherwise at some time after that moment.
    std::uint64_t m_emptyAtUs = 0;
    bool m_bWatching = false;
    std::uint32_t m_pendingEvents = 0;  // error and break marks not yet reported
    bool m_bHungUp = false;
    std::string m_strFailure;  // why poll() last failed
    std::uint64_t m_nOverruns = 0;
    bool m_bCountsOverruns = false;
};

CPortLine::PollResult CPortLine::PollPort(Clock::time_point deadline, bool bNudgeable)
{
    for (;;) {
        // A look that has not yet seen the driver empty first asks without
        // waiting: what it holds then came while nobody looked.
        const bool bPeek = !m_bWatching;
        pollfd fds[3] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {m_nudgeFd, POLLIN, 0}};
        const int n = m_poll(fds, bNudgeable ? 3 : 2, bPeek ? 0 : RemainingMs(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        // Only the device going away is a hang-up; that shows in revents.
        if (n < 0) {
            NoteFailedPoll(deadline);
            return PollResult::Failed;
        }
        if ((fds[0].revents & POLLIN) == 0)
            NoteDriverEmpty();
        if (fds[1].revents & POLLIN)
            return PollResult::Woken;
        if (bNudgeable && (fds[2].revents & POLLIN))
            return PollResult::Nudged;
        // Data that arrived before a hang-up is read first.
        if (fds[0].revents & POLLIN)
            return PollResult::Input;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return PollResult::HungUp;
        if (n == 0 && !bPeek)
            return PollResult::TimedOut;
    }
}

bool CPortLine::SleepUntil(Clock::time_point deadline)
{
    for (;;) {
        pollfd wake{m_wakeFd, POLLIN, 0};
        const int n = m_poll(&wake, 1, RemainingMs(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n >= 0)
            return n > 0 && (wake.revents & POLLIN);
        NoteFailedPoll(deadline);
        if (Clock::now() >= deadline)
            return false;
    }
}

void CPortLine::NoteFailedPoll(Clock::time_point deadline)
{
    m_strFailure = std::string("poll: ") + std::strerror(errno);
    std::this_thread::sleep_until(std::min(deadline, Clock::now() + POLL_FAILURE_PAUSE));
}

bool CPortLine::FillFromPort()
{
    std::uint8_t raw[RAW_CHUNK_BYTES];
    const ssize_t n = read(m_fd, raw, sizeof raw);
    if (n > 0) {
        if (m_head == m_data.size()) {
            m_data.clear();
            m_arrivals.clear();
            m_head = 0;
        }
        const std::uint64_t nowUs = NowUs();
        const ByteArrival arrival{m_bWatching ? nowUs : m_emptyAtUs, nowUs};
        m_pendingEvents |= m_marks.Decode(raw, static_cast<std::size_t>(n), m_data);
        m_arrivals.resize(m_data.size(), arrival);
        // A full chunk may have left more behind, which waited as long.
        if (static_cast<std::size_t>(n) < sizeof raw)
            NoteDriverEmpty();
        return true;
    }
    if (n < 0 && errno == EAGAIN)
        NoteDriverEmpty();
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // EIO, or end of file after poll said there was input: the device is gone.
    return false;
}

void CPortLine::NoteOverruns()
{
    std::uint64_t count = 0;
    if (!m_bCountsOverruns || !m_port.GetOverrunCount(count))
        return;
    if (count != m_nOverruns)
        m_pendingEvents |= EV_ERR;
    m_nOverruns = count;
}

int CPortLine::Take(std::uint8_t* buffer, int count, ByteArrival* arrivals)
{
    const std::size_t n = std::min(Buffered(), static_cast<std::size_t>(count));
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_head, n);
    if (arrivals)
        std::copy_n(m_arrivals.begin() + static_cast<std::ptrdiff_t>(m_head), n, arrivals);
    m_head += n;
    return static_cast<int>(n);
}

void CPortLine::NoteDriverEmpty()
{
    m_emptyAtUs = NowUs();
    m_bWatching = true;
}

void CPortLine::BeginLook()
{
    m_bWatching = m_bWatching && NowUs() - m_emptyAtUs <= STILL_LOOKING_WITHIN_US;
}

void CPortLine::MarkHungUp()
{
    if (!m_bHungUp)
        m_pendingEvents |= EV_ERR;
    m_bHungUp = true;
}

std::uint32_t CPortLine::WaitEvents(std::uint32_t timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    BeginLook();
    for (;;) {
        const std::uint32_t events = m_pendingEvents | (Buffered() > 0 ? std::uint32_t{EV_RXCHAR} : 0u);
        if (events != 0) {
            m_pendingEvents = 0;
            return events;
        }
        if (m_bHungUp) {
            // A dead device stays in error; report it once per wait, never
            // sooner than the wait's time, so no caller spins on it.
            return SleepUntil(deadline) ? 0u : std::uint32_t{EV_ERR};
        }
        switch (PollPort(deadline, true)) {
        case PollResult::Woken:
        case PollResult::TimedOut:
            return 0;
        case PollResult::Nudged:
            if (TakeNudge())
                return EV_NUDGED;
            break;
        case PollResult::HungUp:
            MarkHungUp();
            break;
        case PollResult::Failed:
            m_pendingEvents |= EV_ERR;
            break;
        case PollResult::Input:
            if (!FillFromPort())
                MarkHungUp();
            // Once a wait, not on every read: an overrun is reported with
            // the events of the next wait either way.
            NoteOverruns();
            break;
        }
    }
}

int CPortLine::ReadStamped(std::uint8_t* buffer, int count, std::uint32_t timeoutMs, ByteArrival* arrivals)
{
    if (count <= 0)
        return 0;
    BeginLook();
    const COMMTIMEOUTS& timeouts = m_port.GetTimeouts();
    const auto start = Clock::now();
    std::uint64_t totalMs = timeoutMs;
    if (timeouts.ReadTotalTimeoutMultiplier != 0 || timeouts.ReadTotalTimeoutConstant != 0) {
        totalMs = std::min<std::uint64_t>(
            totalMs, static_cast<std::uint64_t>(timeouts.ReadTotalTimeoutMultiplier) * static_cast<std::uint64_t>(count) +
                         timeouts.ReadTotalTimeoutConstant);
    } else if (timeouts.ReadIntervalTimeout == INTERVAL_RETURN_AT_ONCE) {
        totalMs = 0;
    }
    const auto deadline = start + std::chrono::milliseconds(totalMs);
    const bool bInterval = timeouts.ReadIntervalTimeout != 0 && timeouts.ReadIntervalTimeout != INTERVAL_RETURN_AT_ONCE;
    const auto interval = std::chrono::milliseconds(timeouts.ReadIntervalTimeout);

    int got = Take(buffer, count, arrivals);
    auto lastByteAt = start;
    // What the driver holds has arrived: even past the time-out the line
    // looks once more, so a read of no time takes it too.
    bool bLastLook = false;
    while (got < count && !bLastLook) {
        // The interval time-out runs from the last byte received, once one has.
        const auto limit = (bInterval && got > 0) ? std::min(deadline, lastByteAt + interval) : deadline;
        bLastLook = Clock::now() >= limit;
        if (m_bHungUp) {
            SleepUntil(limit);
            break;
        }
        const PollResult result = PollPort(limit);
        if (result == PollResult::Woken || result == PollResult::TimedOut)
            break;
        if (result == PollResult::Failed) {
            m_pendingEvents |= EV_ERR;
            break;
        }
        if (result == PollResult::HungUp || !FillFromPort()) {
            MarkHungUp();
            continue;
        }
        const int n = Take(buffer + got, count - got, arrivals ? arrivals + got : nullptr);
        if (n > 0) {
            got += n;
            lastByteAt = Clock::now();
        }
    }
    return got;
}

bool CPortLine::Write(const std::uint8_t* buffer, int count)
{
    if (count <= 0)
        return true;
    ssize_t n;
    do {
        n = write(m_fd, buffer, static_cast<std::size_t>(count));
    } while (n < 0 && errno == EINTR);
    if (n != count) {
        m_write.Refused();
        return false;
    }
    m_write.Started(count, m_port.GetLineTiming());
    return true;
}

WriteState CPortLine::WriteStatus()
{
    return m_write.Status([this] { return m_port.QueuedOutput(); });
}

WriteState CPortLine::WaitWrite(std::uint32_t timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const WriteState state = WriteStatus();
        if (state != WriteState::Pending || Clock::now() >= deadline)
            return state;
        const auto next = std::min(deadline, Clock::now() + m_write.NextChange());
        if (SleepUntil(next))
            return WriteStatus();
    }
}

bool CPortLine::Purge()
{
    m_data.clear();
    m_arrivals.clear();
    m_head = 0;
    m_marks.Reset();
    m_pendingEvents = 0;
    const bool bPurged = m_port.Purge();
    // Nothing waits now, and the line is not looking until its next wait.
    m_emptyAtUs = NowUs();
    m_bWatching = false;
    return bPurged;
}

void CPortLine::Nudge()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_nudgeFd, &one, sizeof one);
}

bool CPortLine::TakeNudge()
{
    std::uint64_t count = 0;
    return read(m_nudgeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

void CPortLine::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
}

void CPortLine::ResetWake()
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = read(m_wakeFd, &value, sizeof value);
}

}  // namespace

std::unique_ptr<ILine> CreatePortLine(COBDPort& port, const PortLineSeams& seams)
{
    return std::make_unique<CPortLine>(port, seams);
}
