// The two log formats' parsers behind ParseLog.
#pragma once

#include <string_view>

#include "logfile/LogReader.h"

// The program's own file: empty lines, then per block a names line starting
// with "Time", a units line starting with "hh:mm:ss.sss", and data rows.
bool LooksRecorded(std::string_view text);
LogReadResult ParseRecordedLog(std::string_view text);

// One header row, a time column, one row per sample.
LogReadResult ParseCsvLog(std::string_view text);

// The wrap past midnight of a time-of-day column: a step back of more than a
// minute starts the next day; a smaller one is a clock correction and keeps
// the previous time, so that times never decrease.
class CTimeOfDayUnwrapper {
public:
    double Unwrap(double secondsOfDay, bool first);

private:
    double m_dayOffset = 0.0;
    double m_last = 0.0;
};
