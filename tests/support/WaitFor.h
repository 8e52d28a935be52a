// Waits, bounded, for a condition that another thread brings about. The Qt
// event loop variant for widget tests is EventLoopWait.h.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::milliseconds WAIT_FOR_LIMIT{5000};
// Short against every wait the tests make, long enough not to spin.
inline constexpr std::chrono::milliseconds WAIT_FOR_CHECK_INTERVAL{2};

// Checks done() every few milliseconds, running pump() before each check
// (the delivery of posted messages, say); true when done() held before
// limit ran out.
template <typename Done, typename Pump>
bool WaitFor(Done done, std::chrono::milliseconds limit, Pump pump)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(WAIT_FOR_CHECK_INTERVAL);
    }
}

template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = WAIT_FOR_LIMIT)
{
    return WaitFor(done, limit, [] {});
}
