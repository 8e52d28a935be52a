// Small logs written the way the recorder writes them: every block and row
// begins with its line break, the file ends without one.
#pragma once

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "logfile/LogReader.h"

namespace LogFixtures {

// A header block: two empty lines, the names line, the units line (no break).
inline std::string Block(const std::string& names, const std::string& units)
{
    return "\r\n\r\nTime" + names + "\r\nhh:mm:ss.sss" + units;
}

inline std::string Row(const std::string& fields)
{
    return "\r\n" + fields;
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
