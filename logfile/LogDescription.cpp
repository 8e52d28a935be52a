/*
 * Turns a LogData into the text lines that describe it: the format and CSV dialect, the preamble,
 * each segment's header line, rows, time span and channels, damage and skipped lines, then the
 * first and last time and the duration. Times follow the log's own time form through LogTimeText,
 * and FigureText switches figures that run past a double's digits to exponent form.
 */
#include "logfile/LogDescription.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "logfile/LogText.h"

namespace {

// Significant digits a figure is printed with at most.
constexpr int MOST_FIGURE_DIGITS = 16;

std::string SeparatorName(char separator)
{
    switch (separator) {
    case ';': return "semicolons";
    case '\t': return "tabs";
    // Any separator other than a semicolon or a tab is named as commas.
    default: return "commas";
    }
}

std::string TimeFormName(const LogData& log)
{
    switch (log.timeForm) {
    case LogTimeForm::TimeOfDay: return log.timeDated ? "date and time of day" : "time of day";
    case LogTimeForm::Seconds: return "time in seconds";
    case LogTimeForm::Milliseconds: return "time in milliseconds";
    }
    // Reached only for a time form outside the three listed.
    return "time";
}

std::string ColumnsText(const std::vector<std::size_t>& columns)
{
    // One column gives "column 1", several give "columns 2, 5".
    std::string text = columns.size() == 1 ? "column " : "columns ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(columns[i]);
    return text;
}

std::string Plural(std::size_t count, const char* one, const char* many)
{
    // "1 line" for one, "3 lines" for any other count, 0 included.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string FormatDescription(const LogData& log)
{
    // The program's own format has one fixed dialect, so none of the CSV fields are read.
    if (log.format == LogFormat::Recorded)
        return "Vorneth log, Windows-1252";
    std::string text = "CSV, " + SeparatorName(log.separator);
    if (log.decimalComma)
        text += ", decimal comma";
    text += log.utf8 ? ", UTF-8" : ", Windows-1252";
    return text + ", " + TimeFormName(log) + " (" + ColumnsText(log.timeColumns) + ")";
}

std::string FigureText(double value, int decimals)
{
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    std::string text = FormatFixed(value, decimals);
    // Past the digits a double holds, fixed-point prints noise (1e308 has
    // 309 digits): those figures are written with an exponent.
    if (std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) > MOST_FIGURE_DIGITS) {
        char buffer[32];
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, MOST_FIGURE_DIGITS);
        if (ec == std::errc())
            text.assign(buffer, end);
    }
    return text;
}

std::string LogTimeText(const LogData& log, double seconds)
{
    // Logs timed in seconds or milliseconds, and NaN or infinite values, print as seconds with
    // three decimals.
    if (log.timeForm != LogTimeForm::TimeOfDay || !std::isfinite(seconds))
        return FigureText(seconds, 3) + " s";
    // Whole days in the seconds, truncated: 90,000 s is day 1 and gets "(+1 day)" after the time
    // of day.
    const int day = static_cast<int>(seconds / SECONDS_PER_DAY);
    std::string text = FormatTimeOfDay(seconds);
    if (day > 0)
        text += " (+" + std::to_string(day) + (day == 1 ? " day)" : " days)");
    return text;
}

std::vector<std::string> DescribeLog(const LogData& log)
{
    std::vector<std::string> lines;
    lines.push_back("Format: " + FormatDescription(log));
    if (log.preambleLines > 0) {
        lines.push_back("Preamble: " + Plural(log.preambleLines, "line", "lines"));
        for (const std::string& text : log.preamble)
            lines.push_back("  " + text);
    }
    lines.push_back("Segments: " + std::to_string(log.segments.size()));
    for (std::size_t i = 0; i < log.segments.size(); ++i) {
        const LogSegment& segment = log.segments[i];
        // Index of the segment's last row; segments are opened only together with a row, so
        // rowCount is at least 1.
        const std::size_t end = segment.firstRow + segment.rowCount - 1;
        lines.push_back("  Segment " + std::to_string(i + 1) + ": header at line " +
                        std::to_string(segment.headerLine) + ", " + std::to_string(segment.rowCount) + " rows, " +
                        LogTimeText(log, log.times[segment.firstRow]) + " to " + LogTimeText(log, log.times[end]) +
                        ", " + std::to_string(segment.channels.size()) + " channels");
    }
    lines.push_back("Rows: " + std::to_string(log.RowCount()) + (log.lastRowCut ? " (last row cut short)" : ""));
    for (const LogSegment& segment : log.segments)
        if (segment.timeWentBackLine != 0)
            lines.push_back("Damaged: time went back at line " + std::to_string(segment.timeWentBackLine) +
                            ": new segment");
    if (log.binaryLine != 0)
        lines.push_back("Damaged: line " + std::to_string(log.binaryLine) + ": binary data; the " +
                        std::to_string(log.RowCount()) + " rows before it are read");
    if (log.skippedLines > 0)
        lines.push_back("Skipped: " + Plural(log.skippedLines, "line", "lines") + " (" + log.firstSkipped + ")");
    // Needs a log with at least one row.
    const double first = log.times.front();
    const double last = log.times.back();
    lines.push_back("First: " + LogTimeText(log, first));
    lines.push_back("Last: " + LogTimeText(log, last));
    const double duration = last - first;
    // The difference is NaN or infinite when an end time is; an em dash then stands for the
    // duration.
    lines.push_back("Duration: " + (std::isfinite(duration) ? FigureText(duration, 3) + " s" : std::string("\u2014")));
    lines.push_back("Channels: " + std::to_string(log.channels.size()));
    return lines;
}
