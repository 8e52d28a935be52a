// Delivers posted notifications on the test's thread, without an event loop,
// until a condition holds or a bound passes.
#pragma once

#include <chrono>
#include <functional>

#include "platform/Window.h"

inline bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + bound;
    for (;;) {
        DispatchMessages();
        if (done())
            return true;
        if (Clock::now() >= end)
            return false;
        WaitForMessages(20);
    }
}
