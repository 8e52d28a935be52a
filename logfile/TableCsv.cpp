/*
 * Builds CSV text from a table of labels and cells, with optional "name,value" lines above it.
 * FormatCsvTable writes each field through CsvField. MapCsvTable and LogTableCsv fill a CsvTable
 * for it. LogTableCsv formats one statistic per cell with the decimal count from
 * StatisticDecimals.
 */
#include "logfile/TableCsv.h"

#include <ctime>

#include "logfile/LogText.h"

// A field is quoted only when it holds a comma, quote, CR or LF. For example, a"b,c becomes
// "a""b,c".
std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string FormatCsvTable(const CsvTable& table)
{
    std::string text;
    for (const auto& [name, value] : table.about)
        text += CsvField(name) + "," + CsvField(value) + "\n";
    // The header row begins with an empty corner field, so labels A and B give ",A,B".
    for (const std::string& label : table.columnLabels)
        text += "," + CsvField(label);
    text += "\n";
    const std::size_t columns = table.columnLabels.size();
    for (std::size_t r = 0; r < table.rowLabels.size(); ++r) {
        text += CsvField(table.rowLabels[r]);
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t at = r * columns + c;
            text += ",";
            // If there are fewer cells than rows times columns, the missing ones stay as empty
            // fields. Cells beyond the last row label are not written.
            if (at < table.cells.size())
                text += CsvField(table.cells[at]);
        }
        text += "\n";
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> MapCsvAbout(const MapCsvHeading& heading)
{
    return {{"Map", heading.map},
            {"Read", heading.readAt},
            {"Rows", heading.rowTitle},
            {"Columns", heading.columnTitle},
            {"Cells", heading.cellTitle}};
}

CsvTable MapCsvTable(const MapCsvHeading& heading, std::vector<std::string> rowLabels,
                     std::vector<std::string> columnLabels, std::vector<std::string> cells)
{
    return {MapCsvAbout(heading), std::move(columnLabels), std::move(rowLabels), std::move(cells)};
}

std::string FormatReadTime(std::int64_t secondsSinceEpoch)
{
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    // A time that localtime_r cannot convert yields an empty string.
    if (!localtime_r(&time, &local))
        return std::string();
    char text[32];
    // strftime returns 0 when the text does not fit; the 19 characters of this format fit in 32
    // bytes.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

int StatisticDecimals(TableStatistic statistic, int valueDecimals)
{
    // As `log info` shows a mean: two digits beyond the channel's own.
    constexpr int MEAN_EXTRA_DECIMALS = 2;
    switch (statistic) {
    // A channel with 1 decimal shows its mean with 3.
    case TableStatistic::Mean: return valueDecimals + MEAN_EXTRA_DECIMALS;
    case TableStatistic::Count: return 0;
    case TableStatistic::Minimum:
    case TableStatistic::Maximum: break;
    }
    // Minimum and maximum are values of the channel itself and keep its decimals.
    return valueDecimals;
}

CsvTable LogTableCsv(const LogTable& table, TableStatistic statistic, int valueDecimals,
                     std::vector<std::string> rowLabels, std::vector<std::string> columnLabels)
{
    CsvTable csv;
    csv.rowLabels = std::move(rowLabels);
    csv.columnLabels = std::move(columnLabels);
    const int decimals = StatisticDecimals(statistic, valueDecimals);
    csv.cells.reserve(table.cells.size());
    for (const TableCellFigures& cell : table.cells) {
        const std::optional<double> figure = cell.Statistic(statistic);
        // A cell without a figure gives an empty field, so the CSV has exactly one cell per table
        // cell.
        csv.cells.push_back(figure ? FormatFixed(*figure, decimals) : std::string());
    }
    return csv;
}
