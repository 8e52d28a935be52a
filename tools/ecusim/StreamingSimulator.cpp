/*
 * Starts and stops the streaming device's thread. One mutex and condition variable serve both the
 * stop signal and the packet count, so Stop wakes a waiting thread and each packet wakes
 * WaitForPackets.
 */
#include "tools/ecusim/StreamingSimulator.h"

bool CStreamingSimulator::Start()
{
    if (IsRunning()) {
        m_strError = "the simulator is already running";
        return false;
    }
    m_strError.clear();
    if (!m_port.Open(m_nComPort)) {
        m_strError = m_port.Error();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // The stop flag is cleared before the thread starts, so a Stop from an earlier run cannot
        // end the new thread at once.
        m_bStopping = false;
    }
    m_thread = std::thread(&CStreamingSimulator::Run, this);
    return true;
}

void CStreamingSimulator::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The port is closed only after the join, so the thread never writes to a closed descriptor.
    m_port.Close();
}

bool CStreamingSimulator::WaitForPackets(std::uint64_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // m_nPackets is never reset, so n counts packets sent across every run since construction.
    return m_changed.wait_for(lock, timeout, [&] { return m_nPackets >= n; });
}

bool CStreamingSimulator::WaitUntil(Clock::time_point at)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, at, [this] { return m_bStopping; });
    // Reaching the time also returns true; only a stop returns false.
    return !m_bStopping;
}

void CStreamingSimulator::CountPacket()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_nPackets;
    }
    m_changed.notify_all();
}
