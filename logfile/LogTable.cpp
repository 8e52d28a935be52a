/*
 * Turns a log into a two-axis table that holds a count, minimum, maximum and sum in each cell, and
 * helps build the request that drives it. MapTableAxis finds an axis channel through
 * FindLogChannel, builds its bins from the labels and may add a unit conversion. BinLogTable then
 * walks the log rows, converts each row's axis values through AxisValue, and adds the value
 * channel into the matching cell. It also counts the rows skipped for gaps or by a filter.
 * AddLogTable merges tables that share a cell layout, and Statistic reads one figure from a cell.
 */
#include "logfile/LogTable.h"

#include <algorithm>
#include <cmath>

#include "logfile/LogText.h"

// Exact, case-sensitive match: "Mean" or " mean" give none.
std::optional<TableStatistic> ParseTableStatistic(std::string_view text)
{
    if (text == "mean")
        return TableStatistic::Mean;
    if (text == "min")
        return TableStatistic::Minimum;
    if (text == "max")
        return TableStatistic::Maximum;
    if (text == "count")
        return TableStatistic::Count;
    return std::nullopt;
}

std::optional<double> TableCellFigures::Statistic(TableStatistic statistic) const
{
    // Checked first so that an empty cell gives none for every statistic, Count included, and Mean
    // never divides by zero.
    if (count == 0)
        return std::nullopt;
    switch (statistic) {
    case TableStatistic::Mean: return sum / static_cast<double>(count);
    case TableStatistic::Minimum: return minimum;
    case TableStatistic::Maximum: return maximum;
    case TableStatistic::Count: return static_cast<double>(count);
    }
    return std::nullopt;
}

namespace {

// Puts the raw reading into the units of the axis labels: with offset 32 and scale 1.8, a reading
// of 212 gives (212 - 32) / 1.8 = 100. The channel and row are indexed directly, so both must be
// in range.
double AxisValue(const LogData& log, const TableAxis& axis, std::size_t row)
{
    return (log.channels[axis.channel].values[row] - axis.offset) / axis.scale;
}

}  // namespace

LogTable BinLogTable(const LogData& log, const LogTableRequest& request)
{
    LogTable table;
    // Cells are value-initialised with count 0, so every cell starts empty; the row-major layout
    // matches LogTable::At.
    table.rows = request.rows.bins.Size();
    table.columns = request.columns.bins.Size();
    table.cells.resize(static_cast<std::size_t>(table.rows) * static_cast<std::size_t>(table.columns));
    const std::vector<double>& values = log.channels[request.value].values;
    for (std::size_t i = 0; i < log.RowCount(); ++i) {
        const double value = values[i];
        const int row = request.rows.bins.Cell(AxisValue(log, request.rows, i));
        const int column = request.columns.bins.Cell(AxisValue(log, request.columns, i));
        // An axis value that Cell maps to a negative index counts as a gap, the same as a missing
        // value, and the filter is never consulted for that row.
        if (row < 0 || column < 0 || std::isnan(value)) {
            ++table.rowsWithGaps;
            continue;
        }
        // Gaps are checked before the filter test, so a row whose filter channel has no value
        // counts as a gap, not as filtered.
        if (request.filter) {
            const double probe = log.channels[request.filter->channel].values[i];
            if (std::isnan(probe)) {
                ++table.rowsWithGaps;
                continue;
            }
            // The comparison is strict: a probe equal to the threshold passes neither way and
            // counts as filtered.
            const bool bPasses = request.filter->bAbove ? probe > request.filter->threshold
                                                        : probe < request.filter->threshold;
            if (!bPasses) {
                ++table.rowsFiltered;
                continue;
            }
        }
        // The span is indexed by row, so a non-empty condition needs at least RowCount entries;
        // any non-zero value passes.
        if (!request.condition.empty()) {
            const double condition = request.condition[i];
            if (std::isnan(condition)) {
                ++table.rowsWithGaps;
                continue;
            }
            if (condition == 0.0) {
                ++table.rowsFiltered;
                continue;
            }
        }
        // Row-major: row 2, column 3 of a 5-column table is cell 2 × 5 + 3 = 13.
        TableCellFigures& cell = table.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(table.columns) +
                                             static_cast<std::size_t>(column)];
        // The first sample seeds minimum and maximum, else the 0.0 defaults would win over samples
        // that are all positive or all negative.
        if (cell.count == 0) {
            cell.minimum = cell.maximum = value;
        } else {
            cell.minimum = std::min(cell.minimum, value);
            cell.maximum = std::max(cell.maximum, value);
        }
        ++cell.count;
        cell.sum += value;
        ++table.rowsCounted;
    }
    return table;
}

void AddLogTable(LogTable& total, const LogTable& more)
{
    // Cells are paired by index up to the shorter vector; rows and columns are not compared, so
    // both tables must share one layout.
    for (std::size_t i = 0; i < total.cells.size() && i < more.cells.size(); ++i) {
        TableCellFigures& cell = total.cells[i];
        const TableCellFigures& add = more.cells[i];
        // Empty cells are skipped or copied whole below, so their 0.0 minimum and maximum never
        // mix into real figures.
        if (add.count == 0)
            continue;
        if (cell.count == 0) {
            cell = add;
            continue;
        }
        cell.minimum = std::min(cell.minimum, add.minimum);
        cell.maximum = std::max(cell.maximum, add.maximum);
        cell.count += add.count;
        cell.sum += add.sum;
    }
    // The counters are added whether or not any cell matched.
    total.rowsCounted += more.rowsCounted;
    total.rowsWithGaps += more.rowsWithGaps;
    total.rowsFiltered += more.rowsFiltered;
}

std::optional<std::size_t> FindLogChannel(const LogData& log, std::string_view name)
{
    // Three passes in order of preference, so an exact match wins over an earlier case-only match:
    // with channels "rpm" then "RPM", searching "RPM" finds the second.
    for (std::size_t i = 0; i < log.channels.size(); ++i)
        if (log.channels[i].name == name)
            return i;
    // Folds only ASCII A to Z; all other bytes must match as they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < log.channels.size(); ++i) {
        const std::string& have = log.channels[i].name;
        // Sizes are compared first because this form of std::equal reads as many bytes from name
        // as have holds.
        if (have.size() == name.size() &&
            std::equal(have.begin(), have.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return i;
    }
    // As `log info` lists them: "Engine Speed (RPM)".
    for (std::size_t i = 0; i < log.channels.size(); ++i)
        if (log.Label(i) == name)
            return i;
    return std::nullopt;
}

std::optional<TableFilterText> ParseTableFilter(std::string_view text)
{
    // The last comparison sign: a channel name may hold one, a number never.
    const std::size_t at = text.find_last_of("<>");
    // Without a sign the text is not a filter.
    if (at == std::string_view::npos)
        return std::nullopt;
    TableFilterText filter;
    // For "Throttle > 20" the channel is "Throttle" and bAbove is true; the threshold is whatever
    // ParseAxisNumber makes of " 20".
    filter.channel = std::string(TrimBlanks(text.substr(0, at)));
    filter.bAbove = text[at] == '>';
    const std::optional<double> threshold = ParseAxisNumber(text.substr(at + 1));
    // Text such as ">5" gives an empty channel and is rejected, as is an unreadable number.
    if (filter.channel.empty() || !threshold)
        return std::nullopt;
    filter.threshold = *threshold;
    return filter;
}

std::variant<TableAxis, std::string> MapTableAxis(const LogData& log, const std::string& parameter,
                                                  const std::vector<std::string>& labels, const AxisUnits& units)
{
    std::optional<CAxisBins> bins = CAxisBins::FromLabels(labels);
    // The labels are checked before the channel, so bad labels are reported even when the channel
    // is missing too.
    if (!bins)
        return std::string("the labels of the " + parameter + " axis are not increasing numbers");
    const std::optional<std::size_t> channel = FindLogChannel(log, parameter);
    if (!channel)
        return std::string("the log has no channel '" + parameter + "'");
    TableAxis axis{*channel, std::move(*bins)};
    const std::string& unit = log.channels[*channel].unit;
    // Converts only when the channel's unit is the imperial label, the two labels differ, and
    // scale is non-zero, which AxisValue divides by; otherwise offset 0 and scale 1 leave values
    // unchanged.
    if (unit == units.imperial && units.imperial != units.metric && units.scale != 0.0) {
        axis.offset = units.offset;
        axis.scale = units.scale;
    }
    return axis;
}

// Labels joined by ", "; an empty string when the log has no channels.
std::string ListLogChannels(const LogData& log)
{
    std::string text;
    for (std::size_t i = 0; i < log.channels.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += log.Label(i);
    }
    return text;
}
