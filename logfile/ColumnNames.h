// What the cells of a CSV header say: a channel's name and unit ("Boost[psi]",
// "Time (sec)", "Engine Speed(RPM) RPM"), whether a cell is a unit (a units
// row under or over the names), and whether a name means the log's time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logfile/LogData.h"

struct LogColumnHeader {
    std::string name;  // UTF-8
    std::string unit;  // UTF-8, empty for none
};

// "Name (unit)", "Name[unit]", "Name(unit) unit" give the unit once; anything
// else is all name.
LogColumnHeader SplitNameAndUnit(std::string_view text);

// A cell of a units row as the unit: "(sec)" and "[psi]" lose their brackets.
std::string UnitOfCell(std::string_view cell);

// A cell that reads as a unit: bracketed, or a unit loggers write.
bool IsUnitLike(std::string_view cell);

// How surely a name means the log's time: 3 for a time word on its own
// ("Time", "STAMP", "Zeit", "Time (sec)" once split), 1 for a time word
// among others ("LogEntrySeconds"), 0 for none.
int TimeNameScore(std::string_view name);
// A name that a banner was glued to ("... www.example.comlogtime"): the
// length of the time word it ends with, 0 when it ends with none.
std::size_t GluedTimeWordLength(std::string_view name);

// The time form a unit or a name states ("ms", "sec", "hh:mm:ss.sss",
// "time_ms"); none when it states none.
std::optional<LogTimeForm> TimeFormOfUnit(std::string_view unit);
std::optional<LogTimeForm> TimeFormOfName(std::string_view name);
