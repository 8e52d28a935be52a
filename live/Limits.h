// Where a value's warning and danger limits come from, later winning:
// defaults for the obvious values of the embedded vehicles, the keys of the
// definitions text (warnLow= warnHigh= dangerLow= dangerHigh=), and the
// user's own edits, which replace the whole set of a parameter. Limits are
// kept in the metric unit and turned into alarm limits in the unit system
// in force.
#pragma once

#include <vector>

#include "definitions/Definitions.h"
#include "live/AlarmEngine.h"

// Share of a limit's magnitude that a value must come back past it to clear
// the alarm: 2 % (2.2 °C for a coolant limit of 110 °C).
inline constexpr double LIMIT_HYSTERESIS_SHARE = 0.02;

// The defaults for a parameter or channel: by name for the embedded
// vehicles' values, by unit for any wideband air/fuel ratio channel.
ValueLimits DefaultLimits(const ParameterDef& param);
// The keys `higher` gives win over those of `lower`.
ValueLimits MergeLimits(const ValueLimits& lower, const ValueLimits& higher);
// Defaults, then the definitions' keys, then the user's edits when there are any.
ValueLimits ResolveLimits(const ParameterDef& param, const std::optional<ValueLimits>& userEdits);

// A metric value in the unit system in force (the unit's imperial
// conversion, as RawToValue applies it), and back.
double ToDisplayUnit(const ParameterDef& param, double metric, bool bImperial);
double ToMetricUnit(const ParameterDef& param, double shown, bool bImperial);
// The smallest change the value's display shows: 10^-decimals.
double DisplayStep(int decimals);

// One limit in the unit in force, with its hysteresis: 2 % of the metric
// limit's magnitude, in the shown unit, and at least one display step.
AlarmLimit MakeAlarmLimit(const ParameterDef& param, AlarmLevel level, AlarmSide side, double metric, bool bImperial);
// All limits of a set, warnings before dangers, lows before highs.
std::vector<AlarmLimit> AlarmLimitsOf(const ParameterDef& param, const ValueLimits& limits, bool bImperial);
