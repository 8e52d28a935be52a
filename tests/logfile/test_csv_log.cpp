// Reading generic CSV: time in seconds, milliseconds or time of day, units
// in the header, UTF-8 or Windows-1252.
#include <gtest/gtest.h>

#include <cmath>

#include "logfile/LogReader.h"
#include "tests/logfile/LogFixtures.h"

using namespace LogFixtures;

namespace {

TEST(CsvLog, TimeColumnForms)
{
    struct Case {
        const char* text;
        LogTimeForm form;
        std::vector<double> times;
    };
    // Time of day becomes seconds since midnight: 9*3600 + 41*60 + 7.25 = 34867.25. Passing
    // midnight adds a day, 0:00:00.100 after 23:59:59.900 becoming 86400.1, instead of counting as
    // time going back. A time column may be second, and the last line needs no newline.
    const Case cases[] = {
        {"Time,RPM\n0,800\n0.05,810\n0.1,820\n", LogTimeForm::Seconds, {0, 0.05, 0.1}},
        {"Time (s),RPM\n1.5,800\n2.5,810\n", LogTimeForm::Seconds, {1.5, 2.5}},
        {"Time (ms),RPM\n0,800\n50,810\n", LogTimeForm::Milliseconds, {0, 0.05}},
        {"time_ms,RPM\n1000,800\n1250,810\n", LogTimeForm::Milliseconds, {1, 1.25}},
        {"Time [ms],RPM\r\n100,800\r\n200,810", LogTimeForm::Milliseconds, {0.1, 0.2}},
        {"Time,RPM\n09:41:07.250,800\n09:41:07.500,810\n", LogTimeForm::TimeOfDay, {34867.25, 34867.5}},
        {"Time,RPM\n23:59:59.900,800\n0:00:00.100,810\n", LogTimeForm::TimeOfDay, {86399.9, 86400.1}},
        {"RPM,Timestamp\n800,3\n810,4\n", LogTimeForm::Seconds, {3, 4}},
        // A units row under the header names the time form.
        {"Time,RPM\nms,rpm\n0,800\n20,810\n", LogTimeForm::Milliseconds, {0, 0.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LogData log = ParseOk(c.text);
        EXPECT_EQ(log.format, LogFormat::GenericCsv);
        EXPECT_EQ(log.timeForm, c.form);
        ASSERT_EQ(log.times.size(), c.times.size());
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_NEAR(log.times[i], c.times[i], 1e-9);
        // The time column is not a channel, so RPM is the only one left.
        ASSERT_EQ(log.channels.size(), 1u);
        EXPECT_EQ(log.channels[0].values[0], 800);
    }
}

TEST(CsvLog, UnitsFromTheHeader)
{
    struct Case {
        const char* header;
        const char* name;
        const char* unit;
    };
    // Only a last bracketed group becomes the unit, so "Load (g/rev) [x]" keeps its parentheses in
    // the name. A header that is nothing but brackets stays a name, and quotes around a header are
    // removed.
    const Case cases[] = {
        {"Engine Speed (rpm)", "Engine Speed", "rpm"},
        {"Engine Speed [rpm]", "Engine Speed", "rpm"},
        {"\"Boost (psi)\"", "Boost", "psi"},
        {"AFR", "AFR", ""},
        {"Load (g/rev) [x]", "Load (g/rev)", "x"},
        {"(odd)", "(odd)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const LogData log = ParseOk(std::string("Time,") + c.header + "\n0,1\n1,2\n");
        ASSERT_EQ(log.channels.size(), 1u);
        EXPECT_EQ(log.channels[0].name, c.name);
        EXPECT_EQ(log.channels[0].unit, c.unit);
    }
}

TEST(CsvLog, TextIsUtf8OrWindows1252)
{
    // A leading byte-order mark marks the text as UTF-8, and the unit keeps its bytes as given.
    const LogData utf8 = ParseOk("\xEF\xBB\xBFTime,Coolant (\xC2\xB0"
                                 "C)\n0,85\n");
    EXPECT_TRUE(utf8.utf8);
    EXPECT_EQ(utf8.channels[0].unit, "\xC2\xB0"
                                     "C");
    // The bytes 0xB0 and 0x80 are not valid UTF-8, so the file is read as Windows-1252. The
    // asserts below expect the name and unit converted to UTF-8.
    const LogData ansi = ParseOk("Time,Coolant (\xB0"
                                 "C),Fuel \x80\n0,85,1\n");
    EXPECT_FALSE(ansi.utf8);
    EXPECT_EQ(ansi.channels[0].unit, "\xC2\xB0"
                                     "C");
    EXPECT_EQ(ansi.channels[1].name, "Fuel \xE2\x82\xAC");
}

TEST(CsvLog, SemicolonsAllowADecimalComma)
{
    // With semicolons as separators, a comma inside a field is a decimal point: "0,5" reads as
    // 0.5. "1/min" in parentheses is taken as the unit.
    const LogData log = ParseOk("Zeit (s);Drehzahl (1/min);Lambda\n0,5;800;0,98\n1,0;810;\n");
    EXPECT_EQ(log.times, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(log.channels[0].name, "Drehzahl");
    EXPECT_DOUBLE_EQ(log.channels[1].values[0], 0.98);
    EXPECT_TRUE(std::isnan(log.channels[1].values[1]));  // an empty cell has no value
}

TEST(CsvLog, QuotedFieldsAndRepeatedNames)
{
    // A comma inside quotes stays in the field, and a doubled quote inside quotes becomes one
    // quote. The second "Value" is renamed "Value 2", so names stay distinct.
    const LogData log = ParseOk("\"Time\",\"A, B\",\"Say \"\"hi\"\"\",Value,Value\n\"0\",\"1\",2,3,4\n");
    ASSERT_EQ(log.channels.size(), 4u);
    EXPECT_EQ(log.channels[0].name, "A, B");
    EXPECT_EQ(log.channels[1].name, "Say \"hi\"");
    EXPECT_EQ(log.channels[3].name, "Value 2");
    EXPECT_EQ(log.channels[3].values[0], 4);
}

TEST(CsvLog, BrokenFilesSayWhichLineAndWhy)
{
    struct Case {
        const char* text;
        std::size_t line;
        const char* reasonPart;
    };
    // Lines count from 1, and both errors are reported on the header line.
    const Case cases[] = {
        {"Time,RPM\n", 1, "no data rows"},
        {"just one column\n1\n", 1, "one column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LogReadError error = ParseFails(c.text);
        EXPECT_EQ(error.line, c.line) << error.Message();
        EXPECT_NE(error.Message().find(c.reasonPart), std::string::npos) << error.Message();
    }
}

TEST(CsvLog, EqualTimesAreAllowed)
{
    // Loggers that stamp rows by the whole second write one time twice;
    // only a time that goes back starts a new segment.
    const LogData log = ParseOk("Time,RPM\n0,800\n0,810\n1,820\n");
    // Both rows at time 0 stay in one segment, in file order.
    EXPECT_EQ(log.times, (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(log.channels[0].values, (std::vector<double>{800, 810, 820}));
}

}  // namespace
