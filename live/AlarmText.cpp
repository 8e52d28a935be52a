/*
 * Turns alarm events into the texts the user reads. Numbers are rounded by FormatDecimal at the
 * value's display decimals, and a limit gets extra digits when that rounding would misstate it.
 * The line and status texts join name, value, unit, side word and limit.
 */
#include "live/AlarmText.h"

#include <charconv>
#include <cmath>

#include "definitions/Definitions.h"

namespace {

// "112 °C", or "112" for a value without a unit.
std::string WithUnit(const std::string& number, const std::string& unit)
{
    return unit.empty() ? number : number + " " + unit;
}

const char* SideWord(const AlarmLimit& limit)
{
    return limit.side == AlarmSide::Above ? "above" : "below";
}

}  // namespace

std::string AlarmNumberText(double value, int decimals)
{
    // Cast to float for FormatDecimal, which rounds to the given decimals.
    return FormatDecimal(static_cast<float>(value), decimals);
}

std::string AlarmLimitText(const AlarmLimit& limit, int decimals)
{
    const std::string shown = AlarmNumberText(limit.value, decimals);
    const float limitValue = static_cast<float>(limit.value);
    // A round trip: when the shown text parses back to the limit's float, the short form stands. A
    // limit of 90.5 at 0 decimals loses its half and fails the check, so it falls through to the
    // float's own text, 90.5.
    if (ParseDecimal(std::u16string(shown.begin(), shown.end())) == limitValue)
        return shown;
    char buffer[32];
    // to_chars without a precision gives the shortest text that reads back as the same float.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, limitValue);
    return std::string(buffer, result.ptr);
}

std::string AlarmLineText(const AlarmEvent& event, const AlarmValueFormat& format)
{
    const std::string value = WithUnit(AlarmNumberText(event.value, format.decimals), format.unit);
    if (event.kind == AlarmEvent::Kind::Cleared)
        return "alarm cleared: " + format.name + " " + value;
    return "alarm: " + format.name + " " + value + " " + SideWord(event.limit) + " " +
           AlarmLimitText(event.limit, format.decimals);
}

std::string AlarmStatusText(const AlarmEvent& event, const AlarmValueFormat& format)
{
    const std::string value = WithUnit(AlarmNumberText(event.value, format.decimals), format.unit);
    if (event.kind == AlarmEvent::Kind::Cleared)
        return format.name + " " + value + ": back within the limits";
    return format.name + " " + value + ": " + SideWord(event.limit) + " the " +
           (event.limit.level == AlarmLevel::Danger ? "danger" : "warning") + " limit " +
           WithUnit(AlarmLimitText(event.limit, format.decimals), format.unit);
}
