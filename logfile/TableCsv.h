// Tables as CSV text: the memory map export, `vorneth-cli ecu map`, the log
// viewer's map table export and `vorneth-cli log table` all write through
// here, so that a script reads them all alike. A header line (an empty
// corner, then the column labels), then one line per row: its label and its
// cells, empty where there is no value. Numbers carry a point in every
// locale; a field holding a comma, a quote or a line break is quoted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logfile/LogTable.h"

struct CsvTable {
    // "Name,text" lines before the table: what it shows and when it was read.
    std::vector<std::pair<std::string, std::string>> about;
    std::vector<std::string> columnLabels;
    std::vector<std::string> rowLabels;
    std::vector<std::string> cells;  // row after row, columnLabels.size() a row
};

// The text of one field: as it is, or in quotes with its quotes doubled.
std::string CsvField(std::string_view text);
// The whole table, every line ending in "\n".
std::string FormatCsvTable(const CsvTable& table);

// What a memory map export says above its cells.
struct MapCsvHeading {
    std::string map;          // the map's name
    std::string readAt;       // FormatReadTime of the read; empty before one
    std::string rowTitle;     // "Engine Load - %"
    std::string columnTitle;  // "Engine Speed - RPM"
    std::string cellTitle;    // "Spark Advance Trim - °BTDC"
};
// The heading as the "Map", "Read", "Rows", "Columns" and "Cells" lines.
std::vector<std::pair<std::string, std::string>> MapCsvAbout(const MapCsvHeading& heading);
// A memory map with its heading above its cells.
CsvTable MapCsvTable(const MapCsvHeading& heading, std::vector<std::string> rowLabels,
                     std::vector<std::string> columnLabels, std::vector<std::string> cells);

// Local time of day and date, "2024-05-17 14:03:22", for secondsSinceEpoch.
std::string FormatReadTime(std::int64_t secondsSinceEpoch);

// Digits after the point of a statistic of a channel with valueDecimals:
// the mean two more, as `log info` shows it; a count none.
int StatisticDecimals(TableStatistic statistic, int valueDecimals);

// The cells of a log table as CSV: the statistic with StatisticDecimals.
CsvTable LogTableCsv(const LogTable& table, TableStatistic statistic, int valueDecimals,
                     std::vector<std::string> rowLabels, std::vector<std::string> columnLabels);
