// The times of a log once its rows are read: times of day made to run on past
// midnight, and the groups of columns that carry their own times put on one
// time axis.
#pragma once

#include <cstddef>
#include <vector>

#include "logfile/LogData.h"
#include "logfile/RowSchema.h"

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

// Times of day without a date wrap at midnight; with dates a step back is a
// clock correction. Seconds are left as read. NaN stays NaN.
void ContinueTimes(std::vector<double>& times, const TimeFormat& format);

// A log whose groups of columns each have their own time: every group's
// values at its own times, all on one axis (rows of equal time shared).
// groupTimes: the times of groups 1 on, one per row; the schema says which
// value column belongs to which group.
void MergeGroupTimes(LogData& log, const std::vector<std::vector<double>>& groupTimes, const RowSchema& schema);
