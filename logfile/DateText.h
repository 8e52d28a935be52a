// Dates before a time of day in a time column ("2024-03-05 14:22:03.123",
// "05.03.2024 14:22:03", "3/5/2024 2:22:03 PM"): loggers that stamp each row
// with the date let a log run past midnight without guessing.
#pragma once

#include <cstdint>
#include <string_view>

// How the numbers of a date are ordered; a slash date may be either way
// round, which a log's own dates settle (a first number above 12 is a day).
enum class DateOrder {
    None,
    YearMonthDay,  // 2024-03-05, 2024/03/05
    DayMonthYear,  // 05.03.2024, 05/03/2024
    MonthDayYear,  // 03/05/2024
};

// The order a field's date is written in, None when it has no date. For a
// slash date it says month first unless the first number cannot be a month.
DateOrder DateOrderOf(std::string_view field);

// A date, a blank or 'T', and a time of day: the day as a count of days
// (any fixed origin) and the seconds since that day's midnight.
bool ParseDateTime(std::string_view field, DateOrder order, std::int64_t& day, double& secondsOfDay);
