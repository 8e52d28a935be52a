// Finds a CSV log's table by its shape, not its position: the rows of
// numbers with one field count, the header rows of names right above them
// (names, units, group names), and the preamble before. Works on the head of
// a file, split into lines the way the row parser splits them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CsvLine {
    std::string_view text;
    std::size_t offset = 0;  // of its first byte in the head
};

// The lines of a head, split at lineEnd (a CR before an LF dropped). Without
// wholeFile, an unterminated last line is left out: it goes on past the head.
std::vector<CsvLine> SplitHeadLines(std::string_view head, std::size_t from, char lineEnd, bool wholeFile,
                                    std::size_t mostLines);

// A number ("14.7", "14,7" with decimalComma), a time of day, or a date and
// time: what a data row's fields hold.
bool IsNumericCell(std::string_view cell, bool decimalComma);

struct CsvStructure {
    char separator = ',';
    std::size_t firstHeaderRow = 0;  // index of the header block's top line
    std::size_t headerRows = 0;      // lines in the header block
    std::size_t namesRow = 0;        // line of the names
    std::optional<std::size_t> unitsRow;
    std::size_t firstDataRow = 0;
    std::vector<std::size_t> sampleRows;  // data rows to judge the columns by
    std::size_t width = 0;                // fields of the header and the rows
    std::size_t numericCells = 0;         // in the sample: the separator's score
};

// The best table for one separator, or none; whyNot says what was missing.
std::optional<CsvStructure> FindCsvStructure(const std::vector<CsvLine>& lines, char separator,
                                             std::string& whyNot, std::size_t& whyNotLine);

// Fields of a line, unquoted.
std::vector<std::string> CsvCells(std::string_view line, char separator);
