// ecu poll's alarms: the limits of the polled parameters (defaults, the
// definitions' keys, the user's stored edits) and those of --alarm
// 'NAME>NUMBER' / 'NAME<NUMBER', judged by the alarm engine, with a line
// printed for each alarm raised or cleared.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "live/AlarmEngine.h"
#include "live/AlarmText.h"

class CPollAlarms {
public:
    // Takes the --alarm texts; a usage error when one is not NAME>NUMBER or
    // NAME<NUMBER with a NAME that poll reads.
    bool SetUp(const VehicleDef& vehicle, const std::vector<const ParameterDef*>& params,
               const std::vector<std::string>& alarmOptions, bool bImperial, std::string& error);
    // The lines for one fresh value of `param` (in the unit system in force).
    std::vector<std::string> OnValue(const ParameterDef& param, float value, std::int64_t timeMs);

private:
    CAlarmEngine m_engine;
    std::map<std::string, AlarmValueFormat> m_formats;
};
