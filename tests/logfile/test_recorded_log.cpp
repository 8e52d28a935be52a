// Reading the program's own log files: header blocks, time of day, units,
// Windows-1252 and rows cut short.
#include <gtest/gtest.h>

#include <cmath>

#include "logfile/LogReader.h"
#include "tests/logfile/LogFixtures.h"

using namespace LogFixtures;

namespace {

TEST(RecordedLog, ReadsOneBlockWithUnitsAndTimeOfDay)
{
    const LogData log = ParseOk(Block({{u"Engine Speed", u"RPM"}, {u"Coolant Temperature", u"°C"}}) +
                                Row({9, 41, 7, 250}, {"2500", "85"}) + Row({9, 41, 7, 500}, {"2550", "86"}));
    EXPECT_EQ(log.format, LogFormat::Recorded);
    EXPECT_EQ(log.timeForm, LogTimeForm::TimeOfDay);
    ASSERT_EQ(log.RowCount(), 2u);
    EXPECT_DOUBLE_EQ(log.times[0], 9 * 3600 + 41 * 60 + 7.25);
    EXPECT_DOUBLE_EQ(log.times[1] - log.times[0], 0.25);
    ASSERT_EQ(log.channels.size(), 2u);
    EXPECT_EQ(log.channels[0].name, "Engine Speed");
    EXPECT_EQ(log.channels[0].unit, "RPM");
    // The degree sign is byte 176 in the file and U+00B0 once read.
    EXPECT_EQ(log.channels[1].unit, "\xC2\xB0"
                                    "C");
    EXPECT_EQ(log.channels[1].values, (std::vector<double>{85, 86}));
    ASSERT_EQ(log.segments.size(), 1u);
    EXPECT_EQ(log.segments[0].headerLine, 3u);
}

TEST(RecordedLog, BlocksWithDifferentColumnsShareTheirCommonChannel)
{
    const LogData log = ParseOk(Block({{u"Engine Speed", u"RPM"}, {u"Battery Voltage", u"V"}}) +
                                Row({10, 0, 0, 0}, {"800", "14.10"}) + Row({10, 0, 0, 250}, {"820", "14.05"}) +
                                Block({{u"Throttle", u"%"}, {u"Engine Speed", u"RPM"}}) +
                                Row({10, 0, 0, 500}, {"12.5", "900"}) + Row({10, 0, 0, 750}, {"13", "950"}));
    ASSERT_EQ(log.channels.size(), 3u);
    EXPECT_EQ(log.channels[0].name, "Engine Speed");
    EXPECT_EQ(log.channels[0].values, (std::vector<double>{800, 820, 900, 950}));
    EXPECT_TRUE(std::isnan(log.channels[1].values[2]));  // voltage ends with its block
    EXPECT_DOUBLE_EQ(log.channels[1].values[1], 14.05);
    EXPECT_EQ(log.channels[1].decimals, 2);
    EXPECT_TRUE(std::isnan(log.channels[2].values[0]));  // throttle begins with its block
    EXPECT_DOUBLE_EQ(log.channels[2].values[3], 13);
    ASSERT_EQ(log.segments.size(), 2u);
    EXPECT_EQ(log.segments[1].firstRow, 2u);
    EXPECT_EQ(log.segments[1].rowCount, 2u);
    EXPECT_EQ(log.segments[1].channels, (std::vector<std::size_t>{2, 0}));
}

TEST(RecordedLog, SameNameInAnotherUnitIsAnotherChannel)
{
    // Switching to imperial units between recordings must not mix °C and °F.
    const LogData log = ParseOk(Block({{u"Coolant Temperature", u"°C"}}) + Row({10, 0, 0, 0}, {"85"}) +
                                Block({{u"Coolant Temperature", u"°F"}}) + Row({10, 0, 1, 0}, {"185"}));
    ASSERT_EQ(log.channels.size(), 2u);
    EXPECT_EQ(log.channels[1].unit, "\xC2\xB0"
                                    "F");
}

// Names are quoted but never escaped: a comma inside one is part of it, and a
// column without unit has an empty field.
TEST(RecordedLog, CommasInsideNamesAndColumnsWithoutUnit)
{
    const LogData log = ParseOk(Block({{u"Fuel Trim (Full Throttle, Power)", u"%"},
                                       {u"Idle Switch", u""},
                                       {u"Air, Fuel \"Ratio\"", u"AFR"}}) +
                                Row({10, 0, 0, 0}, {"1.5", "1.00", "14.7"}));
    ASSERT_EQ(log.channels.size(), 3u);
    EXPECT_EQ(log.channels[0].name, "Fuel Trim (Full Throttle, Power)");
    EXPECT_EQ(log.channels[0].unit, "%");
    EXPECT_EQ(log.channels[1].name, "Idle Switch");
    EXPECT_EQ(log.channels[1].unit, "");
    EXPECT_EQ(log.channels[2].name, "Air, Fuel \"Ratio\"");
    EXPECT_EQ(log.channels[2].values, (std::vector<double>{14.7}));
}

TEST(RecordedLog, TimeWrapsPastMidnight)
{
    const LogData log = ParseOk(Block({{u"Engine Speed", u"RPM"}}) + Row({23, 59, 59, 750}, {"800"}) +
                                Row({0, 0, 0, 0}, {"810"}) + Row({0, 0, 0, 250}, {"820"}));
    ASSERT_EQ(log.RowCount(), 3u);
    EXPECT_DOUBLE_EQ(log.times[1], 86400.0);
    EXPECT_DOUBLE_EQ(log.times[2] - log.times[0], 0.5);
}

TEST(RecordedLog, ASmallStepBackIsAClockCorrectionNotADay)
{
    const LogData log = ParseOk(Block({{u"Engine Speed", u"RPM"}}) + Row({12, 0, 1, 0}, {"800"}) +
                                Row({12, 0, 0, 900}, {"810"}) + Row({12, 0, 1, 100}, {"820"}));
    EXPECT_EQ(log.times, (std::vector<double>{43201.0, 43201.0, 43201.1}));
}

TEST(RecordedLog, KeepsARowCutShortUpToItsLastWholeField)
{
    const std::string head = Block({{u"A", u""}, {u"B", u""}, {u"C", u""}}) + Row({10, 0, 0, 0}, {"1", "2", "3"});
    struct Case {
        const char* lastLine;
        std::size_t rows;
        std::vector<double> lastValues;  // NaN compares by isnan
        bool cut;
    };
    const double n = std::nan("");
    // A last line with fewer fields than its header was cut while written:
    // its last field may be part of a number ("5" of "55") and goes.
    const Case cases[] = {
        {"10:00:00.250,4,5,6", 2, {4, 5, 6}, false},  // the own rows end without a line break
        {"10:00:00.250,4,5", 2, {4, n, n}, true},
        {"10:00:00.250,4,-", 2, {4, n, n}, true},
        {"10:00:00.250,4,", 2, {4, n, n}, true},
        {"10:00:00.250,4", 2, {n, n, n}, true},
        {"10:00:00.250", 1, {1, 2, 3}, true},  // the time is the last field: the row goes
        {"10:00:0", 1, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLine);
        const LogData log = ParseOk(head + Line(c.lastLine));
        EXPECT_EQ(log.lastRowCut, c.cut);
        ASSERT_EQ(log.RowCount(), c.rows);
        for (std::size_t i = 0; i < 3; ++i) {
            const double got = log.channels[i].values.back();
            if (std::isnan(c.lastValues[i]))
                EXPECT_TRUE(std::isnan(got)) << i;
            else
                EXPECT_DOUBLE_EQ(got, c.lastValues[i]) << i;
        }
    }
}

TEST(RecordedLog, ShortRowsInsideTheFileAreKept)
{
    // A selection change while a row is open renews the header mid-row.
    const LogData log = ParseOk(Block({{u"A", u""}, {u"B", u""}}) + Line("10:00:00.000,1") +
                                Block({{u"A", u""}}) + Row({10, 0, 0, 250}, {"2"}));
    EXPECT_EQ(log.channels[0].values, (std::vector<double>{1, 2}));
    EXPECT_TRUE(std::isnan(log.channels[1].values[0]));
}

TEST(RecordedLog, BlocksWithoutRowsLeaveNoSegment)
{
    const LogData log = ParseOk(Block({{u"A", u""}}) + Block({{u"B", u""}}) + Row({10, 0, 0, 0}, {"1"}));
    ASSERT_EQ(log.segments.size(), 1u);
    ASSERT_EQ(log.channels.size(), 1u);
    EXPECT_EQ(log.channels[0].name, "B");
}

TEST(RecordedLog, BrokenFilesSayWhichLineAndWhy)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t line;
        const char* reasonPart;
    };
    const std::string A = Block({{u"A", u""}});
    const Case cases[] = {
        {"header without rows", A, 0, "no data rows"},
        {"units line missing", "\r\n\r\nTime,\"A\"\r\nhh:mm:ss.sss,\"\"\r\n\r\n\r\nTime,\"B\"\r\n10:00:00.000,1", 8,
         "units line"},
        {"units count", "\r\n\r\nTime,\"A\",\"B\"\r\nhh:mm:ss.sss,\"\"" + Row({10, 0, 0, 0}, {"1"}), 4,
         "units line has 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogReadError error = ParseFails(c.bytes);
        EXPECT_EQ(error.line, c.line) << error.Message();
        EXPECT_NE(error.Message().find(c.reasonPart), std::string::npos) << error.Message();
    }
}

TEST(RecordedLog, WordsAreGapsAndRowsWithoutATimeAreLeftOut)
{
    // An auxiliary channel writes its state ("Heating") instead of a value.
    const LogData log = ParseOk(Block({{u"Lambda", u""}, {u"A", u""}}) + Row({10, 0, 0, 0}, {"Heating", "1"}) +
                                Line("25:00:00.000,0.98,2") + Row({10, 0, 0, 500}, {"0.99", "3"}));
    ASSERT_EQ(log.RowCount(), 2u);
    EXPECT_TRUE(std::isnan(log.channels[0].values[0]));
    EXPECT_EQ(log.channels[0].values[1], 0.99);
    EXPECT_EQ(log.skippedLines, 1u);
    EXPECT_EQ(log.firstSkipped, "line 6: \"25:00:00.000\" is not a time of day");
}

TEST(LogReader, RejectsEmptyAndBinaryFiles)
{
    EXPECT_EQ(ParseFails("").Message(), "the file is empty");
    EXPECT_EQ(ParseFails("\r\n\r\n  \r\n").Message(), "the file holds no text");
    const LogReadError binary = ParseFails(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    EXPECT_EQ(binary.line, 3u);
    EXPECT_NE(binary.reason.find("binary"), std::string::npos);
    // Bytes without zeros that are no log still get a line and a reason.
    const LogReadError noise = ParseFails("\xff\xfe\x01,\x02\n\x03\x04,\x05\x06\n");
    EXPECT_FALSE(noise.reason.empty());
}

TEST(LogReader, ReadsAFileAndNamesOneItCannotOpen)
{
    const LogReadResult missing = ReadLogFile("/nonexistent/drive.csv");
    ASSERT_TRUE(std::holds_alternative<LogReadError>(missing));
    // The caller names the path; the reason does not repeat it.
    EXPECT_EQ(std::get<LogReadError>(missing).Message(), "cannot open the file: No such file or directory");
}

}  // namespace
