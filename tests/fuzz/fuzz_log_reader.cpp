// The log reader on arbitrary bytes: it returns a log or an error, and a log
// it returns holds together (every channel as long as the time column, times
// never decreasing, segments covering the rows in order).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "logfile/Decimation.h"
#include "logfile/LogReader.h"
#include "logfile/LogStatistics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LogReadResult result = ParseLog(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto* pLog = std::get_if<LogData>(&result);
    if (!pLog)
        return 0;
    const LogData& log = *pLog;
    if (log.times.empty())
        std::abort();
    for (std::size_t i = 1; i < log.times.size(); ++i)
        if (!(log.times[i] >= log.times[i - 1]))
            std::abort();
    std::size_t nextRow = 0;
    for (const LogSegment& segment : log.segments) {
        if (segment.firstRow != nextRow || segment.rowCount == 0)
            std::abort();
        nextRow += segment.rowCount;
        for (std::size_t channel : segment.channels)
            if (channel >= log.channels.size())
                std::abort();
    }
    if (nextRow != log.times.size())
        std::abort();
    PlotPoints points;
    for (const LogChannel& channel : log.channels) {
        if (channel.values.size() != log.times.size())
            std::abort();
        DecimateMinMax(log.times, channel.values, log.times.front(), log.times.back(), 7, log.GapSeconds(), points);
        CChannelSummary(log.times, channel.values).Between(log.times.front(), log.times.back());
    }
    return 0;
}
