// The program's own log: Windows-1252 text, header blocks of a names line
// ("Time" and the quoted names) and a units line ("hh:mm:ss.sss" and the
// quoted units), each block preceded by empty lines; data rows of the time of
// day and one value per column. The recorder writes a row field by field, so
// a row may be short (a block renewed in mid-cycle, a crash) and the last
// line may end inside a field. The rows themselves are read by CRowParser.
#include <optional>
#include <vector>

#include "definitions/Windows1252.h"
#include "logfile/LogParsers.h"
#include "logfile/LogText.h"
#include "logfile/RecordedLogFormat.h"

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

// Splits a names or units line into its fields, quotes kept. The recorder
// quotes without escaping, and names such as "Fuel Trim (Full Throttle,
// Power)" carry commas: a quoted field ends only at a quote that ends the line
// or is followed by the comma of the next field, which begins with a quote,
// is empty or ends the line (a column without unit).
void SplitHeaderLine(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(',', start);
        if (start < line.size() && line[start] == '"') {
            for (std::size_t quote = line.find('"', start + 1); quote != std::string_view::npos;
                 quote = line.find('"', quote + 1)) {
                const std::size_t after = quote + 1;
                if (after == line.size() ||
                    (line[after] == ',' && (after + 1 == line.size() || line[after + 1] == '"' || line[after + 1] == ','))) {
                    end = after == line.size() ? std::string_view::npos : after;
                    break;
                }
            }
        }
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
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

namespace {

bool IsNamesLine(std::string_view line)
{
    return FirstField(line) == NAMES_FIRST_FIELD;
}

std::optional<LogReadError> ReadColumns(std::string_view names, std::string_view units, std::size_t unitsLine,
                                        std::vector<LogColumnHeader>& columns)
{
    std::vector<std::string_view> fields, unitFields;
    SplitHeaderLine(names, fields);
    SplitHeaderLine(units, unitFields);
    if (unitFields[0] != UNITS_FIRST_FIELD)
        return Fault(unitsLine, "the names line is not followed by a units line (\"hh:mm:ss.sss\",...)");
    if (unitFields.size() != fields.size())
        return Fault(unitsLine, "the units line has " + std::to_string(unitFields.size()) + " fields, the names line " +
                                    std::to_string(fields.size()));
    for (std::size_t i = 1; i < fields.size(); ++i)
        columns.push_back({HeaderText(fields[i]), HeaderText(unitFields[i])});
    return std::nullopt;
}

}  // namespace

const HeaderBlockRules& RecordedHeaderBlocks()
{
    static const HeaderBlockRules rules{&IsNamesLine, &ReadColumns,
                                        "a data row comes before the first header (\"Time\",...)"};
    return rules;
}
