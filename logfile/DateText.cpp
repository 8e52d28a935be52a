/*
 * Reads the date at the head of a time column's field as three numbers joined by one shared mark.
 * DateOrderOf judges from the digit counts and the mark which order the numbers are in.
 * ParseDateTime takes that order and turns the date plus the time of day after it into a count of
 * days and the seconds since midnight.
 */
#include "logfile/DateText.h"

#include <array>

#include "logfile/LogText.h"

namespace {

struct DateParts {
    std::array<int, 3> numbers{};
    std::array<std::size_t, 3> digits{};
    char mark = 0;
    // Index just past the third number. The caller reads what follows the date from here.
    std::size_t length = 0;  // characters the date takes
};

// Three numbers joined by one of '-', '/', '.'.
bool ReadDateParts(std::string_view text, DateParts& parts)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < 3; ++n) {
        int value = 0;
        std::size_t digits = 0;
        // The five-digit cap keeps value within int. A sixth digit stays in the text, so the
        // separator check fails, or, after the third number, ParseDateTime finds a digit where it
        // needs ' ' or 'T'.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 5) {
            value = value * 10 + (text[pos++] - '0');
            ++digits;
        }
        if (digits == 0)
            return false;
        parts.numbers[n] = value;
        parts.digits[n] = digits;
        // No separator follows the third number, so pos stops right after it.
        if (n == 2)
            break;
        if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/' && text[pos] != '.'))
            return false;
        // The first separator sets the mark, and both joins must match, so "2024-03/05" is
        // rejected.
        if (parts.mark == 0)
            parts.mark = text[pos];
        else if (parts.mark != text[pos])
            return false;
        ++pos;
    }
    parts.length = pos;
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    // Years are counted from March so that a leap day falls at the end of its year. January 2024
    // counts as month 10 of 2023.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // The months are shifted to start at March. Month 3 gives (0+2)/5 = 0 and month 4 gives
    // (153+2)/5 = 31, the days before it.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Trace for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 134685+92-3+306 = 135080, 4*146097+135080-719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

}  // namespace

DateOrder DateOrderOf(std::string_view field)
{
    DateParts parts;
    if (!ReadDateParts(TrimBlanks(field), parts))
        return DateOrder::None;
    // A four-digit first number is a year whatever the mark.
    if (parts.digits[0] == 4)
        return DateOrder::YearMonthDay;
    if (parts.digits[2] != 4 && parts.digits[2] != 2)
        return DateOrder::None;
    if (parts.mark == '.' || parts.mark == '-')
        return DateOrder::DayMonthYear;
    // "13/05/2024" is read day first, and "03/05/2024" month first.
    return parts.numbers[0] > 12 ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
}

bool ParseDateTime(std::string_view field, DateOrder order, std::int64_t& day, double& secondsOfDay)
{
    field = TrimBlanks(field);
    DateParts parts;
    // A date with nothing after it fails, because a time must follow.
    if (order == DateOrder::None || !ReadDateParts(field, parts) || parts.length >= field.size())
        return false;
    const char between = field[parts.length];
    if (between != ' ' && between != 'T')
        return false;
    int year = 0, month = 0, dayOfMonth = 0;
    switch (order) {
    case DateOrder::YearMonthDay: year = parts.numbers[0], month = parts.numbers[1], dayOfMonth = parts.numbers[2]; break;
    case DateOrder::DayMonthYear: dayOfMonth = parts.numbers[0], month = parts.numbers[1], year = parts.numbers[2]; break;
    case DateOrder::MonthDayYear: month = parts.numbers[0], dayOfMonth = parts.numbers[1], year = parts.numbers[2]; break;
    case DateOrder::None: return false;
    }
    // Looks at the digit count of whichever part held the year.
    if (parts.digits[order == DateOrder::YearMonthDay ? 0 : 2] == 2)
        year += 2000;  // "05.03.24": two-digit years are this century's
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31)
        return false;
    if (!ParseTimeOfDay(field.substr(parts.length + 1), secondsOfDay))
        return false;
    // day is written only on success.
    day = DaysFromCivil(year, month, dayOfMonth);
    return true;
}
