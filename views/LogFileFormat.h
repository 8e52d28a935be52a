// The pieces of the comma-separated log file: header block lines and the
// start of a data row. Every line break comes at the start of what it
// introduces, so a file that was just written ends without one and a row can
// reach the disk field by field.
#pragma once

#include <string>
#include <vector>

struct ParameterDef;

// Local time of day, as written at the start of a row.
struct LocalTimeOfDay {
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMillisecond = 0;
};

LocalTimeOfDay CurrentLocalTimeOfDay();

// Two empty lines, then "Time" and the quoted name of every column, then a
// line break.
std::string LogNamesLine(const std::vector<const ParameterDef*>& columns);
// "hh:mm:ss.sss" and the quoted unit label of every column (an empty field
// for a column without unit); no line break.
std::string LogUnitsLine(const std::vector<const ParameterDef*>& columns, bool bImperial);
// A line break and the time, hours padded with a blank: "\r\n 9:41:07.250".
std::string LogRowStart(const LocalTimeOfDay& time);
