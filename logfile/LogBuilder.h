// Collects the rows of a log as the parsers find them: maps each header's
// columns to channels (one channel per name and unit over all segments) and
// keeps every channel's column as long as the time column.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logfile/LogData.h"

struct LogColumnHeader {
    std::string name;  // UTF-8
    std::string unit;  // UTF-8, empty for none
};

class CLogBuilder {
public:
    CLogBuilder(LogFormat format, LogTimeForm timeForm, bool utf8);

    // A header: the rows that follow belong to a new segment with these
    // columns. The segment exists from its first row on.
    void BeginSegment(std::size_t headerLine, const std::vector<LogColumnHeader>& columns);
    std::size_t ColumnCount() const { return m_columns.size(); }
    const std::string& ColumnName(std::size_t column) const { return m_columns[column].name; }
    // One row: the values of the first count columns; the rest have none.
    // NaN marks a value that is missing.
    void AddRow(double time, const double* values, const int* decimals, std::size_t count);
    std::size_t RowCount() const { return m_data.times.size(); }
    // The time of the last row; only valid with rows.
    double LastTime() const { return m_data.times.back(); }

    LogData Finish();

private:
    void OpenPendingSegment();

    LogData m_data;
    std::map<std::pair<std::string, std::string>, std::size_t> m_channelOfKey;
    std::vector<LogColumnHeader> m_columns;
    std::size_t m_headerLine = 0;
    bool m_segmentPending = false;
    std::vector<std::size_t> m_channelOfColumn;
};
