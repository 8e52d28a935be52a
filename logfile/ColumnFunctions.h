// The functions of a computed channel that look at more than one row: they
// are worked out over a whole column before the expression is evaluated row
// by row. Each works within the log's segments (a header block starts afresh)
// and a gap stays a gap: a row without a value gives none, and neither does a
// row whose neighbour the function needs is missing.
#pragma once

#include <cstddef>
#include <vector>

#include "logfile/LogData.h"

// The value on the row before, in the same segment.
std::vector<double> PreviousSamples(const LogData& log, const std::vector<double>& values);

// The rate of change per second between the row before and this one.
std::vector<double> RatePerSecond(const LogData& log, const std::vector<double>& values);

// The mean of the window of samples centred on the row (for an even count one
// more sample before than after). The window is cut short at the ends of a
// segment and at gaps, so it never reaches over a pause in the values.
std::vector<double> CentredMean(const LogData& log, const std::vector<double>& values, std::size_t samples);
