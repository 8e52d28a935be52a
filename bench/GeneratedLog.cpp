/*
 * Writes a synthetic log for the benchmarks: CLogWriter supplies the header block and each row's
 * time, and this code appends the value fields itself. The file name carries the process id, so
 * runs side by side write separate files.
 */
#include "bench/GeneratedLog.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "logfile/LogWriter.h"

namespace bench {

namespace {

// 40 ms between rows gives 25 rows a second.
constexpr int ROW_INTERVAL_MS = 40;

}  // namespace

std::string WriteGeneratedLog(const std::string& name, long rows)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".csv")).string();
    std::vector<LogColumn> columns;
    for (int c = 0; c < GENERATED_LOG_CHANNELS; ++c) {
        const std::string number = std::to_string(c + 1);
        columns.push_back({u"Channel " + std::u16string(number.begin(), number.end()),
                           u"u" + std::u16string(number.begin(), number.end())});
    }
    std::ofstream out(path, std::ios::binary);
    out << CLogWriter::HeaderBlock(columns);
    char line[256];
    // The first row is at 8:00; the modulo by a day's milliseconds wraps the time of day at
    // midnight.
    long ms = 8 * 3600 * 1000L;
    for (long row = 0; row < rows; ++row, ms += ROW_INTERVAL_MS) {
        const long day = ms % 86'400'000L;
        out << CLogWriter::RowStart({static_cast<int>(day / 3'600'000), static_cast<int>(day / 60'000 % 60),
                                     static_cast<int>(day / 1000 % 60), static_cast<int>(day % 1000)});
        int length = 0;
        for (int c = 0; c < GENERATED_LOG_CHANNELS; ++c) {
            // The value is a sine wave scaled by channel number plus jitter of 0 to 96. For
            // example, row 0 of channel 1 gives 1000 × 1 × (1 + sin 0) + 0 = 1000.
            const double v = 1000.0 * (c + 1) * (1.0 + std::sin(row * 0.001 * (c + 1))) + (row * 7919 + c) % 97;
            // snprintf returns the length it wrote, so each field lands after the last. The
            // precision c % 3 gives channels 1, 2 and 3 zero, one and two decimals, and then
            // repeats.
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), ",%.*f", c % 3, v);
        }
        out.write(line, length);
    }
    return path;
}

}  // namespace bench
