// Reads CSV text back into lines of unquoted fields, for the tests of what
// the program writes as CSV (a quoted line break joins two text lines).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "logfile/LogText.h"

inline std::vector<std::vector<std::string>> CsvLines(std::string_view text)
{
    std::vector<std::vector<std::string>> lines;
    std::string pending;
    CLineCursor cursor(text);
    std::string_view line;
    std::vector<std::string_view> fields;
    while (cursor.Next(line)) {
        pending += line;
        if (std::count(pending.begin(), pending.end(), '"') % 2 != 0) {
            pending += '\n';
            continue;
        }
        SplitQuoted(pending, ',', fields);
        lines.emplace_back();
        for (std::string_view field : fields)
            lines.back().push_back(UnquoteCsv(field));
        pending.clear();
    }
    return lines;
}
