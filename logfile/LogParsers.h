// The two log formats behind ParseLog and ReadLogFile.
#pragma once

#include <string_view>

#include "logfile/RowParser.h"

// The program's own file: empty lines, then per block a names line starting
// with "Time", a units line starting with "hh:mm:ss.sss", and data rows.
bool LooksRecorded(std::string_view text);
const HeaderBlockRules& RecordedHeaderBlocks();
