#include "logfile/CsvStructure.h"

#include <algorithm>

#include "logfile/ColumnNames.h"
#include "logfile/DateText.h"
#include "logfile/LogText.h"
#include "logfile/RowParser.h"

namespace {

// Data rows that decide the separator and judge the columns.
constexpr std::size_t SAMPLE_ROWS = 64;
// Lines a header block may have: group names, names, a row of time words,
// units and one spare.
constexpr std::size_t MOST_HEADER_ROWS = 5;
// A units row: this share of its filled cells at least reads as units.
constexpr double UNITS_ROW_SHARE = 0.6;

struct LineClass {
    bool blank = true;
    bool data = false;      // mostly numbers
    bool metadata = false;  // "Key: value", a comment, a banner of marks
    bool leadingEmpty = false;  // its first field is empty: labels stand over columns
    std::size_t fields = 0;
    std::size_t trimmed = 0;  // fields up to the last one that is filled
    std::size_t numeric = 0;
};

bool IsCommentOrMark(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.empty())
        return false;
    if (text.front() == '#' || text.front() == ';' || text.front() == '*' || text.starts_with("//"))
        return true;
    return false;
}

LineClass Classify(std::string_view text, char separator, std::vector<std::string_view>& fields,
                   std::vector<std::string>& scratch)
{
    LineClass c;
    if (TrimBlanks(text).empty())
        return c;
    SplitFields(text, separator, fields, scratch);
    c.fields = fields.size();
    std::size_t filled = 0;
    std::string_view firstFilled;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view cell = TrimBlanks(fields[i]);
        if (cell.empty())
            continue;
        if (firstFilled.empty())
            firstFilled = cell;
        ++filled;
        c.trimmed = i + 1;
        if (IsNumericCell(cell, separator != ','))
            ++c.numeric;
    }
    c.blank = filled == 0;
    if (c.blank)
        return c;
    c.leadingEmpty = TrimBlanks(fields[0]).empty();
    c.data = c.fields >= 2 && c.numeric >= 1 && c.numeric * 2 >= filled;
    c.metadata = IsCommentOrMark(text) || firstFilled.back() == ':' || firstFilled.back() == '=' ||
                 firstFilled.find(": ") != std::string_view::npos || firstFilled.find(" = ") != std::string_view::npos;
    return c;
}

double UnitShare(const std::vector<std::string>& cells)
{
    std::size_t filled = 0, units = 0;
    for (const std::string& cell : cells) {
        if (TrimBlanks(cell).empty())
            continue;
        ++filled;
        units += IsUnitLike(cell) ? 1 : 0;
    }
    return filled == 0 ? 0.0 : static_cast<double>(units) / static_cast<double>(filled);
}

// Filled cells that are no unit: names.
std::size_t NameCount(const std::vector<std::string>& cells)
{
    return static_cast<std::size_t>(std::count_if(cells.begin(), cells.end(), [](const std::string& cell) {
        return !TrimBlanks(cell).empty() && !IsUnitLike(cell);
    }));
}

}  // namespace

std::vector<CsvLine> SplitHeadLines(std::string_view head, std::size_t from, char lineEnd, bool wholeFile,
                                    std::size_t mostLines)
{
    std::vector<CsvLine> lines;
    std::size_t pos = from;
    while (pos < head.size() && lines.size() < mostLines) {
        const std::size_t brk = head.find(lineEnd, pos);
        if (brk == std::string_view::npos && !wholeFile)
            break;
        const std::size_t end = brk == std::string_view::npos ? head.size() : brk;
        std::string_view text = head.substr(pos, end - pos);
        if (lineEnd == '\n' && !text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        lines.push_back({text, pos});
        pos = end + 1;
    }
    return lines;
}

bool IsNumericCell(std::string_view cell, bool decimalComma)
{
    cell = TrimBlanks(cell);
    double value = 0.0;
    int decimals = 0;
    if (ParseNumber(cell, decimalComma, value, decimals) || ParseTimeOfDay(cell, value))
        return true;
    std::int64_t day = 0;
    return ParseDateTime(cell, DateOrderOf(cell), day, value);
}

std::vector<std::string> CsvCells(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::vector<std::string> scratch;
    SplitFields(line, separator, fields, scratch);
    std::vector<std::string> cells;
    cells.reserve(fields.size());
    for (std::string_view field : fields)
        cells.emplace_back(TrimBlanks(field));
    return cells;
}

std::optional<CsvStructure> FindCsvStructure(const std::vector<CsvLine>& lines, char separator, std::string& whyNot,
                                             std::size_t& whyNotLine)
{
    std::vector<LineClass> classes(lines.size());
    {
        std::vector<std::string_view> fields;
        std::vector<std::string> scratch;
        for (std::size_t i = 0; i < lines.size(); ++i)
            classes[i] = Classify(lines[i].text, separator, fields, scratch);
    }
    // A header line fits rows of `width` fields when every name has a field
    // and every filled field a name (trailing separators aside).
    const auto fits = [&](const LineClass& header, std::size_t width, std::size_t dataTrimmed) {
        return header.trimmed <= width && dataTrimmed <= header.fields;
    };
    std::optional<CsvStructure> best;
    std::size_t bestRun = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!classes[i].data)
            continue;
        const std::size_t width = classes[i].fields;
        // The header block right above: blank lines may stand between.
        std::size_t h = i;
        while (h > 0 && classes[h - 1].blank)
            --h;
        const std::string_view headerText = h > 0 ? TrimBlanks(lines[h - 1].text) : std::string_view();
        // The rows that follow with the same shape.
        std::vector<std::size_t> sample{i};
        std::size_t mostTrimmed = classes[i].trimmed;
        std::size_t numeric = classes[i].numeric;
        for (std::size_t k = i + 1; k < lines.size() && sample.size() < SAMPLE_ROWS; ++k) {
            // Lines among the rows that are no row (a comment, a repeated
            // header) are passed over; a row of another shape ends the table.
            if (classes[k].blank)
                continue;
            // Another row of names (not the header repeated) heads a block
            // of its own: rows of setting names and values above the log.
            if (!classes[k].data && !classes[k].metadata && TrimBlanks(lines[k].text) != headerText)
                break;
            if (!classes[k].data)
                continue;
            if (classes[k].fields != width && classes[k].trimmed > width)
                break;
            sample.push_back(k);
            mostTrimmed = std::max(mostTrimmed, classes[k].trimmed);
            numeric += classes[k].numeric;
        }
        if (h == 0 || classes[h - 1].data || classes[h - 1].metadata ||
            !fits(classes[h - 1], width, mostTrimmed)) {
            if (whyNot.empty()) {
                whyNot = "the rows of numbers have no header row of names above them";
                whyNotLine = i + 1;
            }
            continue;
        }
        if (sample.size() <= bestRun)
            continue;
        CsvStructure found;
        found.separator = separator;
        found.firstDataRow = i;
        found.sampleRows = sample;
        found.width = width;
        found.numericCells = numeric;
        std::size_t top = h - 1;
        // A row of group titles ("Group A:") over their columns looks like a
        // key-value line but starts with an empty field: it heads the block.
        while (top > 0 && h - top < MOST_HEADER_ROWS && !classes[top - 1].blank && !classes[top - 1].data &&
               (!classes[top - 1].metadata || classes[top - 1].leadingEmpty) &&
               fits(classes[top - 1], width, mostTrimmed))
            --top;
        found.firstHeaderRow = top;
        found.headerRows = h - top;
        // Which header row names the columns and which gives their units:
        // units in the row most of units (the lowest on a tie), names in the
        // row of most names among the others (the lowest on a tie), so that
        // a row of group names or of time words above or below is neither.
        const std::size_t bottom = h - 1;
        found.namesRow = bottom;
        if (found.headerRows >= 2) {
            double bestShare = 0.0;
            for (std::size_t r = bottom + 1; r-- > top;) {
                const double share = UnitShare(CsvCells(lines[r].text, separator));
                if (share >= UNITS_ROW_SHARE && share > bestShare)
                    found.unitsRow = r, bestShare = share;
            }
            std::size_t mostNames = 0;
            for (std::size_t r = bottom + 1; r-- > top;) {
                if (found.unitsRow && r == *found.unitsRow)
                    continue;
                const std::size_t names = NameCount(CsvCells(lines[r].text, separator));
                if (names > mostNames)
                    found.namesRow = r, mostNames = names;
            }
        }
        best = std::move(found);
        bestRun = sample.size();
        if (bestRun == SAMPLE_ROWS)
            break;
    }
    return best;
}
