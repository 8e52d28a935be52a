// How a polling worker keeps its period: the time now, and a rest between
// polls that Stop ends at once. The real timer reads the tick count and rests
// on an event; tests hand a timer that runs on simulated time.
#pragma once

#include <cstdint>
#include <memory>

class IPollTimer {
public:
    virtual ~IPollTimer() = default;

    virtual std::uint32_t NowMs() = 0;
    // Rests up to ms; true when Stop was called, before or during the rest.
    virtual bool Rest(std::uint32_t ms) = 0;
    // Any thread: ends the current and every later rest until Reset.
    virtual void Stop() = 0;
    virtual void Reset() = 0;
};

std::unique_ptr<IPollTimer> CreatePollTimer();
