/*
 * Resolves a parameter's warning and danger limits from built-in defaults, the definitions and
 * user edits. It converts values between metric and the displayed unit. ResolveLimits gives the
 * metric set, and AlarmLimitsOf turns each set limit into an AlarmLimit in the unit in force, with
 * the hysteresis the alarm engine clears by.
 */
#include "live/Limits.h"

#include <algorithm>
#include <cmath>

namespace {

struct DefaultRow {
    const char16_t* name;  // or the metric unit, for `byUnit`
    bool byUnit;
    ValueLimits limits;
};

// Hot coolant boils over past 110 °C; any knock retard is worth a look and
// 4° is heavy knock; a charging system outside 12..15 V is failing; a
// wideband ratio past 15.5 is lean, past 16.5 lean enough to hurt under load.
const DefaultRow DEFAULTS[] = {
    {u"Coolant Temperature", false, {std::nullopt, 100.0f, std::nullopt, 110.0f}},
    {u"Knock Retard", false, {std::nullopt, 1.0f, std::nullopt, 4.0f}},
    {u"Battery Voltage", false, {12.0f, 15.0f, 11.5f, 15.5f}},
    {u"AFR", true, {std::nullopt, 15.5f, std::nullopt, 16.5f}},
};

}  // namespace

ValueLimits DefaultLimits(const ParameterDef& param)
{
    for (const DefaultRow& row : DEFAULTS) {
        // A unit row matches on the unit's metric name, so any channel whose unit is named AFR
        // gets that row whatever the channel is called. The first matching row wins.
        const bool match = row.byUnit ? param.unit && param.unit->metricName == row.name : param.name == row.name;
        if (match)
            return row.limits;
    }
    // No row matches: all four limits are unset.
    return {};
}

ValueLimits MergeLimits(const ValueLimits& lower, const ValueLimits& higher)
{
    ValueLimits merged = lower;
    // Only keys set in higher overwrite; an unset key in higher never clears one of lower.
    for (auto member : {&ValueLimits::warnLow, &ValueLimits::warnHigh, &ValueLimits::dangerLow, &ValueLimits::dangerHigh}) {
        if (higher.*member)
            merged.*member = higher.*member;
    }
    return merged;
}

ValueLimits ResolveLimits(const ParameterDef& param, const std::optional<ValueLimits>& userEdits)
{
    // User edits replace the whole set: a user set without dangerHigh has none even when the
    // defaults give one.
    if (userEdits)
        return *userEdits;
    return MergeLimits(DefaultLimits(param), param.limits);
}

double ToDisplayUnit(const ParameterDef& param, double metric, bool bImperial)
{
    if (!bImperial || !param.unit)
        return metric;
    // A linear conversion, coefficients[1] the scale and coefficients[0] the offset: with 1.8 and
    // 32, 110 becomes 230.
    return metric * param.unit->coefficients[1] + param.unit->coefficients[0];
}

double ToMetricUnit(const ParameterDef& param, double shown, bool bImperial)
{
    // The inverse of ToDisplayUnit, so 230 with 1.8 and 32 gives (230 - 32) / 1.8 = 110. A zero
    // scale has no inverse, so the value passes through unchanged.
    if (!bImperial || !param.unit || param.unit->coefficients[1] == 0.0f)
        return shown;
    return (shown - param.unit->coefficients[0]) / param.unit->coefficients[1];
}

double DisplayStep(int decimals)
{
    // Negative decimals count as 0, giving a step of 1.
    return std::pow(10.0, -std::max(decimals, 0));
}

AlarmLimit MakeAlarmLimit(const ParameterDef& param, AlarmLevel level, AlarmSide side, double metric, bool bImperial)
{
    // The width is taken from the metric limit and then scaled by the conversion's scale alone,
    // since an offset moves no width. 110 gives 2.2, and on the imperial side 2.2 × 1.8 = 3.96.
    // The max below keeps at least one display step, so a limit of 0 still gets 10^-decimals.
    double width = LIMIT_HYSTERESIS_SHARE * std::fabs(metric);
    if (bImperial && param.unit)
        width *= std::fabs(param.unit->coefficients[1]);
    return {level, side, ToDisplayUnit(param, metric, bImperial), std::max(width, DisplayStep(param.decimals))};
}

std::vector<AlarmLimit> AlarmLimitsOf(const ParameterDef& param, const ValueLimits& limits, bool bImperial)
{
    struct Key {
        std::optional<float> ValueLimits::*member;
        AlarmLevel level;
        AlarmSide side;
    };
    static const Key KEYS[] = {
        {&ValueLimits::warnLow, AlarmLevel::Warning, AlarmSide::Below},
        {&ValueLimits::warnHigh, AlarmLevel::Warning, AlarmSide::Above},
        {&ValueLimits::dangerLow, AlarmLevel::Danger, AlarmSide::Below},
        {&ValueLimits::dangerHigh, AlarmLevel::Danger, AlarmSide::Above},
    };
    std::vector<AlarmLimit> result;
    for (const Key& key : KEYS) {
        // Unset limits are skipped; the rest follow the order of KEYS.
        if (const std::optional<float>& limit = limits.*key.member)
            result.push_back(MakeAlarmLimit(param, key.level, key.side, *limit, bImperial));
    }
    return result;
}
