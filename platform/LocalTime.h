// Local time of day with milliseconds, in the platform's record.
#pragma once

#include <cstdint>

struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth;      // 1..12
    std::uint16_t wDayOfWeek;  // 0 Sunday .. 6 Saturday
    std::uint16_t wDay;        // 1..31
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* pTime);
