// Joins the runs of rows that the stretches of a file were read into: one
// time column for all rows, one column per channel (a channel is a name and
// a unit over all segments), NaN where a row has no value for it.
#pragma once

#include <cstddef>
#include <vector>

#include "logfile/ColumnNames.h"
#include "logfile/LogData.h"
#include "logfile/RowParser.h"

struct AssemblyRun {
    LogRun* pRun = nullptr;
    std::size_t headerId = 0;  // runs under one header block share it
    std::size_t headerLine = 0;
    const std::vector<LogColumnHeader>* pColumns = nullptr;  // by value column
    std::size_t timeWentBackLine = 0;  // the run begins a segment where the time went back
};

// Moves the runs' rows into log (times, channels, segments); groupTimes gets
// the times of groups 1 on, one per row. The runs are emptied.
void AssembleRuns(std::vector<AssemblyRun>& runs, LogData& log, std::vector<std::vector<double>>& groupTimes);

// The median step between rows, from a sample of them; 0 without one.
double MedianInterval(const std::vector<double>& times);
