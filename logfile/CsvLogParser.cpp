// Generic CSV from other loggers and spreadsheets: one header row, a time
// column in seconds, milliseconds or h:mm:ss.sss, units in "Name (unit)" or
// "Name [unit]" headers, UTF-8 or Windows-1252, separated by commas,
// semicolons or tabs (then a decimal comma is allowed).
#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "logfile/LogBuilder.h"
#include "logfile/LogParsers.h"
#include "logfile/LogText.h"
#include "logfile/Windows1252.h"

namespace {

// ParseCsvLog strips this before any line is read.
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

LogReadError Fault(std::size_t line, std::string reason)
{
    return LogReadError{line, std::move(reason)};
}

// The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative values.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The delimiter that occurs most often outside quotes in the header.
char DetectDelimiter(std::string_view header)
{
    // Each of the three candidates is counted outside double quotes. The earlier candidate wins a
    // tie, and a header with none of them gives ','. For example, "Time;RPM;AFR" counts 2
    // semicolons and 0 commas, so ';' is chosen.
    char best = ',';
    std::size_t bestCount = 0;
    for (char candidate : {',', ';', '\t'}) {
        std::size_t count = 0;
        bool quoted = false;
        for (char c : header) {
            if (c == '"')
                quoted = !quoted;
            else if (c == candidate && !quoted)
                ++count;
        }
        if (count > bestCount)
            best = candidate, bestCount = count;
    }
    return best;
}

// "Name (unit)" and "Name [unit]" give the unit; anything else is all name.
LogColumnHeader SplitNameAndUnit(std::string text)
{
    // Uses the last opening bracket of the kind that closes the text: "Boost [psi]" gives "Boost"
    // and "psi". "[psi]" (bracket at 0), " (psi)" (empty name) and "A (b]" (no '[') stay whole as
    // the name.
    if (text.size() >= 3 && (text.back() == ')' || text.back() == ']')) {
        const char open = text.back() == ')' ? '(' : '[';
        const std::size_t at = text.rfind(open);
        if (at != std::string::npos && at > 0) {
            std::string name(TrimBlanks(std::string_view(text).substr(0, at)));
            std::string unit(TrimBlanks(std::string_view(text).substr(at + 1, text.size() - at - 2)));
            if (!name.empty())
                return {std::move(name), std::move(unit)};
        }
    }
    return {std::move(text), std::string()};
}

bool IsTimeName(const std::string& name)
{
    const std::string lower = Lower(name);
    // This is a prefix test, so "Time", "TIME_ms" and "Timer" all match.
    return lower.rfind("time", 0) == 0 || lower == "t" || lower == "timestamp" || lower == "elapsed";
}

// The time form the header names, if any.
bool TimeFormOfUnit(const std::string& unit, LogTimeForm& form)
{
    // Only exact matches count, after lowering. On false, form is left untouched, so the caller's
    // default stands.
    const std::string lower = Lower(unit);
    if (lower == "s" || lower == "sec" || lower == "secs" || lower == "seconds")
        form = LogTimeForm::Seconds;
    else if (lower == "ms" || lower == "msec" || lower == "milliseconds")
        form = LogTimeForm::Milliseconds;
    else if (lower == "h:mm:ss.sss" || lower == "hh:mm:ss.sss" || lower == "h:mm:ss" || lower == "hh:mm:ss")
        form = LogTimeForm::TimeOfDay;
    else
        return false;
    return true;
}

// "time_ms" and "Time ms" name their unit in the name.
bool TimeFormOfName(const std::string& name, LogTimeForm& form)
{
    const std::string lower = Lower(name);
    // The name must be longer than the suffix, so "time_ms" gives milliseconds but a bare "_ms"
    // gives nothing.
    for (const char* suffix : {"_ms", " ms", "_msec"})
        if (lower.size() > std::string_view(suffix).size() && lower.ends_with(suffix))
            return form = LogTimeForm::Milliseconds, true;
    for (const char* suffix : {"_s", " s", "_sec"})
        if (lower.size() > std::string_view(suffix).size() && lower.ends_with(suffix))
            return form = LogTimeForm::Seconds, true;
    return false;
}

// A units row under the header: its time field holds no digits and no
// field holds control characters (which no text in a header row has).
bool LooksLikeUnitsRow(std::string_view timeField, std::string_view line)
{
    // A row "s,rpm,psi" qualifies: its time field "s" has no digit. An empty time field never
    // qualifies. Tab is exempt from the control test because it may be the delimiter.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; };
    return !timeField.empty() && std::none_of(timeField.begin(), timeField.end(), digit) &&
           std::none_of(line.begin(), line.end(), control);
}

}  // namespace

LogReadResult ParseCsvLog(std::string_view text)
{
    if (text.starts_with(UTF8_BOM))
        text.remove_prefix(UTF8_BOM.size());
    CLineCursor lines(text);
    std::string_view headerLine;
    // The header is the first non-blank line. If the text ends first, the check below catches it.
    while (lines.Next(headerLine) && TrimBlanks(headerLine).empty()) {
    }
    if (TrimBlanks(headerLine).empty())
        return Fault(0, "the file holds no text");
    const std::size_t headerNumber = lines.LineNumber();
    // The encoding is judged from the header line alone and then used for the units row and the
    // builder as well.
    const bool utf8 = IsValidUtf8(headerLine);
    const char delimiter = DetectDelimiter(headerLine);
    std::vector<std::string_view> fields;
    SplitQuoted(headerLine, delimiter, fields);
    if (fields.size() < 2)
        return Fault(headerNumber, "the header names one column; a log needs a time column and at least one more");

    std::vector<LogColumnHeader> headers;
    for (std::string_view field : fields) {
        std::string name = UnquoteCsv(field);
        headers.push_back(SplitNameAndUnit(utf8 ? name : Windows1252ToUtf8(name)));
    }
    // When no name matches, column 0 is taken as the time.
    std::size_t timeColumn = 0;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (IsTimeName(headers[i].name)) {
            timeColumn = i;
            break;
        }
    LogTimeForm timeForm = LogTimeForm::Seconds;
    // The name is consulted only when the unit names no form. If neither does, the form stays
    // Seconds until a units row or the first time field decides it.
    const bool formNamed =
        TimeFormOfUnit(headers[timeColumn].unit, timeForm) || TimeFormOfName(headers[timeColumn].name, timeForm);
    std::vector<LogColumnHeader> columns;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (i != timeColumn)
            columns.push_back(headers[i]);

    // Any delimiter other than ',' lets numbers use a decimal comma.
    const bool decimalComma = delimiter != ',';
    std::vector<double> values(columns.size());
    std::vector<int> decimals(columns.size());
    std::vector<std::size_t> pendingRow;
    CTimeOfDayUnwrapper clock;
    bool formKnown = formNamed;
    bool firstRow = true;
    bool started = false;
    // This builder is replaced once the first data row fixes the time form.
    CLogBuilder builder(LogFormat::GenericCsv, timeForm, utf8);
    std::string_view line;
    while (lines.Next(line)) {
        if (TrimBlanks(line).empty())
            continue;
        const std::size_t lineNumber = lines.LineNumber();
        const bool cutShort = lines.LastWasUnterminated();
        SplitQuoted(line, delimiter, fields);
        // Fewer fields than the header are allowed; the missing values stay NaN through count
        // below.
        if (fields.size() > headers.size())
            return Fault(lineNumber, "the row has " + std::to_string(fields.size()) + " fields, the header " +
                                         std::to_string(headers.size()));
        // On the unterminated last line, reading stops here instead of failing.
        if (timeColumn >= fields.size()) {
            if (cutShort)
                break;
            return Fault(lineNumber, "the row has no time field");
        }
        const std::string_view timeField = TrimBlanks(fields[timeColumn]);
        // A units row under the header ("s","rpm",...) fills in the units
        // that the header lacks.
        if (firstRow && LooksLikeUnitsRow(timeField, line)) {
            std::size_t column = 0;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                std::string unit = UnquoteCsv(fields[i]);
                unit = utf8 ? unit : Windows1252ToUtf8(unit);
                // The units row only fills units the header left empty. Its time cell sets the
                // form only when none is known yet. column stays in range because fields never
                // outnumber headers.
                if (i == timeColumn) {
                    if (!formKnown)
                        formKnown = TimeFormOfUnit(unit, timeForm);
                } else if (columns[column++].unit.empty()) {
                    columns[column - 1].unit = unit;
                }
            }
            firstRow = false;
            continue;
        }
        if (!started) {
            // With no named form, a ':' in the first time field, as in "12:00:01.250", selects
            // time of day.
            if (!formKnown && timeField.find(':') != std::string_view::npos)
                timeForm = LogTimeForm::TimeOfDay;
            builder = CLogBuilder(LogFormat::GenericCsv, timeForm, utf8);
            builder.BeginSegment(headerNumber, columns);
            started = true;
        }
        firstRow = false;
        double time = 0.0;
        int timeDecimals = 0;
        const bool timeRead = timeForm == LogTimeForm::TimeOfDay
                                  ? ParseTimeOfDay(timeField, time)
                                  : ParseNumber(timeField, decimalComma, time, timeDecimals);
        if (!timeRead) {
            if (cutShort)
                break;
            return Fault(lineNumber, "\"" + std::string(timeField) + "\" is not a time" +
                                         (timeForm == LogTimeForm::TimeOfDay ? " of day (h:mm:ss.sss)" : ""));
        }
        // Milliseconds become seconds, so "1500" is read as 1.5.
        if (timeForm == LogTimeForm::Milliseconds)
            time /= 1000.0;
        if (timeForm == LogTimeForm::TimeOfDay) {
            // Time-of-day values go to clock.Unwrap, which is told whether this is the first row.
            // The backward check covers only numeric forms and allows equal times.
            time = clock.Unwrap(time, builder.RowCount() == 0);
        } else if (builder.RowCount() > 0 && time < builder.LastTime()) {
            return Fault(lineNumber, "the time goes back (\"" + std::string(timeField) + "\")");
        }
        std::size_t count = 0;
        // Reset on every row, so value columns a short row leaves out read as NaN.
        std::fill(values.begin(), values.end(), std::numeric_limits<double>::quiet_NaN());
        std::fill(decimals.begin(), decimals.end(), 0);
        bool cutField = false;
        // i walks the fields and column walks the value columns, skipping the time field. count
        // ends one past the last value column present: with header Time,RPM,AFR, the row
        // "0.1,3000" gives count 1.
        for (std::size_t i = 0, column = 0; i < fields.size(); ++i) {
            if (i == timeColumn)
                continue;
            count = column + 1;
            const std::string_view field = TrimBlanks(fields[i]);
            // An empty field stays NaN. A bad field is fatal, except the last field of an
            // unterminated last line, which is dropped by lowering count.
            if (!field.empty() && !ParseNumber(field, decimalComma, values[column], decimals[column])) {
                if (cutShort && i + 1 == fields.size()) {
                    values[column] = std::numeric_limits<double>::quiet_NaN();
                    cutField = true;
                } else {
                    return Fault(lineNumber, "\"" + std::string(field) + "\" in column \"" + columns[column].name +
                                                 "\" is not a number");
                }
            }
            ++column;
        }
        if (cutField)
            --count;
        builder.AddRow(time, values.data(), decimals.data(), count);
    }
    // A units row alone gives no rows, so it ends here too.
    if (builder.RowCount() == 0)
        return Fault(headerNumber, "the header has no data rows after it");
    return builder.Finish();
}
