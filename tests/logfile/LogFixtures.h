// Small logs for the reader's tests. Whole files are made by the program's
// own writer, so the fixtures follow its format wherever it is defined; Line
// types the bytes that no writer leaves behind (a crash inside a piece, an
// older or a foreign program).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "logfile/LogReader.h"
#include "logfile/LogWriter.h"
#include "logfile/RecordedLogFormat.h"

namespace LogFixtures {

// A header block: two empty lines, the names line, the units line.
inline std::string Block(const std::vector<LogColumn>& columns)
{
    return CLogWriter::HeaderBlock(columns);
}

// A whole row of these fields at this time, as the writer makes it.
inline std::string Row(const LogTimeOfDay& time, const std::vector<std::string>& fields)
{
    std::string out;
    CLogWriter writer([&out](std::string_view piece) {
        out += piece;
        return true;
    });
    writer.WriteHeader(std::vector<LogColumn>(fields.size()));
    out.clear();
    writer.BeginRow(time);
    for (const std::string& field : fields)
        writer.AddField(field);
    writer.Flush();
    return out;
}

// A line break and the text as it stands.
inline std::string Line(std::string_view text)
{
    return std::string(LOG_LINE_BREAK) + std::string(text);
}

// A drive over the cells of the embedded knock count and spark trim maps
// (rows by Engine Load 44, 46, 49, ...; columns by Engine Speed 1075, 1150,
// ...), with the Knock Retard means per cell known:
//   row 44 / column 1075: 0, 2, 4 (mean 2.00; 0 and 2 with coolant above 80)
//   row 46 / column 1150: 6, its row exactly on both halfway points (45, 1112.5)
//   row 84 / column 2200: 3, 5 (mean 4.00; 3 with coolant above 80)
//   row 100 / column 6375: 1, at load 120 and 9000 rpm beyond the last labels
// and one row without Engine Load, which no cell counts.
inline std::string KnockLog()
{
    return Block({{u"Engine Load", u"%"},
                  {u"Engine Speed", u"RPM"},
                  {u"Knock Retard", u"\u00B0BTDC"},
                  {u"Coolant Temperature", u"\u00B0C"}}) +
           Row({10, 0, 0, 0}, {"44.0", "1075", "0", "85"}) + Row({10, 0, 0, 250}, {"43.0", "1100", "2", "85"}) +
           Row({10, 0, 0, 500}, {"44.9", "1112", "4", "70"}) + Row({10, 0, 0, 750}, {"45.0", "1112.5", "6", "90"}) +
           Row({10, 0, 1, 0}, {"120", "9000", "1", "95"}) + Row({10, 0, 1, 250}, {"", "1500", "9", "95"}) +
           Row({10, 0, 1, 500}, {"84", "2200", "3", "88"}) + Row({10, 0, 1, 750}, {"84", "2200", "5", "60"});
}

inline LogData ParseOk(const std::string& bytes)
{
    LogReadResult result = ParseLog(bytes);
    if (const auto* pError = std::get_if<LogReadError>(&result))
        ADD_FAILURE() << "unexpected error: " << pError->Message();
    return std::holds_alternative<LogData>(result) ? std::get<LogData>(std::move(result)) : LogData{};
}

inline LogReadError ParseFails(const std::string& bytes)
{
    LogReadResult result = ParseLog(bytes);
    if (std::holds_alternative<LogData>(result)) {
        ADD_FAILURE() << "parsed a file that should have failed";
        return {};
    }
    return std::get<LogReadError>(result);
}

}  // namespace LogFixtures
