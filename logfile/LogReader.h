// Reads a log for the viewer and `vorneth-cli log`: the program's own files
// and generic CSV. Bad input gives an error with the line and the reason,
// never a crash or a hang.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "logfile/LogData.h"

struct LogReadError {
    std::size_t line = 0;  // 1-based; 0 when the fault belongs to no line
    std::string reason;

    // "line 7: the row has 4 fields, its header 3", or the reason alone.
    std::string Message() const;
};

using LogReadResult = std::variant<LogData, LogReadError>;

// Parses the bytes of a whole log file.
LogReadResult ParseLog(std::string_view bytes);

// Reads and parses the file at path (UTF-8 file name).
LogReadResult ReadLogFile(const std::string& path);
