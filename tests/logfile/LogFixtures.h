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
    return Block(R"(,"Engine Load","Engine Speed","Knock Retard","Coolant Temperature")",
                 ",\"%\",\"RPM\",\"\xB0" "BTDC\",\"\xB0" "C\"") +
           Row("10:00:00.000,44.0,1075,0,85") + Row("10:00:00.250,43.0,1100,2,85") +
           Row("10:00:00.500,44.9,1112,4,70") + Row("10:00:00.750,45.0,1112.5,6,90") +
           Row("10:00:01.000,120,9000,1,95") + Row("10:00:01.250,,1500,9,95") +
           Row("10:00:01.500,84,2200,3,88") + Row("10:00:01.750,84,2200,5,60");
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
