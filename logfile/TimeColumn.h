// Which column of a CSV log is its time, and how it is written: by name
// (Time, Seconds, STAMP, Zeit, any case, with a unit or not) and by content
// (times that go forward). Of two time columns the finer is the time and the
// other stays a channel; a name repeated over groups of columns (STAMP,
// value, STAMP, value) gives each group its own time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "logfile/DateText.h"
#include "logfile/LogData.h"

// What a column's cells in the sampled rows hold.
struct ColumnContent {
    std::size_t filled = 0;
    std::size_t numbers = 0;
    std::size_t clocks = 0;  // times of day, with or without a date
    std::size_t dated = 0;
    DateOrder dateOrder = DateOrder::None;
    bool forward = true;  // never goes back (a time of day may pass midnight once)
    bool increases = false;
    bool integers = true;
    double finestStep = 0.0;  // smallest step forward, in the cells' own unit; 0 for none
    double medianStep = 0.0;
};

ColumnContent JudgeColumn(const std::vector<std::string>& cells, bool decimalComma);

struct TimeColumnHeader {
    std::string name;  // the header cell as written
    std::string unit;  // from a units row or the name
};

struct TimeChoice {
    std::vector<std::size_t> columns;  // one, or the time of each group
    LogTimeForm form = LogTimeForm::Seconds;
    DateOrder dateOrder = DateOrder::None;
};

// The time of a table, or none.
std::optional<TimeChoice> ChooseTimeColumns(const std::vector<TimeColumnHeader>& headers,
                                            const std::vector<ColumnContent>& contents);

// A column that reads as a time of day: kept as a channel of seconds.
bool HoldsTimesOfDay(const ColumnContent& content);
