// What a user may type into a value editor for an 8-bit parameter, and what
// the editor must make of it: one step beyond either end (refused, the range
// in the balloon), both ends (written as they are), and halfway between the
// values of raws 1 and 2 (the nearer written, the balloon saying which).
// The expectations come from RawToValue alone.
#pragma once

#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/ValueRange.h"

struct ValueEntryCase {
    QString typed;
    bool bRefused = false;
    int raw = 0;      // written when not refused
    QString balloon;  // the balloon's text once typed; empty for none
};

inline std::vector<ValueEntryCase> ValueEntryCases(const ParameterDef& p, bool bImperial)
{
    // Values are told in the digits the parameter's steps need.
    const float toldStep = GetValueRange(p, bImperial).step;
    auto text = [&](float value) { return QString::fromStdString(FormatStepValue(value, toldStep, p.decimals)); };
    std::uint32_t lowestRaw = 0, highestRaw = 0;
    float second = 0.0f;
    for (std::uint32_t raw = 0; raw < 256; ++raw) {
        const float value = p.RawToValue(raw, bImperial);
        if (value < p.RawToValue(lowestRaw, bImperial))
            lowestRaw = raw;
        if (value > p.RawToValue(highestRaw, bImperial))
            highestRaw = raw;
        if (raw == 2)
            second = value;
    }
    const float lowest = p.RawToValue(lowestRaw, bImperial);
    const float highest = p.RawToValue(highestRaw, bImperial);
    const float first = p.RawToValue(1, bImperial);
    const float step = std::fabs(second - first);
    const QString range = "Enter a value from " + text(lowest) + " to " + text(highest) + ".";

    // The halfway text as typed, and the nearer raw to what it reads as; a
    // tie goes away from zero.
    const QString halfway = text(static_cast<float>((double(first) + second) / 2));
    const float typed = ParseDecimal(halfway.toStdU16String());
    const double toFirst = std::fabs(double(typed) - first);
    const double toSecond = std::fabs(double(typed) - second);
    const bool bSecond = toSecond < toFirst || (toSecond == toFirst && std::fabs(second) > std::fabs(first));

    return {
        {text(lowest - step), true, 0, range},
        {text(highest + step), true, 0, range},
        {text(lowest), false, static_cast<int>(lowestRaw), QString()},
        {text(highest), false, static_cast<int>(highestRaw), QString()},
        {halfway, false, bSecond ? 2 : 1,
         "Enter writes " + text(bSecond ? second : first) + ", the nearest value the ECU can hold."},
    };
}
