// The text pieces of a log: lines, numbers and times.
#include <gtest/gtest.h>

#include "logfile/LogText.h"

namespace {

TEST(LogText, LinesEndAtLfCrLfOrALoneCr)
{
    // A CR LF pair ends a single line, so "d\r\n\r\n" yields "d" and then an empty line. The final
    // "e" has no line end, which sets LastWasUnterminated. Six lines have been read at that point.
    CLineCursor lines("a\r\nb\nc\rd\r\n\r\ne");
    std::string_view line;
    std::vector<std::string> got;
    while (lines.Next(line))
        got.emplace_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_TRUE(lines.LastWasUnterminated());
    EXPECT_EQ(lines.LineNumber(), 6u);
}

TEST(LogText, NumbersAndTimes)
{
    double value = 0;
    int decimals = 0;
    // Spaces around the number are accepted, and decimals counts the digits after the point,
    // including the trailing zero: "-12.50" gives 2.
    EXPECT_TRUE(ParseNumber(" -12.50 ", false, value, decimals));
    EXPECT_EQ(value, -12.5);
    EXPECT_EQ(decimals, 2);
    EXPECT_TRUE(ParseNumber("\"+3\"", false, value, decimals));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(ParseNumber("0,98", false, value, decimals));
    // The second argument allows a comma as the decimal point.
    EXPECT_TRUE(ParseNumber("0,98", true, value, decimals));
    EXPECT_EQ(value, 0.98);
    for (const char* bad : {"", "-", "1.2.3", "nan", "inf", "12abc", "0x10"})
        EXPECT_FALSE(ParseNumber(bad, false, value, decimals)) << bad;

    double seconds = 0;
    // " 0:05:03.007" is 5·60 + 3.007 = 303.007 seconds, and a leading space before the hour is
    // allowed. 23:59:59 is 86399 seconds.
    EXPECT_TRUE(ParseTimeOfDay(" 0:05:03.007", seconds));
    EXPECT_NEAR(seconds, 303.007, 1e-9);
    EXPECT_TRUE(ParseTimeOfDay("23:59:59", seconds));
    EXPECT_EQ(seconds, 86399);
    // Rejected inputs: hour 24, minute 60, missing seconds, a point with no digits, trailing text,
    // a three-digit hour, and a one-digit minute.
    for (const char* bad : {"24:00:00.000", "9:60:00", "9:41", "9:41:07.", "9:41:07.25x", "123:00:00", "9:4:07"})
        EXPECT_FALSE(ParseTimeOfDay(bad, seconds)) << bad;
    EXPECT_EQ(FormatTimeOfDay(303.007), "0:05:03.007");
    // Times past one day wrap: 86400 + 3600.5 prints as 1:00:00.500.
    EXPECT_EQ(FormatTimeOfDay(86400 + 3600.5), "1:00:00.500");
    // -0.001 rounded to two places prints as "0.00", with no minus sign.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(2512.347, 2), "2512.35");
}

}  // namespace
