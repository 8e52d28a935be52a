// A poll timer on simulated time: rests and the driver's own time move the
// clock on at once, so a test of seconds of polling runs in microseconds and
// always the same way. At the end of the simulated span the worker is held
// (ten seconds at most, so a broken test still ends) until Stop, or until
// RunUntil lets it go on to a later end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "auxinputs/PollTimer.h"

class FakePollTimer final : public IPollTimer {
public:
    explicit FakePollTimer(std::uint32_t endMs) : m_endMs(endMs) {}

    std::uint32_t NowMs() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nowMs;
    }
    bool Rest(std::uint32_t ms) override { return Advance(ms); }
    void Stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopped = true;
        }
        m_changed.notify_all();
    }
    void Reset() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopped = false;
    }

    // Time spent by the caller, e.g. a driver call; true when stopped.
    bool Advance(std::uint32_t ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto goesOn = [&] { return m_bStopped || m_nowMs + ms <= m_endMs; };
        if (!goesOn()) {
            m_bAtEnd = true;
            m_changed.notify_all();
            if (!m_changed.wait_for(lock, std::chrono::seconds(10), goesOn)) {
                ++m_nHoldsRunOut;
                return true;
            }
        }
        if (m_bStopped)
            return true;
        m_nowMs += ms;
        return false;
    }

    // Lets a worker held at the end run on until endMs.
    void RunUntil(std::uint32_t endMs)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_endMs = endMs;
            m_bAtEnd = false;
        }
        m_changed.notify_all();
    }

    // Waits (bounded) until the worker has reached the end of the span.
    bool WaitForEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_bAtEnd; });
    }

    // Holds at the end that nothing ended: neither Stop nor RunUntil.
    int HoldsRunOut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nHoldsRunOut;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_endMs;
    std::uint32_t m_nowMs = 0;
    bool m_bStopped = false;
    bool m_bAtEnd = false;
    int m_nHoldsRunOut = 0;
};
