// The warning and danger limits of a parameter or channel, below and above,
// in its metric unit. A limit left out is no limit.
#pragma once

#include <optional>

struct ValueLimits {
    std::optional<float> warnLow;
    std::optional<float> warnHigh;
    std::optional<float> dangerLow;
    std::optional<float> dangerHigh;

    bool Any() const { return warnLow || warnHigh || dangerLow || dangerHigh; }
    bool operator==(const ValueLimits&) const = default;
};
