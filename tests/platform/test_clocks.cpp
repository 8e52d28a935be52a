#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/LocalTime.h"
#include "platform/TickCount.h"

namespace {

TEST(TickCount, CountsMillisecondsForward)
{
    const std::uint32_t before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t elapsed = GetTickCount() - before;  // unsigned: right across the wrap
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 2000u);
}

TEST(LocalTime, MatchesTheCalendarOfThisMoment)
{
    // Taken again when a second boundary falls between the readings. The
    // bracket reads the precise clock: time() may lag it by a scheduler tick.
    const auto seconds = [] {
        timespec ts {};
        clock_gettime(CLOCK_REALTIME, &ts);
        return ts.tv_sec;
    };
    std::time_t before = 0;
    std::time_t after = 1;
    SYSTEMTIME now {};
    for (int attempt = 0; attempt < 5 && before != after; ++attempt) {
        before = seconds();
        GetLocalTime(&now);
        after = seconds();
    }
    ASSERT_EQ(before, after);
    tm local {};
    localtime_r(&before, &local);
    EXPECT_EQ(now.wYear, local.tm_year + 1900);
    EXPECT_EQ(now.wMonth, local.tm_mon + 1);
    EXPECT_EQ(now.wDay, local.tm_mday);
    EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
    EXPECT_EQ(now.wHour, local.tm_hour);
    EXPECT_EQ(now.wMinute, local.tm_min);
    EXPECT_EQ(now.wSecond, local.tm_sec);
    EXPECT_LT(now.wMilliseconds, 1000);
}

}  // namespace
