// A log read into memory: one time column for all rows, one value column per
// channel, and the segments (header blocks) the rows came in. Channels are
// columns over the whole log, NaN where a row has no value for them (a
// segment without that channel, a field cut short), so that every view can
// index a channel by row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class LogFormat {
    Recorded,    // the program's own log: header blocks, time of day, Windows-1252
    GenericCsv,  // one header row and a time column
};

// How the time column was written; the rows hold seconds in every case.
enum class LogTimeForm {
    TimeOfDay,     // h:mm:ss.sss; seconds since the midnight before the first row
    Seconds,
    Milliseconds,
};

// "Name (unit)", or the name alone when there is no unit or the unit is the
// name ("AFR (AFR)" says nothing more).
std::string ChannelLabel(const std::string& name, const std::string& unit);

struct LogChannel {
    std::string name;  // UTF-8
    std::string unit;  // UTF-8; empty when the column has none
    int decimals = 0;  // most digits after the point in any of its values
    std::vector<double> values;  // one per row; NaN where it has none
};

struct LogSegment {
    std::size_t headerLine = 0;  // 1-based line of the segment's header
    std::size_t firstRow = 0;
    std::size_t rowCount = 0;
    std::vector<std::size_t> channels;  // the segment's columns, in order
};

struct LogData {
    LogFormat format = LogFormat::Recorded;
    LogTimeForm timeForm = LogTimeForm::TimeOfDay;
    bool utf8 = false;  // the texts were UTF-8 (else Windows-1252)
    std::vector<double> times;  // seconds, one per row, never decreasing
    std::vector<LogChannel> channels;
    std::vector<LogSegment> segments;
    // Median time between rows; 0 with fewer than two rows.
    double typicalIntervalSeconds = 0.0;

    std::size_t RowCount() const { return times.size(); }
    // Longer steps than this between two samples are pauses in recording:
    // views draw no line across them.
    double GapSeconds() const;
    // Display label: "Name (unit)", or the name alone.
    std::string Label(std::size_t channel) const;
};
