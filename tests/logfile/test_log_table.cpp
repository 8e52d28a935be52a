// A log binned on two axes: per-cell figures, rows skipped for gaps and by
// the filter, a log in imperial units on a map labelled in metric ones, the
// channel and filter texts, and the CSV the tables are written as.
#include <gtest/gtest.h>

#include <cmath>

#include "logfile/LogTable.h"
#include "logfile/TableCsv.h"
#include "tests/support/CsvLines.h"

namespace {

// NaN marks a row where a channel has no value. The table counts such rows as gaps.
const double NO_VALUE = std::nan("");

// Times are 0, 1, 2, … with one per value of the first channel. front() needs at least one
// channel, and every channel should have that many values. The size is read before the channels
// are moved in.
LogData MakeLog(std::vector<LogChannel> channels)
{
    LogData log;
    for (std::size_t i = 0; i < channels.front().values.size(); ++i)
        log.times.push_back(static_cast<double>(i));
    log.channels = std::move(channels);
    return log;
}

// Dereferences FromCentres' result unchecked, so the centres given must be ones it accepts.
CAxisBins Bins(std::vector<double> centres)
{
    return *CAxisBins::FromCentres(std::move(centres));
}

// Rows on a 2 x 2 table with centres 10, 20 (rows) and 100, 200 (columns).
//   row  col  value  filter
//   10   100   1     50
//   14.9 149   3     50     -> cell (0, 0): 1, 3
//   15   150   7     50     -> cell (1, 1), both exactly halfway
//   30   90   -2     50     -> cell (1, 0)
//   NaN  100   5     50     -> gap
//   10   100   NaN   50     -> gap
//   10   100   9     10     -> filtered out by filter > 20
LogData TableLog()
{
    // Channel indices used by the requests: 0 Load (rows), 1 Speed (columns), 2 Knock (cell
    // values), 3 Coolant (filter).
    return MakeLog({{"Load", "%", 1, {10, 14.9, 15, 30, NO_VALUE, 10, 10}},
                    {"Speed", "RPM", 0, {100, 149, 150, 90, 100, 100, 100}},
                    {"Knock", "", 1, {1, 3, 7, -2, 5, NO_VALUE, 9}},
                    {"Coolant", "\xC2\xB0" "C", 0, {50, 50, 50, 50, 50, 50, 10}}});
}

}  // namespace

// Rows bin on channel 0 and columns on channel 1, cells take channel 2, and the filter keeps rows
// whose channel 3 is above 20. Traced: rows 0 to 3 are counted, rows 4 and 5 are gaps, and row 6
// is filtered. The value 15 is halfway and goes to centre 20, and 150 goes to 200. The value 30
// lies past the last centre and still lands in row 1; 90 lies below the first centre and lands in
// column 0.
TEST(LogTable, FiguresPerCellWithGapsAndFilterLeftOut)
{
    const LogData log = TableLog();
    const LogTableRequest request{{0, Bins({10, 20})}, {1, Bins({100, 200})}, 2, TableFilter{3, true, 20.0}};
    const LogTable table = BinLogTable(log, request);
    ASSERT_EQ(table.rows, 2);
    ASSERT_EQ(table.columns, 2);
    EXPECT_EQ(table.rowsCounted, 4u);
    EXPECT_EQ(table.rowsWithGaps, 2u);
    EXPECT_EQ(table.rowsFiltered, 1u);

    const TableCellFigures& first = table.At(0, 0);
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(first.Statistic(TableStatistic::Mean), 2.0);
    EXPECT_EQ(first.Statistic(TableStatistic::Minimum), 1.0);
    EXPECT_EQ(first.Statistic(TableStatistic::Maximum), 3.0);
    EXPECT_EQ(first.Statistic(TableStatistic::Count), 2.0);
    EXPECT_EQ(table.At(1, 1).Statistic(TableStatistic::Mean), 7.0);
    EXPECT_EQ(table.At(1, 0).Statistic(TableStatistic::Mean), -2.0);
    // An empty cell gives no statistic at all, not even a count of zero.
    EXPECT_FALSE(table.At(0, 1).Statistic(TableStatistic::Mean));
    EXPECT_FALSE(table.At(0, 1).Statistic(TableStatistic::Count));

    // Below instead of above: only the row with coolant 10 passes.
    const LogTable below = BinLogTable(log, {{0, Bins({10, 20})}, {1, Bins({100, 200})}, 2, TableFilter{3, false, 20.0}});
    EXPECT_EQ(below.rowsCounted, 1u);
    EXPECT_EQ(below.At(0, 0).Statistic(TableStatistic::Mean), 9.0);
}

TEST(LogTable, AMapAxisReadsAnImperialLogInMetricUnits)
{
    // Coolant in °F; the axis labels are in °C (imperial = metric × 1.8 + 32).
    const LogData log = MakeLog({{"Coolant Temperature", "\xC2\xB0" "F", 0, {32, 122, 194}},
                                 {"Engine Speed", "RPM", 0, {1000, 1000, 1000}},
                                 {"Knock", "", 0, {1, 2, 3}}});
    // The fields are the label unit, the log's unit, then 32 and 1.8, the offset and scale between
    // them.
    const AxisUnits units{"\xC2\xB0" "C", "\xC2\xB0" "F", 32.0, 1.8};
    auto axis = MapTableAxis(log, "Coolant Temperature", {"0", "50", "90"}, units);
    ASSERT_TRUE(std::holds_alternative<TableAxis>(axis)) << std::get<std::string>(axis);
    const TableAxis rows = std::get<TableAxis>(axis);
    EXPECT_EQ(rows.channel, 0u);
    // Each of 32, 122 and 194 °F converts to 0, 50 and 90 °C: for example (122 − 32) / 1.8 = 50.
    // Each row therefore falls in its own row bin. std::nullopt means no filter.
    const LogTable table = BinLogTable(log, {rows, {1, Bins({1000})}, 2, std::nullopt});
    EXPECT_EQ(table.At(0, 0).Statistic(TableStatistic::Mean), 1.0);
    EXPECT_EQ(table.At(1, 0).Statistic(TableStatistic::Mean), 2.0);
    EXPECT_EQ(table.At(2, 0).Statistic(TableStatistic::Mean), 3.0);

    // The same channel in °C is taken as it is.
    LogData metric = log;
    // When the channel's unit is already the label unit, the axis gets offset 0 and scale 1, so
    // its values are not converted.
    metric.channels[0] = {"Coolant Temperature", "\xC2\xB0" "C", 0, {0, 50, 90}};
    const TableAxis asIs = std::get<TableAxis>(MapTableAxis(metric, "Coolant Temperature", {"0", "50", "90"}, units));
    EXPECT_EQ(asIs.offset, 0.0);
    EXPECT_EQ(asIs.scale, 1.0);

    // Failures come back as a message string: an unknown channel, or a label such as "Idle" that
    // is not a number.
    const auto missing = MapTableAxis(log, "Engine Load", {"10", "20"}, {});
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "the log has no channel 'Engine Load'");
    EXPECT_TRUE(std::holds_alternative<std::string>(MapTableAxis(log, "Engine Speed", {"1", "Idle"}, {})));
}

TEST(LogTable, ChannelsFiltersAndStatisticsAsTyped)
{
    const LogData log = TableLog();
    // The lookup ignores case and also accepts the full label with its unit. A near miss such as
    // "Sped" finds nothing.
    EXPECT_EQ(FindLogChannel(log, "Speed"), 1u);
    EXPECT_EQ(FindLogChannel(log, "speed"), 1u);
    EXPECT_EQ(FindLogChannel(log, "Speed (RPM)"), 1u);
    EXPECT_EQ(FindLogChannel(log, "Sped"), std::nullopt);
    // Labels are joined with ", ". Knock has an empty unit, so it gets no brackets.
    EXPECT_EQ(ListLogChannels(log), "Load (%), Speed (RPM), Knock, Coolant (\xC2\xB0" "C)");

    struct Case {
        const char* text;
        bool bValid;
        const char* channel;
        bool bAbove;
        double threshold;
    };
    // The split falls at the last > or <, so "A>B>3" names channel "A>B". Spaces around the parts
    // are trimmed, and negative thresholds parse. '=', an empty name, a missing threshold and a
    // non-number are refused. The other fields of a refused case go unread.
    const Case cases[] = {
        {"Coolant Temperature>80", true, "Coolant Temperature", true, 80},
        {" Coolant Temperature > 80.5 ", true, "Coolant Temperature", true, 80.5},
        {"Boost<-2", true, "Boost", false, -2},
        {"A>B>3", true, "A>B", true, 3},
        {"Coolant Temperature=80", false, "", true, 0},
        {">80", false, "", true, 0},
        {"Coolant Temperature>", false, "", true, 0},
        {"Coolant Temperature>hot", false, "", true, 0},
    };
    for (const Case& c : cases) {
        const std::optional<TableFilterText> filter = ParseTableFilter(c.text);
        ASSERT_EQ(filter.has_value(), c.bValid) << c.text;
        if (!filter)
            continue;
        EXPECT_EQ(filter->channel, c.channel);
        EXPECT_EQ(filter->bAbove, c.bAbove);
        EXPECT_EQ(filter->threshold, c.threshold);
    }
    // Only these four words name a statistic; "average" is refused.
    EXPECT_EQ(ParseTableStatistic("mean"), TableStatistic::Mean);
    EXPECT_EQ(ParseTableStatistic("min"), TableStatistic::Minimum);
    EXPECT_EQ(ParseTableStatistic("max"), TableStatistic::Maximum);
    EXPECT_EQ(ParseTableStatistic("count"), TableStatistic::Count);
    EXPECT_EQ(ParseTableStatistic("average"), std::nullopt);
}

TEST(TableCsv, WrittenTablesReadBackAsTheyWere)
{
    // Takes five about texts, then row labels, column labels, and cells row by row (2 × 3). The
    // about texts are written as Map, Read, Rows, Columns and Cells pairs. The column header
    // starts with an empty corner field.
    CsvTable table = MapCsvTable({"Memory - Knock Counts", "2024-05-17 14:03:22", "Engine Load - %",
                                  "Engine Speed - RPM", "Knock, \"average\""},
                                 {"44", "46"}, {"1075", "Idle (A/C on)", "x\ny"}, {"0", "", "3", "-1.5", "2.25", ""});
    const std::string text = FormatCsvTable(table);
    // Fields holding a comma, a quote or a line break are quoted, with inner quotes doubled. Empty
    // cells stay empty fields.
    EXPECT_EQ(text,
              "Map,Memory - Knock Counts\n"
              "Read,2024-05-17 14:03:22\n"
              "Rows,Engine Load - %\n"
              "Columns,Engine Speed - RPM\n"
              "Cells,\"Knock, \"\"average\"\"\"\n"
              ",1075,Idle (A/C on),\"x\ny\"\n"
              "44,0,,3\n"
              "46,-1.5,2.25,\n");

    // Read back field by field (a quoted line break joins two lines).
    const std::vector<std::vector<std::string>> lines = CsvLines(text);
    // Eight records from nine physical lines, because the quoted "x\ny" spans two.
    ASSERT_EQ(lines.size(), 8u);
    for (std::size_t i = 0; i < table.about.size(); ++i)
        EXPECT_EQ(lines[i], (std::vector<std::string>{table.about[i].first, table.about[i].second}));
    EXPECT_EQ(lines[5], (std::vector<std::string>{"", "1075", "Idle (A/C on)", "x\ny"}));
    EXPECT_EQ(lines[6], (std::vector<std::string>{"44", "0", "", "3"}));
    EXPECT_EQ(lines[7], (std::vector<std::string>{"46", "-1.5", "2.25", ""}));
}

TEST(TableCsv, LogTableFiguresWithTheirDecimals)
{
    const LogData log = TableLog();
    const LogTable table = BinLogTable(log, {{0, Bins({10, 20})}, {1, Bins({100, 200})}, 2, std::nullopt});
    // There is no filter here, so row 6 (value 9) is counted too. Cell (0, 0) holds 1, 3 and 9,
    // and the mean 13/3 prints as 4.333.
    const auto text = [&](TableStatistic statistic) {
        return FormatCsvTable(LogTableCsv(table, statistic, 1, {"10", "20"}, {"100", "200"}));
    };
    // Cell (0, 0) holds 1, 3 and the rows 10/100 with 9 (no filter here).
    EXPECT_EQ(text(TableStatistic::Mean), ",100,200\n10,4.333,\n20,-2.000,7.000\n");
    // Minimum and maximum print with one decimal, counts print as whole numbers, and the empty
    // cell (0, 1) is an empty field.
    EXPECT_EQ(text(TableStatistic::Minimum), ",100,200\n10,1.0,\n20,-2.0,7.0\n");
    EXPECT_EQ(text(TableStatistic::Maximum), ",100,200\n10,9.0,\n20,-2.0,7.0\n");
    EXPECT_EQ(text(TableStatistic::Count), ",100,200\n10,3,\n20,1,1\n");
}
