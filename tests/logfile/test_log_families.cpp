// The CSV logs of other loggers, one fixture per family of what they write:
// a preamble before the header, units in a row or in the names, the time in
// any column and form, separators, encodings and line ends, groups of
// columns with their own time, and cells that are no number.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "logfile/CsvLayout.h"
#include "logfile/LogDescription.h"
#include "logfile/LogReader.h"
#include "tests/logfile/LogFixtures.h"

using namespace LogFixtures;

namespace {

// n is a quiet NaN that the expected value lists use for a row where the channel has no value.
// ExpectValues tests it with isnan, because NaN never compares equal to anything, itself included.
const double n = std::nan("");

// One kind of foreign log: its raw bytes, and what reading them must give. The first test compares
// every field against the parsed LogData.
struct Family {
    // Passed to SCOPED_TRACE, so a failure inside the shared loop names the family it came from.
    const char* name;
    // The whole file as bytes. A BOM, CR line ends and Windows-1252 bytes are written as escapes,
    // so the reader sees exactly what such a logger would write.
    std::string bytes;
    // The exact text FormatDescription must return: separator, decimal mark, encoding, time unit
    // and time columns counted from one. For example, LogEntrySeconds is the second field, so it
    // reads "column 2".
    const char* format;                 // FormatDescription
    // What log.Label gives for each channel, in order. Units join the name in brackets, and time
    // columns are left out. A second time-like column can stay as a channel ("Time" in the
    // two-time-column family), a repeated name gains " 2", and a name repeated across groups gains
    // its group title.
    std::vector<std::string> labels;    // channel labels, in order
    // Every row's time in seconds after conversion. For example, 1050 ms gives 1.05. 12:00:01:250
    // gives 12*3600+1+0.25 = 43201.25. A time of day on the next date adds 86400, so 00:00:00.000
    // gives 86400.0. Rows of separate groups interleave by time: 0.10, 0.35, 1.10, …
    std::vector<double> times;          // every row's time
    // Index into log.channels, counted from zero, so time columns are not counted.
    std::size_t channel = 0;            // a channel whose values are checked
    // An empty list skips the value check, so the family tests only its times and labels.
    std::vector<double> values;         // its values; NaN for none
    // Lines before the header that are counted as preamble. Rows of units or group titles belong
    // to the header and are not counted: the units-row families expect 0, and the grouped export
    // expects 1 for its single banner line.
    std::size_t preambleLines = 0;
};

// Read in order by the first test. Later tests take FAMILIES[0] and FAMILIES[5] by index, so
// inserting or reordering entries breaks them.
const Family FAMILIES[] = {
    {"banner, comments, key-value lines and decoration before the header",
     "Logfile created by AFR Logger 2.1\r\n"
     "# exported 2024-05-01\r\n"
     "File name: run3.log\r\n"
     "Session = Track day\r\n"
     "********************\r\n"
     "ECU ID: 1234-AB\r\n"
     "\r\n"
     "Time (sec),AFR,Engine Speed(RPM) RPM,Boost[psi]\r\n"
     "0.00,14.7,850,-10.2\r\n"
     "0.05,14.6,870,-10.0\r\n"
     "0.10,14.5,900,-9.5\r\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"AFR", "Engine Speed (RPM)", "Boost (psi)"},
     {0.0, 0.05, 0.10},
     1,
     {850, 870, 900},
     6},
    {"a units row in brackets under the names",
     "Time,AFR,RPM\n(sec),(AFR),(RPM)\n0.0,14.7,800\n0.1,14.6,810\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"AFR", "RPM"},
     {0.0, 0.1},
     0,
     {14.7, 14.6}},
    {"a units row of bare units, Windows-1252",
     "Time,Coolant,Throttle\nsec.ms,\xB0"
     "C,%\n0.000,85,12.5\n0.250,86,13.0\n",
     "CSV, commas, Windows-1252, time in seconds (column 1)",
     {"Coolant (\xC2\xB0"
      "C)",
      "Throttle (%)"},
     {0.0, 0.25},
     1,
     {12.5, 13.0}},
    {"units over the names",
     "s,rpm,kPa\nTime,Engine Speed,MAP\n1,800,30\n2,810,31\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"Engine Speed (rpm)", "MAP (kPa)"},
     {1, 2},
     1,
     {30, 31}},
    {"a row counter before the time",
     "LogID,LogEntrySeconds,RPM,Load\n1,0.031,800,0.21\n2,0.081,805,0.22\n3,0.131,810,0.22\n",
     "CSV, commas, UTF-8, time in seconds (column 2)",
     {"LogID", "RPM", "Load"},
     {0.031, 0.081, 0.131},
     0,
     {1, 2, 3}},
    {"semicolons with a decimal comma, a column of status words",
     "Zeit;Drehzahl;Lambda;Status\n0,00;800;0,98;CL\n0,05;810;1,02;OL\n",
     "CSV, semicolons, decimal comma, UTF-8, time in seconds (column 1)",
     {"Drehzahl", "Lambda", "Status"},
     {0.0, 0.05},
     1,
     {0.98, 1.02}},
    {"tabs and a time in milliseconds by its name",
     "Time_ms\tRPM\tMAP\n0\t800\t30\n20\t810\t31\n40\t820\t32\n",
     "CSV, tabs, UTF-8, time in milliseconds (column 1)",
     {"RPM", "MAP"},
     {0.0, 0.02, 0.04},
     0,
     {800, 810, 820}},
    {"integer times in steps of tens are milliseconds",
     "timestamp,RPM\n1000,800\n1050,810\n1100,820\n",
     "CSV, commas, UTF-8, time in milliseconds (column 1)",
     {"RPM"},
     {1.0, 1.05, 1.1},
     0,
     {},
     0},
    {"a colon before the fraction",
     "STAMP,RPM\n12:00:01:250,800\n12:00:01:500,810\n",
     "CSV, commas, UTF-8, time of day (column 1)",
     {"RPM"},
     {43201.25, 43201.5},
     0,
     {},
     0},
    {"a date before the time of day, past midnight",
     "Timestamp;RPM\n2024-03-05 23:59:59.500;800\n2024-03-06 00:00:00.000;810\n",
     "CSV, semicolons, UTF-8, date and time of day (column 1)",
     {"RPM"},
     {86399.5, 86400.0},
     0,
     {},
     0},
    {"a day-first date with AM and PM",
     "Date Time,Speed\n31/12/2023 11:59:59 PM,50\n01/01/2024 12:00:01 AM,51\n",
     "CSV, commas, UTF-8, date and time of day (column 1)",
     {"Speed"},
     {86399.0, 86401.0},
     0,
     {},
     0},
    {"two time columns: the finer is the time, the other a channel",
     "Time,Seconds,RPM\n10:00:01,0.00,800\n10:00:01,0.05,810\n10:00:01,0.10,820\n10:00:02,0.15,830\n",
     "CSV, commas, UTF-8, time in seconds (column 2)",
     {"Time", "RPM"},
     {0.0, 0.05, 0.10, 0.15},
     0,
     {36001, 36001, 36001, 36002}},
    {"a BOM, quoted names, CRLF, trailing separators, a name twice, an empty column",
     "\xEF\xBB\xBF\"Time\",\"MAP\",\"MAP\",\"Note\",\r\n0,100,101,,\r\n1,102,103,,\r\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"MAP", "MAP 2", "Note"},
     {0, 1},
     1,
     {101, 103}},
    {"lines ended by CR alone",
     "Time,RPM\r0,800\r1,810\r",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"RPM"},
     {0, 1},
     0,
     {800, 810}},
    {"cells that are no number: gaps",
     "Time,AFR,Loop,Knock\n0,14.7,CL,0\n1,N/A,OL,-\n2,,on,1\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"AFR", "Loop", "Knock"},
     {0, 1, 2},
     2,
     {0, n, 1}},
    {"groups of columns, each with its own time, names and units in rows above",
     "Measuring blocks export\r\n"
     ",Group 1,,,Group 3,,\r\n"
     ",,RPM,\xB0"
     "C,,g/s,%\r\n"
     "Marker,STAMP,Engine Speed,Coolant,STAMP,Air Mass,Throttle\r\n"
     ",0.10,800,85,0.35,3.1,2.0\r\n"
     ",1.10,820,85,1.35,3.4,2.5\r\n"
     "1,2.10,850,86,2.35,3.9,3.0\r\n",
     "CSV, commas, Windows-1252, time in seconds (columns 2, 5)",
     {"Marker", "Engine Speed (RPM)", "Coolant (\xC2\xB0"
                                      "C)",
      "Air Mass (g/s)", "Throttle (%)"},
     {0.10, 0.35, 1.10, 1.35, 2.10, 2.35},
     3,
     {n, 3.1, n, 3.4, n, 3.9},
     1},
    {"rows of setting names over rows of setting values above the header",
     "Logger,Version,Date,Rate,Channels,Vehicle\r\n"
     "DataPro,3.2,4/15//5,20,3,Wagon\r\n"
     "Gain,Offset,Filter,Mode,Units,Probe\r\n"
     "1.5,0.25,8,2,1,4\r\n"
     "Time,RPM,MAP,Coolant,Battery,Lambda\r\n"
     "0.00,850,32.5,85,13.9,1.01\r\n"
     "0.05,870,33.0,85,13.9,1.00\r\n"
     "0.10,900,34.5,86,14.0,0.99\r\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"RPM", "MAP", "Coolant", "Battery", "Lambda"},
     {0.0, 0.05, 0.10},
     0,
     {850, 870, 900},
     4},
    {"measuring blocks: group titles, names, time words and units above the rows",
     ",Group A:,'115,,,Group B:,'002,,\r\n"
     ",,RPM,Load,Absolute Pres.,,RPM,Load,Injection\r\n"
     "Marker,TIME,,,,TIME,,,\r\n"
     ",STAMP, /min, %, mbar,STAMP, /min, %, ms\r\n"
     ",0.20,850,25.6,990,0.45,850,21.1,2.55\r\n"
     ",1.20,870,26.0,1000,1.45,880,22.0,2.60\r\n"
     ",2.20,900,27.5,1010,2.45,910,23.4,2.70\r\n",
     "CSV, commas, UTF-8, time in seconds (columns 2, 6)",
     {"Marker", "RPM (/min)", "Load (%)", "Absolute Pres. (mbar)", "RPM (Group B) (/min)", "Load (Group B) (%)",
      "Injection (ms)"},
     {0.20, 0.45, 1.20, 1.45, 2.20, 2.45},
     4,
     {n, 850, n, 880, n, 910}},
    {"measuring blocks written in German, Windows-1252",
     ",Gruppe A:,'004,,,Gruppe B:,'005,,\r\n"
     ",,Drehzahl,Batteriespannung,K\xFC" "hlmitteltemp.,,Drehzahl,Last,Ansauglufttemp.\r\n"
     "Markierung,Zeit,,,,Zeit,,,\r\n"
     ",MARKE, /min, V, \xB0" "C,MARKE, /min, %, \xB0" "C\r\n"
     ",0.10,850,13.9,85,0.55,850,21.1,30\r\n"
     ",1.10,870,14.0,86,1.55,880,22.0,31\r\n"
     ",2.10,900,14.1,87,2.55,910,23.4,31\r\n",
     "CSV, commas, Windows-1252, time in seconds (columns 2, 6)",
     {"Markierung", "Drehzahl (/min)", "Batteriespannung (V)", "K\xC3\xBC" "hlmitteltemp. (\xC2\xB0" "C)",
      "Drehzahl (Gruppe B) (/min)", "Last (%)", "Ansauglufttemp. (\xC2\xB0" "C)"},
     {0.10, 0.55, 1.10, 1.55, 2.10, 2.55},
     3,
     {85, n, 86, n, 87, n}},
    {"a banner glued to the first name",
     "DataLog Recorder v1.1 - www.example.comlogtime, TimeStamp, nmot_w, rl_w, tmot\r\n"
     "0.000, 100, 850, 25.3, 85\r\n"
     "0.050, 150, 870, 26.1, 85\r\n"
     "0.100, 200, 900, 27.0, 86\r\n",
     "CSV, commas, UTF-8, time in seconds (column 1)",
     {"TimeStamp", "nmot_w", "rl_w", "tmot"},
     {0.0, 0.05, 0.10},
     1,
     {850, 870, 900},
     1},
    {"integer times stepping exactly ten are milliseconds",
     "timestamp,RPM\n0,800\n10,810\n20,820\n",
     "CSV, commas, UTF-8, time in milliseconds (column 1)",
     {"RPM"},
     {0.0, 0.01, 0.02},
     0,
     {800, 810, 820}},
    {"integer times stepping exactly a thousand are milliseconds",
     "timestamp,RPM\n0,800\n1000,810\n2000,820\n",
     "CSV, commas, UTF-8, time in milliseconds (column 1)",
     {"RPM"},
     {0.0, 1.0, 2.0},
     0,
     {800, 810, 820}},
    {"tabs with a decimal comma",
     "Zeit\tDrehzahl\tLambda\n0,00\t800\t0,98\n0,05\t810\t1,02\n",
     "CSV, tabs, decimal comma, UTF-8, time in seconds (column 1)",
     {"Drehzahl", "Lambda"},
     {0.0, 0.05},
     1,
     {0.98, 1.02}},
};

// Asserts the sizes first, so the index loop never reads past got. An ASSERT failure returns only
// from this helper, so the caller's remaining checks still run. The 1e-9 tolerance absorbs
// rounding from conversions such as 1050/1000.
void ExpectValues(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Where NaN is wanted, any NaN passes. A number fails, and the message prints the number
        // that was found.
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "row " << i << ": " << got[i];
        else
            EXPECT_NEAR(got[i], want[i], 1e-9) << "row " << i;
    }
}

// Runs every family through the same checks. SCOPED_TRACE tags each failure with the family's
// name.
TEST(LogFamilies, ReadWithTheirNamesUnitsTimesAndRows)
{
    for (const Family& f : FAMILIES) {
        SCOPED_TRACE(f.name);
        const LogData log = ParseOk(f.bytes);
        // Every family must be recognised as a generic CSV, not as any dedicated format.
        EXPECT_EQ(log.format, LogFormat::GenericCsv);
        EXPECT_EQ(FormatDescription(log), f.format);
        std::vector<std::string> labels;
        // Label(c) merges a name with its unit. For example, "Boost[psi]" becomes "Boost (psi)",
        // and "Engine Speed(RPM) RPM" becomes "Engine Speed (RPM)" without the repeat.
        for (std::size_t c = 0; c < log.channels.size(); ++c)
            labels.push_back(log.Label(c));
        EXPECT_EQ(labels, f.labels);
        ExpectValues(log.times, f.times);
        // The bound check keeps the index valid when the channel count is wrong; the labels
        // comparison above has already reported that case.
        if (!f.values.empty() && f.channel < log.channels.size())
            ExpectValues(log.channels[f.channel].values, f.values);
        EXPECT_EQ(log.preambleLines, f.preambleLines);
        // Every family is a complete file with no rejected rows, so lastRowCut must be false and
        // skippedLines must be 0.
        EXPECT_FALSE(log.lastRowCut);
        EXPECT_EQ(log.skippedLines, 0u);
    }
}

// The "# " comment marker is stripped. The row of asterisks and the blank line are dropped.
// Key-value lines are kept as written.
TEST(LogFamilies, ThePreamblesMetadataIsKept)
{
    const LogData log = ParseOk(FAMILIES[0].bytes);
    EXPECT_EQ(log.preamble, (std::vector<std::string>{"Logfile created by AFR Logger 2.1", "exported 2024-05-01",
                                                      "File name: run3.log", "Session = Track day",
                                                      "ECU ID: 1234-AB"}));
    // headerLine counts from one: seven lines lie above the header, so it is 8. at(0) throws if
    // there is no segment, which surfaces as a test error.
    EXPECT_EQ(log.segments.at(0).headerLine, 8u);
    // Key and value in fields of their own read as one line.
    const LogData fields = ParseOk("Vehicle:,Legacy,,\nTime,RPM,,\n0,800,,\n1,810,,\n");
    // The key and value fields are joined with one space, and the empty trailing fields are not
    // kept.
    EXPECT_EQ(fields.preamble, (std::vector<std::string>{"Vehicle: Legacy"}));
}

// FAMILIES[5] is the semicolon family. Its Status column holds only words (CL, OL), yet it stays
// as the third channel with NaN in each row, and its rows are not skipped.
TEST(LogFamilies, AWholeColumnOfWordsIsAChannelWithoutValues)
{
    const LogData log = ParseOk(FAMILIES[5].bytes);
    ASSERT_EQ(log.channels.size(), 3u);
    EXPECT_TRUE(std::isnan(log.channels[2].values[0]));
    EXPECT_TRUE(std::isnan(log.channels[2].values[1]));
}

TEST(LogFamilies, ALastLineCutWhileWrittenKeepsItsWholeFields)
{
    // rows is the row count after the cut. lastRpm and lastAfr are what the last kept row must
    // hold.
    struct Case {
        const char* text;
        std::size_t rows;
        std::vector<double> lastRpm, lastAfr;
    };
    // Rows end with a line break: a last line without one, or with fewer
    // fields, ended inside its last field.
    const Case cases[] = {
        {"Time,RPM,AFR\n0,2450,14.7\n1,2470,1", 2, {2470}, {n}},
        {"Time,RPM,AFR\n0,2450,14.7\n1,2470,14.7", 2, {2470}, {n}},
        {"Time,RPM,AFR\n0,2450,14.7\n1,24\n", 2, {n}, {n}},
        {"Time,RPM,AFR\n0,2450,14.7\n1", 1, {2450}, {14.7}},
        {"Time,RPM,AFR\n0,2450,14.7\n1.", 1, {2450}, {14.7}},
    };
    // A last line without a line break, or with too few fields, counts as cut inside its last
    // field. In "1,2470,1" the AFR may be the start of 14.x, so it becomes NaN while the whole RPM
    // field stays. "1,24\n" is short, so both fields become NaN. "1" and "1." hold only a possibly
    // partial time, so the row is dropped and the values come from row 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LogData log = ParseOk(c.text);
        EXPECT_TRUE(log.lastRowCut);
        ASSERT_EQ(log.RowCount(), c.rows);
        ExpectValues({log.channels[0].values.back()}, c.lastRpm);
        ExpectValues({log.channels[1].values.back()}, c.lastAfr);
    }
    // Whole last lines are not cut.
    EXPECT_FALSE(ParseOk("Time,RPM,AFR\n0,2450,14.7\n1,2470,14.8\n").lastRowCut);
    EXPECT_FALSE(ParseOk("Time,RPM,AFR,\n0,2450,14.7,\n1,2470,14.8,").lastRowCut);
}

// The "# pause" line and the repeated header each lack a time, so both are skipped and counted.
// The times continue across them. firstSkipped keeps only the first reason, with its line number
// counted from one.
TEST(LogFamilies, LinesAmongTheRowsWithoutATimeAreLeftOutAndCounted)
{
    const LogData log = ParseOk("Time,RPM\n0,800\n# pause\n1,810\nTime,RPM\n2,820\n3,830\n");
    EXPECT_EQ(log.times, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(log.skippedLines, 2u);
    EXPECT_EQ(log.firstSkipped, "line 3: \"# pause\" is not a time");
}

// Only the start of each message is compared, so a message may go on: the one-column reason
// continues after a semicolon. The column of words fails here because no other column holds
// numbers. In FAMILIES[5] a words column is fine beside numeric ones.
TEST(LogFamilies, FilesThatHoldNoLogSayWhy)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Just some notes\nabout a drive\n", "line 1: the header names one column"},
        {"Time,RPM\n", "line 1: the header has no data rows after it"},
        {"RPM,Load\n800,0.5\n790,0.6\n", "line 1: no column is a time"},
        {"Time,Status\n0,OL\n1,CL\n", "line 1: no column besides the time holds numbers"},
        {"0,800\n1,810\n", "line 1: the rows of numbers have no header row of names above them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFails(c.text).Message().substr(0, std::string(c.message).size()), c.message);
    }
}

// A file of one column is no log, however good a time that column is; one
// more column of numbers makes it one.
TEST(LogFamilies, OneColumnIsRefusedAsSuch)
{
    const auto oneColumn = FindCsvLayout("Time\n0.0\n0.5\n1.0\n", true);
    ASSERT_TRUE(std::holds_alternative<LogReadError>(oneColumn));
    const LogReadError& error = std::get<LogReadError>(oneColumn);
    EXPECT_EQ(error.line, 1u);
    EXPECT_EQ(error.reason, "the header names one column; a log needs a time column and at least one more");

    const auto twoColumns = FindCsvLayout("Time,RPM\n0.0,800\n0.5,810\n1.0,820\n", true);
    // The streamed message is evaluated only when the assertion fails. In that case the variant
    // holds the LogReadError, so the std::get cannot throw.
    ASSERT_TRUE(std::holds_alternative<CsvLayout>(twoColumns)) << std::get<LogReadError>(twoColumns).Message();
    // timeColumns names the time column as 1 for the first field. columns keeps only the other
    // columns, so RPM alone gives one.
    EXPECT_EQ(std::get<CsvLayout>(twoColumns).timeColumns, (std::vector<std::size_t>{1}));
    EXPECT_EQ(std::get<CsvLayout>(twoColumns).columns.size(), 1u);
}

// The second data row has three fields against the header's two. The reason states the counts and
// quotes no field, so its length does not depend on the 100000 digits.
TEST(LogFamilies, MessagesQuoteAtMostFortyPrintableCharacters)
{
    const std::string longField(100'000, '7');
    const LogData wide = ParseOk("Time,RPM\n0,800\n1,2," + longField + "\n");
    EXPECT_EQ(wide.firstSkipped, "line 3: the row has 3 fields, the header 2");
    const LogData skipped = ParseOk("Time,RPM\n0,800\n\x7f\x7f" + longField + ",5\n1,810\n");
    // The unreadable field is quoted as 40 characters: the two DEL bytes print as '?', then 38
    // digits follow, then "...". The row "1,810" after it is still read.
    EXPECT_EQ(skipped.firstSkipped, "line 3: \"??" + std::string(38, '7') + "...\" is not a time");
}

}  // namespace
