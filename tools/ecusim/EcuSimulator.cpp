#include "tools/ecusim/EcuSimulator.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tools/ecusim/EcuTiming.h"

namespace {

using namespace std::chrono_literals;

// Longest sleep of the thread when nothing is due: keeps every wait bounded.
constexpr std::chrono::milliseconds IDLE_WAIT_MS{500};
// Nobody reading: frames fall on the floor as they would on a real line once
// this much is waiting, so a host that comes later finds no stale backlog
// beyond what a purge removes.
constexpr int BACKLOG_LIMIT_BYTES = 3 * 1024;
// Unpaced, a frame goes out as soon as the host has taken the previous one.
// Written bytes reach the host's queue a little later, so the queue tells
// nothing until they had time to arrive; on a loaded machine an arrival later
// than this lets one more frame ahead, which the next look corrects.
constexpr std::chrono::microseconds UNPACED_ARRIVAL_US{1000};
// The host's reads raise no event here, so the queue is looked at again after
// this, doubling up to the maximum while the host takes nothing.
constexpr std::chrono::microseconds UNPACED_RECHECK_FIRST_US{250};
constexpr std::chrono::microseconds UNPACED_RECHECK_MAX_US{20'000};
// Unpaced and told to be silent: how often to look whether it still must be.
constexpr std::chrono::milliseconds UNPACED_SILENT_SLOT_MS{20};

const EcuCommand STOP_COMMAND{{ECU_CMD_STOP, 0, 0, 0}};

}  // namespace

CEcuSimulator::CEcuSimulator(EcuSimulatorOptions options) : m_options(options) {}

CEcuSimulator::~CEcuSimulator()
{
    Stop();
}

bool CEcuSimulator::Start()
{
    if (IsRunning()) {
        m_strError = "the simulator is already running";
        return false;
    }
    m_strError.clear();
    if (pipe2(m_hWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_strError = std::string("pipe2: ") + std::strerror(errno);
        return false;
    }
    if (!m_port.Open(m_options.comPort)) {
        m_strError = m_port.Error();
        Stop();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_responder.Apply(STOP_COMMAND);  // silent until asked, as at power-up
    }
    m_startedAt = EcuClock::now();
    m_assembler.Reset();
    m_pending.clear();
    m_rxWireFreeAt = m_nextByteAt = m_lastWriteAt = m_startedAt;
    m_frame = EcuFrame{};
    m_nFramePos = 0;
    m_unpacedRecheck = UNPACED_RECHECK_FIRST_US;
    m_bStopping = false;
    m_thread = std::thread(&CEcuSimulator::Run, this);
    return true;
}

void CEcuSimulator::Stop()
{
    m_bStopping = true;
    if (m_thread.joinable()) {
        const char wake = 1;
        [[maybe_unused]] ssize_t n = write(m_hWake[1], &wake, 1);
        m_thread.join();
    }
    for (int& fd : m_hWake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    m_port.Close();
}

std::uint8_t CEcuSimulator::Peek(std::uint16_t address) const
{
    std::lock_guard lock(m_mutex);
    return m_responder.Memory().Get(address);
}

void CEcuSimulator::Poke(std::uint16_t address, std::uint8_t value)
{
    std::lock_guard lock(m_mutex);
    m_responder.Memory().Set(address, value);
}

void CEcuSimulator::ResetImage()
{
    std::lock_guard lock(m_mutex);
    m_responder.Memory().Fill();
}

void CEcuSimulator::SetVehicle(std::shared_ptr<const EcuVehicleProfile> profile)
{
    std::lock_guard lock(m_mutex);
    m_responder.Memory().SetVehicle(std::move(profile));
}

void CEcuSimulator::SetLiveValues(bool bMoving)
{
    std::lock_guard lock(m_mutex);
    m_responder.SetLiveValues(bMoving);
}

EcuFaults CEcuSimulator::Faults() const
{
    std::lock_guard lock(m_mutex);
    return m_responder.Faults();
}

void CEcuSimulator::SetFaults(const EcuFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_responder.Faults() = faults;
}

EcuSimulatorCounters CEcuSimulator::Counters() const
{
    std::lock_guard lock(m_mutex);
    return m_counters;
}

std::vector<EcuCommandRecord> CEcuSimulator::CommandLog() const
{
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

bool CEcuSimulator::WaitForCommands(std::uint64_t nCommands, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_commandTaken.wait_for(lock, timeout, [&] { return m_counters.commands >= nCommands; });
}

void CEcuSimulator::Run()
{
    while (!m_bStopping) {
        const auto now = EcuClock::now();
        ReceiveBytes(now);
        if (m_nFramePos >= m_frame.count)
            ApplyDueCommands(now);  // a new command waits for the frame in progress
        if (m_options.paced)
            SendPaced(now);
        else
            SendUnpaced(now);
        WaitUntil(NextWake(EcuClock::now()));
    }
}

void CEcuSimulator::ReceiveBytes(EcuClock::time_point now)
{
    std::uint8_t buffer[256];
    for (;;) {
        const ssize_t n = read(m_port.Terminal().Master(), buffer, sizeof buffer);
        if (n <= 0)
            return;  // nothing more (EAGAIN), or a host that went away
        {
            std::lock_guard lock(m_mutex);
            m_counters.bytesReceived += static_cast<std::uint64_t>(n);
        }
        for (ssize_t i = 0; i < n; ++i) {
            auto received = m_assembler.Feed(buffer[i], now);
            if (!received)
                continue;
            PendingCommand pending{*received, now};
            if (m_options.paced) {
                // The pseudo-terminal delivers at once what a real line
                // carries for 22.5 ms; a command that follows another
                // starts on the wire only after it.
                const auto wireStart = std::max(received->firstByteAt, m_rxWireFreeAt);
                pending.effectiveAt = wireStart + ECU_COMMAND_TIME_NS;
                m_rxWireFreeAt = pending.effectiveAt;
            }
            m_pending.push_back(pending);
        }
    }
}

void CEcuSimulator::ApplyDueCommands(EcuClock::time_point now)
{
    while (!m_pending.empty() && m_pending.front().effectiveAt <= now) {
        TakeCommand(m_pending.front());
        m_pending.pop_front();
    }
}

void CEcuSimulator::TakeCommand(const PendingCommand& pending)
{
    const EcuCommand& command = pending.received.command;
    {
        std::lock_guard lock(m_mutex);
        m_responder.Apply(command);
        ++m_counters.commands;
        switch (command.Kind()) {
        case EcuCommandKind::Read: ++m_counters.reads; break;
        case EcuCommandKind::Verify: ++m_counters.verifies; break;
        case EcuCommandKind::Write: ++m_counters.writes; break;
        case EcuCommandKind::Stop: ++m_counters.stops; break;
        case EcuCommandKind::Probe: ++m_counters.probes; break;
        }
        m_log.push_back({command, pending.received.firstByteAt, pending.effectiveAt});
        while (m_log.size() > m_options.commandLogSize)
            m_log.pop_front();
    }
    m_commandTaken.notify_all();
}

void CEcuSimulator::StartFrame(EcuClock::time_point now)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_startedAt);
    std::lock_guard lock(m_mutex);
    m_frame = m_responder.NextFrame(static_cast<std::uint32_t>(elapsed.count()));
    m_nFramePos = 0;
    m_bFrameDropped = m_port.Terminal().SlaveUnread() > BACKLOG_LIMIT_BYTES;
    if (m_frame.count > 0 && !m_bFrameDropped)
        ++m_counters.frames;
}

void CEcuSimulator::WriteBytes(const std::uint8_t* bytes, int count)
{
    if (m_bFrameDropped)
        return;
    const ssize_t n = write(m_port.Terminal().Master(), bytes, static_cast<std::size_t>(count));
    if (n > 0) {
        std::lock_guard lock(m_mutex);
        m_counters.bytesSent += static_cast<std::uint64_t>(n);
    }
}

bool CEcuSimulator::SendPaced(EcuClock::time_point now)
{
    if (m_nFramePos >= m_frame.count) {
        bool bAnswering;
        {
            std::lock_guard lock(m_mutex);
            bAnswering = m_responder.IsAnswering();
        }
        if (!bAnswering || now < m_nextByteAt)
            return false;
        // The line was idle, or this thread woke late by more than a byte:
        // the frame starts now rather than catching up in a burst.
        if (now - m_nextByteAt > ECU_BYTE_TIME_NS)
            m_nextByteAt = now;
        StartFrame(now);
        if (m_frame.count == 0) {
            m_nextByteAt += ECU_FRAME_TIME_NS;  // a silent frame slot
            return false;
        }
    }
    bool bSent = false;
    while (m_nFramePos < m_frame.count && now >= m_nextByteAt) {
        WriteBytes(&m_frame.bytes[static_cast<std::size_t>(m_nFramePos)], 1);
        ++m_nFramePos;
        m_nextByteAt += ECU_BYTE_TIME_NS;
        bSent = true;
    }
    if (bSent && m_nFramePos == m_frame.count && m_frame.pauseAfter)
        m_nextByteAt += ECU_SHORT_FRAME_GAP_MS;
    return bSent;
}

bool CEcuSimulator::SendUnpaced(EcuClock::time_point now)
{
    bool bAnswering;
    {
        std::lock_guard lock(m_mutex);
        bAnswering = m_responder.IsAnswering();
    }
    if (!bAnswering || now < m_nextByteAt)
        return false;
    if (now - m_lastWriteAt < UNPACED_ARRIVAL_US) {
        m_nextByteAt = m_lastWriteAt + UNPACED_ARRIVAL_US;
        return false;
    }
    if (m_port.Terminal().SlaveUnread() >= static_cast<int>(m_frame.bytes.size())) {
        m_nextByteAt = now + m_unpacedRecheck;
        m_unpacedRecheck = std::min(2 * m_unpacedRecheck, UNPACED_RECHECK_MAX_US);
        return false;
    }
    StartFrame(now);
    if (m_frame.count == 0) {
        m_nextByteAt = now + UNPACED_SILENT_SLOT_MS;
        return false;
    }
    WriteBytes(m_frame.bytes.data(), m_frame.count);
    m_lastWriteAt = now;
    m_nFramePos = m_frame.count;
    m_unpacedRecheck = UNPACED_RECHECK_FIRST_US;
    if (m_frame.pauseAfter)
        m_nextByteAt = now + ECU_SHORT_FRAME_GAP_MS;
    return true;
}

EcuClock::time_point CEcuSimulator::NextWake(EcuClock::time_point now) const
{
    auto wakeAt = now + IDLE_WAIT_MS;
    const bool bInFrame = m_nFramePos < m_frame.count;
    if (!bInFrame && !m_pending.empty())
        wakeAt = std::min(wakeAt, m_pending.front().effectiveAt);
    bool bAnswering;
    {
        std::lock_guard lock(m_mutex);
        bAnswering = m_responder.IsAnswering();
    }
    if (bInFrame || bAnswering)
        wakeAt = std::min(wakeAt, m_nextByteAt);
    return wakeAt;
}

void CEcuSimulator::WaitUntil(EcuClock::time_point wakeAt)
{
    const auto wait = std::max(wakeAt - EcuClock::now(), EcuClock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd fds[2] = {{m_port.Terminal().Master(), POLLIN, 0}, {m_hWake[0], POLLIN, 0}};
    if (ppoll(fds, 2, &timeout, nullptr) > 0 && (fds[0].revents & (POLLHUP | POLLERR)) &&
        !(fds[1].revents & POLLIN)) {
        // The device is in a state where it reports trouble without end: wait
        // the slot out on the wake pipe alone rather than spin.
        pollfd wakeOnly{m_hWake[0], POLLIN, 0};
        ppoll(&wakeOnly, 1, &timeout, nullptr);
    }
}
