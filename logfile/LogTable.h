// A log binned on two axes: for every row with a value in the row, column and
// value channels, the value is counted in the cell its row and column values
// fall into (by the rule of AxisBins.h), giving per cell the count, minimum,
// maximum and mean. The knock correction by engine speed and load of a drive,
// in the shape of the control unit's own learned tables.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "logfile/AxisBins.h"
#include "logfile/LogData.h"

enum class TableStatistic { Mean, Minimum, Maximum, Count };

// "mean", "min", "max", "count"; none for anything else.
std::optional<TableStatistic> ParseTableStatistic(std::string_view text);

// How an axis reads its channel: the channel, the cells, and a conversion
// applied to every value first, value' = (value - offset) / scale (a log
// recorded in imperial units binned on a table labelled in metric ones).
struct TableAxis {
    std::size_t channel = 0;
    CAxisBins bins;
    double offset = 0.0;
    double scale = 1.0;
};

// Only rows whose channel is above (or below) the threshold count.
struct TableFilter {
    std::size_t channel = 0;
    bool bAbove = true;
    double threshold = 0.0;
};

struct LogTableRequest {
    TableAxis rows;
    TableAxis columns;
    std::size_t value = 0;
    std::optional<TableFilter> filter;
    // A condition per row (an expression's values, "Coolant Temperature" >=
    // 70 && ...): rows where it is 0 are filtered out, rows where it has no
    // value are gaps. Empty: every row passes.
    std::span<const double> condition = {};
};

struct TableCellFigures {
    std::size_t count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;

    // None for a cell without samples.
    std::optional<double> Statistic(TableStatistic statistic) const;
};

struct LogTable {
    int rows = 0;
    int columns = 0;
    std::vector<TableCellFigures> cells;  // row after row
    std::size_t rowsCounted = 0;   // log rows that landed in a cell
    std::size_t rowsWithGaps = 0;  // skipped: a channel had no value
    std::size_t rowsFiltered = 0;  // skipped by the filter

    const TableCellFigures& At(int row, int column) const
    {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                     static_cast<std::size_t>(column)];
    }
};

LogTable BinLogTable(const LogData& log, const LogTableRequest& request);

// Adds the samples of more (a table of the same cells from another log) to
// total, as if both logs had been binned as one.
void AddLogTable(LogTable& total, const LogTable& more);

// The channel called name: the exact name first, else one that differs only
// in the case of ASCII letters, else one whose label ("Engine Speed (RPM)")
// is name; none when the log has none of them.
std::optional<std::size_t> FindLogChannel(const LogData& log, std::string_view name);

// A filter as typed: "CHANNEL>NUMBER" or "CHANNEL<NUMBER", blanks allowed
// around both parts.
struct TableFilterText {
    std::string channel;
    bool bAbove = true;
    double threshold = 0.0;
};
std::optional<TableFilterText> ParseTableFilter(std::string_view text);

// The unit of a table's axis in both unit systems, with the imperial
// conversion (imperial = metric × scale + offset), so that a log recorded in
// either system is binned on labels in the metric one.
struct AxisUnits {
    std::string metric;
    std::string imperial;
    double offset = 0.0;
    double scale = 1.0;
};

// The axis of a map labelled in metric units, read from the log's channel of
// the axis parameter's name: converted back to metric when the channel's unit
// is the imperial label (and that differs from the metric one). The error
// names what is missing.
std::variant<TableAxis, std::string> MapTableAxis(const LogData& log, const std::string& parameter,
                                                  const std::vector<std::string>& labels, const AxisUnits& units);

// The log's channels for a message: "Engine Speed (RPM), Engine Load (%)".
std::string ListLogChannels(const LogData& log);
