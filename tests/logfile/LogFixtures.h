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
