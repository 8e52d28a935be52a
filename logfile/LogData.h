// A log read into memory: one time column for all rows, one value column per
// channel, and the segments (header blocks) the rows came in. Channels are
// columns over the whole log, NaN where a row has no value for them (a
// segment without that channel, a field cut short), so that every view can
// index a channel by row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Times of day wrap here; a log's day count is its seconds over this.
inline constexpr double SECONDS_PER_DAY = 86'400.0;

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
    // The expression it was computed from (ComputedChannel.h); empty for a
    // channel read from the file.
    std::string expression = {};

    bool IsComputed() const { return !expression.empty(); }
};

struct LogSegment {
    std::size_t headerLine = 0;  // 1-based line of the segment's header
    // The line where the time went back and this segment began (its times
    // moved on to follow the segment before); 0 when a header began it.
    std::size_t timeWentBackLine = 0;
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

    // How the file was written. The program's own files: commas, the time
    // in column 1, no preamble.
    char separator = ',';
    bool decimalComma = false;  // numbers were written as 14,7
    bool timeDated = false;     // times of day came with a date before them
    // 1-based file columns of the time: one, or one per group of columns
    // that carries its own time.
    std::vector<std::size_t> timeColumns{1};
    // Non-blank lines above the header, and what they say (banner, key and
    // value lines) with comment marks and decoration taken off.
    std::size_t preambleLines = 0;
    std::vector<std::string> preamble;
    // The last line ended inside a row: its whole fields were kept.
    bool lastRowCut = false;
    // The line where binary data began (zero bytes a crash left, garbage):
    // the log ends before it. 0 when there is none.
    std::size_t binaryLine = 0;
    // Lines among the rows that hold no readable time (a comment, a
    // repeated header, a damaged line): left out, the first one named.
    std::size_t skippedLines = 0;
    std::string firstSkipped;  // "line 17: \"End\" is not a time"

    std::size_t RowCount() const { return times.size(); }
    // Longer steps than this between two samples are pauses in recording:
    // views draw no line across them.
    double GapSeconds() const;
    // Display label: "Name (unit)", or the name alone.
    std::string Label(std::size_t channel) const;
};
