// How a CSV log from another logger is laid out, found from the head of the
// file: separator, line end, text encoding, preamble, header rows, the time
// column(s) and what each field of a row holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "logfile/ColumnNames.h"
#include "logfile/LogReader.h"
#include "logfile/RowSchema.h"

struct CsvLayout {
    LogDialect dialect;
    RowSchema schema;
    std::vector<LogColumnHeader> columns;  // of the value fields, in order
    std::size_t dataOffset = 0;  // where the first data row begins in the file
    std::size_t linesBefore = 0;  // lines before it
    std::size_t headerLine = 0;   // 1-based line of the names
    bool utf8 = true;
    bool usedDecimalComma = false;
    std::vector<std::size_t> timeColumns;  // 1-based
    std::size_t preambleLines = 0;
    std::vector<std::string> preamble;
    double bytesPerRow = 0.0;  // of the sampled rows, line end included
};

// head: the first bytes of the file, complete unless wholeFile is false
// (then a last line without its end is ignored).
std::variant<CsvLayout, LogReadError> FindCsvLayout(std::string_view head, bool wholeFile);
