// The program's own log: Windows-1252 text, header blocks of a names line
// ("Time" and the quoted names) and a units line ("hh:mm:ss.sss" and the
// quoted units), each block preceded by empty lines; data rows of the time of
// day and one value per column. The recorder writes a row field by field, so
// a row may be short (a block renewed in mid-cycle, a crash) and the last
// line may end inside a field.
#include <cmath>
#include <limits>
#include <vector>

#include "logfile/LogBuilder.h"
#include "logfile/LogParsers.h"
#include "logfile/LogText.h"
#include "logfile/RecordedLogFormat.h"
#include "logfile/Windows1252.h"

namespace {

constexpr std::string_view NAMES_FIRST_FIELD = LOG_TIME_NAME;
constexpr std::string_view UNITS_FIRST_FIELD = LOG_TIME_UNITS;

// The first non-empty line and the one after it.
bool FirstTwoLines(std::string_view text, std::string_view& first, std::string_view& second)
{
    CLineCursor lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        if (TrimBlanks(line).empty())
            continue;
        first = line;
        return lines.Next(second);
    }
    return false;
}

std::string_view FirstField(std::string_view line)
{
    return line.substr(0, line.find(','));
}

// The recorder writes a name as '"' name '"' without escaping anything.
std::string HeaderText(std::string_view field)
{
    field = TrimBlanks(field);
    if (!field.empty() && field.front() == '"')
        field.remove_prefix(1);
    if (!field.empty() && field.back() == '"')
        field.remove_suffix(1);
    return Windows1252ToUtf8(field);
}

LogReadError Fault(std::size_t line, std::string reason)
{
    return LogReadError{line, std::move(reason)};
}

}  // namespace

bool LooksRecorded(std::string_view text)
{
    std::string_view first, second;
    return FirstTwoLines(text, first, second) && FirstField(first) == NAMES_FIRST_FIELD &&
           FirstField(second) == UNITS_FIRST_FIELD;
}

LogReadResult ParseRecordedLog(std::string_view text)
{
    CLogBuilder builder(LogFormat::Recorded, LogTimeForm::TimeOfDay, false);
    CLineCursor lines(text);
    CTimeOfDayUnwrapper clock;
    std::vector<std::string_view> fields;
    std::vector<double> values;
    std::vector<int> decimals;
    bool haveHeader = false;
    std::string_view line;
    while (lines.Next(line)) {
        if (TrimBlanks(line).empty())
            continue;
        const std::size_t lineNumber = lines.LineNumber();
        SplitPlain(line, ',', fields);
        if (fields[0] == NAMES_FIRST_FIELD) {
            std::string_view units;
            // A crash between the names line and the units line leaves a
            // block without rows; nothing of it is lost.
            if (!lines.Next(units))
                break;
            std::vector<std::string_view> unitFields;
            SplitPlain(units, ',', unitFields);
            if (unitFields[0] != UNITS_FIRST_FIELD)
                return Fault(lines.LineNumber(), "the names line is not followed by a units line (\"hh:mm:ss.sss\",...)");
            if (unitFields.size() != fields.size())
                return Fault(lines.LineNumber(), "the units line has " + std::to_string(unitFields.size()) +
                                                     " fields, the names line " + std::to_string(fields.size()));
            std::vector<LogColumnHeader> columns;
            for (std::size_t i = 1; i < fields.size(); ++i)
                columns.push_back({HeaderText(fields[i]), HeaderText(unitFields[i])});
            builder.BeginSegment(lineNumber, columns);
            haveHeader = true;
            continue;
        }
        if (!haveHeader)
            return Fault(lineNumber, "a data row comes before the first header (\"Time\",...)");
        const bool cutShort = lines.LastWasUnterminated();
        const std::size_t columnCount = builder.ColumnCount();
        if (fields.size() > columnCount + 1)
            return Fault(lineNumber, "the row has " + std::to_string(fields.size()) + " fields, its header " +
                                         std::to_string(columnCount + 1));
        double timeOfDay = 0.0;
        if (!ParseTimeOfDay(fields[0], timeOfDay)) {
            if (cutShort)
                break;  // the last row, cut inside its time
            return Fault(lineNumber, "\"" + std::string(fields[0]) + "\" is not a time of day (h:mm:ss.sss)");
        }
        values.assign(fields.size() - 1, std::numeric_limits<double>::quiet_NaN());
        decimals.assign(fields.size() - 1, 0);
        std::size_t count = values.size();
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (TrimBlanks(fields[i]).empty())
                continue;
            if (ParseNumber(fields[i], false, values[i - 1], decimals[i - 1]))
                continue;
            // The last field of a row cut short by a crash: keep what is whole.
            if (cutShort && i + 1 == fields.size()) {
                count = i - 1;
                break;
            }
            return Fault(lineNumber, "\"" + std::string(fields[i]) + "\" in column \"" +
                                         builder.ColumnName(i - 1) + "\" is not a number");
        }
        builder.AddRow(clock.Unwrap(timeOfDay, builder.RowCount() == 0), values.data(), decimals.data(), count);
    }
    if (builder.RowCount() == 0)
        return Fault(0, haveHeader ? "the log has headers but no data rows" : "the log holds no header");
    return builder.Finish();
}
