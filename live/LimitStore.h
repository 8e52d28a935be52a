// The user's own limits, per vehicle and parameter, in the settings store
// (group "Limits", one group per vehicle, one value per parameter: the four
// limits warnLow, warnHigh, dangerLow, dangerHigh in the metric unit, an
// empty text for a limit not set). A stored set replaces the limits of the
// defaults and the definitions as a whole.
#pragma once

#include <optional>

#include "definitions/Definitions.h"

std::optional<ValueLimits> ReadUserLimits(const VehicleDef& vehicle, const DefString& paramName);
// None removes the user's set: the defaults and the definitions apply again.
void WriteUserLimits(const VehicleDef& vehicle, const DefString& paramName, const std::optional<ValueLimits>& limits);
