// A long drive in the program's own format for the reports that read logs:
// 12 channels at 25 rows a second from 8:00, values that wave and jitter,
// 0 to 2 decimals.
#pragma once

#include <string>

namespace bench {

inline constexpr int GENERATED_LOG_CHANNELS = 12;

// Writes the log into the temporary folder under a name of its own; its path.
std::string WriteGeneratedLog(const std::string& name, long rows);

}  // namespace bench
