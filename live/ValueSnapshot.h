// One value as a reader sees it at one moment: the number or the
// controller's state word, its unit, when it was received and whether it is
// fresh by the one rule (live/FreshnessRule.h). A value that is not fresh, or
// could not be read, has no number: never a made-up 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "live/FreshnessRule.h"

class CAuxProtocol;

struct ValueSnapshot {
    std::optional<double> value;  // none when stale, unread, or a state word stands instead
    std::u16string stateWord;     // what the sensor does instead of measuring ("Heating")
    std::u16string unit;
    std::uint32_t dwReceived = 0;  // tick it was received at, when bReceived
    bool bReceived = false;
    bool bFresh = false;

    // Judges the snapshot at dwNow for a value of source sampled every
    // periodMs: bFresh follows the rule, and a stale one loses its number and
    // its word (the time it came is kept, to say how old it is).
    void Judge(ValueSource source, std::uint32_t periodMs, std::uint32_t dwNow);
    // No longer fresh, for whatever reason: no number, no word.
    void Expire();
};

// Every channel of an auxiliary input, taken together under one wait for its
// table and judged at dwNow by the input's packet period.
std::vector<ValueSnapshot> TakeChannelSnapshots(CAuxProtocol& input, bool bImperial, std::uint32_t dwNow);
