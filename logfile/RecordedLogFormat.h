// The fixed texts of the program's own log file, shared by the writer and the
// reader so that the two can never disagree. The file is Windows-1252 text;
// every header block and every row begins with a line break, so a file that
// was just written ends without one.
#pragma once

#include <string_view>

// The first field of a header block's names line, and of its units line.
inline constexpr std::string_view LOG_TIME_NAME = "Time";
inline constexpr std::string_view LOG_TIME_UNITS = "hh:mm:ss.sss";
// Lines end as the spreadsheet programs that read the log expect.
inline constexpr std::string_view LOG_LINE_BREAK = "\r\n";
inline constexpr char LOG_FIELD_SEPARATOR = ',';
