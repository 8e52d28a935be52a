// What the reader knows of a log's rows before it reads them: how lines and
// fields are written, what each field of a row holds, and how its times are
// written. The format finders fill it in; the row parser follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "logfile/DateText.h"
#include "logfile/LogData.h"

struct FieldRole {
    enum Kind : std::uint8_t {
        Ignore,      // an empty column, dropped
        Value,       // a number of value column `index`
        ClockValue,  // a time of day kept as value column `index` (seconds)
        Time,        // the time of group `index` (0: the row's own time)
    };
    Kind kind = Ignore;
    std::uint32_t index = 0;
};

struct RowSchema {
    std::vector<FieldRole> fields;  // by field position
    std::size_t valueCount = 0;
    std::size_t groupCount = 1;
    std::size_t mainTimeField = 0;
    // One past the last field that is not ignored: a last line with fewer
    // fields was cut while it was written.
    std::size_t usedWidth = 0;

    // The program's own rows: the time, then one value per column.
    static RowSchema TimeThenValues(std::size_t valueCount);
    void Add(FieldRole role);
};

// How a time field is written; the parsed time is in seconds.
struct TimeFormat {
    LogTimeForm form = LogTimeForm::Seconds;
    DateOrder dateOrder = DateOrder::None;  // a date before the time of day
    std::int64_t firstDay = 0;              // dated: the day times count from
    bool decimalComma = false;

    bool Parse(std::string_view field, double& seconds) const;
};

struct LogDialect {
    char separator = ',';
    char lineEnd = '\n';  // '\r' for files whose lines end with CR alone
    bool decimalComma = false;
    // Rows end with a line break, so a last line without one was cut while
    // it was written (the program's own rows begin with one instead).
    bool rowsEndWithBreak = true;
    TimeFormat time;
};
