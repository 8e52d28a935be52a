// CSV logs of other loggers and of spreadsheets. Real ones put banners,
// comments and key-value lines before the header, units in a row of their
// own or inside the names, the time in any column and form, separate fields
// with commas, semicolons (then often with a decimal comma) or tabs, and are
// UTF-8 or Windows-1252. The layout is found from the shape of the text.
#include "logfile/CsvLayout.h"

#include <algorithm>
#include <optional>

#include "definitions/TextEncoding.h"
#include "definitions/Windows1252.h"
#include "logfile/CsvStructure.h"
#include "logfile/LogLimits.h"
#include "logfile/LogText.h"
#include "logfile/TimeColumn.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
// The head lines looked at: a preamble longer than this is no preamble.
constexpr std::size_t MOST_HEAD_LINES = 4000;

LogReadError Fault(std::size_t line, std::string reason)
{
    return LogReadError{line, std::move(reason)};
}

char LineEndOf(std::string_view text)
{
    if (text.find('\n') != std::string_view::npos)
        return '\n';
    return text.find('\r') != std::string_view::npos ? '\r' : '\n';
}

// A preamble line as it is shown: comment marks and decoration off, the
// fields of "Key:,value,,," joined.
std::string PreambleText(std::string_view line, char separator, bool utf8)
{
    std::string_view text = TrimBlanks(line);
    while (!text.empty() && (text.front() == '#' || text.front() == ';' || text.front() == '/'))
        text = TrimBlanks(text.substr(1));
    std::string joined;
    for (const std::string& cell : CsvCells(text, separator)) {
        if (cell.empty())
            continue;
        if (!joined.empty())
            joined += joined.back() == ':' || joined.back() == '=' ? " " : ", ";
        joined += cell;
    }
    // A line of marks only ("*****", "-----") says nothing.
    if (joined.find_first_not_of("*#=-_~+. ") == std::string::npos)
        return std::string();
    return utf8 ? joined : Windows1252ToUtf8(joined);
}

struct Table {
    CsvStructure structure;
    std::vector<std::vector<std::string>> headerCells;  // by header row
    std::vector<std::vector<std::string>> sampleCells;  // by sample row
};

std::string HeaderCell(const Table& table, std::size_t row, std::size_t j)
{
    const auto& cells = table.headerCells[row - table.structure.firstHeaderRow];
    return j < cells.size() ? cells[j] : std::string();
}

// The channel name of column j: its names-row cell, else a filled cell of
// another header row (a row of time words below, a group's name above),
// nearest the names first, below before above.
std::string NameOf(const Table& table, std::size_t j)
{
    const CsvStructure& s = table.structure;
    const std::size_t last = s.firstHeaderRow + s.headerRows - 1;
    std::string name = HeaderCell(table, s.namesRow, j);
    for (std::size_t distance = 1; name.empty() && distance < s.headerRows; ++distance) {
        const std::size_t below = s.namesRow + distance;
        if (below <= last && below != s.unitsRow)
            name = HeaderCell(table, below, j);
        if (name.empty() && s.namesRow >= s.firstHeaderRow + distance && s.namesRow - distance != s.unitsRow)
            name = HeaderCell(table, s.namesRow - distance, j);
    }
    return name;
}

// The group over column j when a row of group names heads the block (the
// top row, above the names): the nearest title ending in ':' at or left of
// it ("Group B:"), without the colon; empty without one.
std::string GroupOf(const Table& table, std::size_t j)
{
    const CsvStructure& s = table.structure;
    if (s.namesRow == s.firstHeaderRow || s.unitsRow == s.firstHeaderRow)
        return std::string();
    for (std::size_t k = j + 1; k-- > 0;) {
        const std::string cell = HeaderCell(table, s.firstHeaderRow, k);
        if (cell.size() > 1 && cell.back() == ':')
            return cell.substr(0, cell.size() - 1);
    }
    return std::string();
}

std::string UnitRowCell(const Table& table, std::size_t j)
{
    const CsvStructure& s = table.structure;
    if (!s.unitsRow)
        return std::string();
    const auto& cells = table.headerCells[*s.unitsRow - s.firstHeaderRow];
    return j < cells.size() ? UnitOfCell(cells[j]) : std::string();
}

bool ColumnIsEmpty(const Table& table, std::size_t j)
{
    return std::all_of(table.sampleCells.begin(), table.sampleCells.end(),
                       [j](const std::vector<std::string>& row) { return j >= row.size() || row[j].empty(); });
}

// The table with the most numbers in its rows, over the three separators.
std::variant<Table, LogReadError> FindTable(const std::vector<CsvLine>& lines)
{
    std::optional<CsvStructure> best;
    std::string whyNot;
    std::size_t whyNotLine = 0;
    for (char separator : {',', ';', '\t'}) {
        std::string why;
        std::size_t whyLine = 0;
        auto found = FindCsvStructure(lines, separator, why, whyLine);
        if (found && (!best || found->numericCells > best->numericCells))
            best = std::move(found);
        if (!found && whyNot.empty() && !why.empty())
            whyNot = why, whyNotLine = whyLine;
    }
    if (!best) {
        // Say what there is: a lone header, a single column, or no rows.
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [](const CsvLine& l) { return !TrimBlanks(l.text).empty(); });
        const std::size_t firstLine = static_cast<std::size_t>(first - lines.begin()) + 1;
        if (!whyNot.empty())
            return Fault(whyNotLine, whyNot);
        const bool oneColumn = std::all_of(lines.begin(), lines.end(), [](const CsvLine& l) {
            return CsvCells(l.text, ',').size() < 2 && CsvCells(l.text, ';').size() < 2 &&
                   CsvCells(l.text, '\t').size() < 2;
        });
        if (oneColumn)
            return Fault(firstLine, "the header names one column; a log needs a time column and at least one more");
        return Fault(firstLine, "the header has no data rows after it");
    }
    Table table;
    table.structure = *best;
    for (std::size_t r = 0; r < best->headerRows; ++r)
        table.headerCells.push_back(CsvCells(lines[best->firstHeaderRow + r].text, best->separator));
    for (std::size_t row : best->sampleRows)
        table.sampleCells.push_back(CsvCells(lines[row].text, best->separator));
    return table;
}

}  // namespace

std::variant<CsvLayout, LogReadError> FindCsvLayout(std::string_view head, bool wholeFile)
{
    const std::size_t start = head.starts_with(UTF8_BOM) ? UTF8_BOM.size() : 0;
    const char lineEnd = LineEndOf(head.substr(start));
    const std::vector<CsvLine> lines = SplitHeadLines(head, start, lineEnd, wholeFile, MOST_HEAD_LINES);
    if (std::all_of(lines.begin(), lines.end(), [](const CsvLine& l) { return TrimBlanks(l.text).empty(); }))
        return Fault(0, "the file holds no text");
    auto found = FindTable(lines);
    if (auto* pError = std::get_if<LogReadError>(&found))
        return *pError;
    const Table& table = std::get<Table>(found);
    const CsvStructure& s = table.structure;
    if (s.width > MAX_LOG_COLUMNS)
        return Fault(s.namesRow + 1, TooManyColumns(s.width));

    CsvLayout layout;
    const std::size_t sampledEnd = lines[s.sampleRows.back()].offset + lines[s.sampleRows.back()].text.size();
    layout.utf8 = IsUtf8(head.substr(start, sampledEnd - start));
    layout.dialect.separator = s.separator;
    layout.dialect.lineEnd = lineEnd;
    layout.dialect.decimalComma = s.separator != ',';
    layout.headerLine = s.namesRow + 1;
    layout.dataOffset = lines[s.firstDataRow].offset;
    layout.linesBefore = s.firstDataRow;
    std::size_t sampleBytes = 0;
    for (std::size_t row : s.sampleRows)
        sampleBytes += lines[row].text.size() + 1;
    layout.bytesPerRow = static_cast<double>(sampleBytes) / static_cast<double>(s.sampleRows.size());
    for (std::size_t i = 0; i < s.firstHeaderRow; ++i) {
        if (TrimBlanks(lines[i].text).empty())
            continue;
        ++layout.preambleLines;
        if (std::string text = PreambleText(lines[i].text, s.separator, layout.utf8); !text.empty())
            layout.preamble.push_back(std::move(text));
    }

    // Names and units of every column, then what each column holds.
    const auto text = [&](const std::string& raw) { return layout.utf8 ? raw : Windows1252ToUtf8(raw); };
    std::vector<TimeColumnHeader> headers(s.width);
    std::vector<ColumnContent> contents(s.width);
    std::vector<bool> dropped(s.width, false);
    for (std::size_t j = 0; j < s.width; ++j) {
        headers[j].name = text(NameOf(table, j));
        // A banner written straight before the first name, no separator
        // between: the time word it ends with is the name, the banner goes
        // to the preamble.
        if (j == 0 && TimeNameScore(headers[j].name) != 3) {
            if (const std::size_t word = GluedTimeWordLength(headers[j].name); word > 0) {
                const std::string banner = headers[j].name.substr(0, headers[j].name.size() - word);
                headers[j].name.erase(0, banner.size());
                ++layout.preambleLines;
                layout.preamble.push_back(std::string(TrimBlanks(banner)));
            }
        }
        std::string unit = text(UnitRowCell(table, j));
        LogColumnHeader split = SplitNameAndUnit(headers[j].name);
        headers[j].unit = unit.empty() ? split.unit : unit;
        std::vector<std::string> cells;
        for (const auto& row : table.sampleCells) {
            cells.push_back(j < row.size() ? row[j] : std::string());
            if (cells.back().find(',') != std::string::npos && s.separator != ',' &&
                IsNumericCell(cells.back(), true))
                layout.usedDecimalComma = true;
        }
        contents[j] = JudgeColumn(cells, layout.dialect.decimalComma);
        dropped[j] = headers[j].name.empty() && ColumnIsEmpty(table, j);
    }
    const auto choice = ChooseTimeColumns(headers, contents);
    if (!choice)
        return Fault(layout.headerLine,
                     "no column is a time: none is named so (Time, Seconds, STAMP, ...) or holds times of day");
    layout.dialect.time.form = choice->form;
    layout.dialect.time.dateOrder = choice->dateOrder;
    layout.dialect.time.decimalComma = layout.dialect.decimalComma;
    if (choice->dateOrder != DateOrder::None) {
        // Dated times count from the midnight before the first row.
        const auto& firstRow = table.sampleCells.front();
        double seconds = 0.0;
        std::int64_t day = 0;
        const std::size_t column = choice->columns.front();
        if (column < firstRow.size() && ParseDateTime(firstRow[column], choice->dateOrder, day, seconds))
            layout.dialect.time.firstDay = day;
    }
    for (std::size_t g = 0; g < choice->columns.size(); ++g)
        layout.timeColumns.push_back(choice->columns[g] + 1);

    std::size_t numericChannels = 0;
    for (std::size_t j = 0; j < s.width; ++j) {
        const auto group = std::find(choice->columns.begin(), choice->columns.end(), j);
        if (group != choice->columns.end()) {
            layout.schema.Add({FieldRole::Time, static_cast<std::uint32_t>(group - choice->columns.begin())});
            continue;
        }
        if (dropped[j]) {
            layout.schema.Add({FieldRole::Ignore, 0});
            continue;
        }
        const bool clock = HoldsTimesOfDay(contents[j]);
        layout.schema.Add({clock ? FieldRole::ClockValue : FieldRole::Value, 0});
        numericChannels += contents[j].numbers > 0 || clock ? 1 : 0;
        LogColumnHeader column = SplitNameAndUnit(headers[j].name);
        if (column.name.empty())
            column.name = "Column " + std::to_string(j + 1);
        column.unit = headers[j].unit;
        // A name met again in another group keeps its group in the name.
        const bool again = std::any_of(layout.columns.begin(), layout.columns.end(),
                                       [&](const LogColumnHeader& c) { return c.name == column.name; });
        if (const std::string group = again ? text(GroupOf(table, j)) : std::string(); !group.empty())
            column.name += " (" + group + ")";
        layout.columns.push_back(std::move(column));
    }
    layout.schema.groupCount = choice->columns.size();
    if (numericChannels == 0)
        return Fault(layout.headerLine, "no column besides the time holds numbers");
    return layout;
}
