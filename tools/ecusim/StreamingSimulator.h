// A simulated device that sends on its own, packet after packet, and never
// waits to be asked: the wideband controllers. The thread, its stop signal and
// the count of packets sent are common to them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "tools/ecusim/SimulatedDevice.h"

class CStreamingSimulator : public CSimulatedDevice {
public:
    bool Start() override;
    void Stop() override;

    std::uint64_t PacketsSent() const { return m_nPackets; }
    // True when at least n packets have been sent in all within the time-out.
    bool WaitForPackets(std::uint64_t n, std::chrono::milliseconds timeout) const;

protected:
    using Clock = std::chrono::steady_clock;

    // Registers the device as COM<nComPort> while running; 0: none.
    explicit CStreamingSimulator(int nComPort) : m_nComPort(nComPort) {}

    // The device's thread, from Start until Stop.
    virtual void Run() = 0;
    // Waits until the time or a stop; false when stopped.
    bool WaitUntil(Clock::time_point at);
    // One more packet has gone out.
    void CountPacket();

    // Guards the derived device's settings too; m_changed wakes the thread
    // on a stop and the waiters on a packet.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;

private:
    const int m_nComPort;
    bool m_bStopping = false;
    std::atomic<std::uint64_t> m_nPackets{0};
};
