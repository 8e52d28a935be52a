// The one rule of when a value is live. Every reader (the list, the chart,
// the recorder, the map's engine cell, the status bar, the alarms and the
// command line) asks it; none keeps a limit of its own. Standard library only.
#pragma once

#include <cstdint>

// Where a value comes from: the two kinds age by different clocks.
enum class ValueSource {
    EcuParameter,     // polled from the ECU, once per sampling period
    WidebandChannel,  // sent by a wideband controller, once per packet period
};

class CFreshnessRule {
public:
    // An ECU parameter stays fresh for three of its sampling periods, and
    // never less than a second: a cycle that varies by a few replies must not
    // blank values.
    static constexpr std::uint32_t PARAMETER_PERIODS = 3;
    static constexpr std::uint32_t PARAMETER_FLOOR_MS = 1000;
    // A wideband channel stays fresh for half a second, or five of the
    // controller's packet periods where that is longer, so that a packet late
    // by a period or two on a busy machine still counts.
    static constexpr std::uint32_t CHANNEL_PERIODS = 5;
    static constexpr std::uint32_t CHANNEL_FLOOR_MS = 500;

    // The age in milliseconds after which a value of source, sampled every
    // periodMs (0: not known, the floor holds), is no longer fresh.
    static std::uint32_t LimitMs(ValueSource source, std::uint32_t periodMs);
    // Whether a value of that age is fresh. A negative age (stamped after the
    // reader took its time) is as fresh as can be.
    static bool IsAgeFresh(ValueSource source, std::uint32_t periodMs, std::int64_t ageMs);
    // The same on the 32-bit millisecond tick (GetTickCount): right across
    // its wrap.
    static bool IsFresh(ValueSource source, std::uint32_t periodMs, std::uint32_t dwReceived, std::uint32_t dwNow);
};
