// The log reader on arbitrary bytes: it returns a log or an error, and a log
// it returns holds together (every channel as long as the time column, times
// never decreasing, segments covering the rows in order). The first byte
// picks a start that steers the input into one of the families of logs the
// reader knows (own format, preamble, units row, semicolons with a decimal
// comma, tabs, dated times, groups with their own time), so that the fuzzer
// explores their rows rather than the search for a header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "logfile/Decimation.h"
#include "logfile/LogDescription.h"
#include "logfile/LogReader.h"
#include "logfile/LogStatistics.h"

namespace {

const char* const STARTS[] = {
    "",
    "\r\n\r\nTime,\"A\",\"B\"\r\nhh:mm:ss.sss,\"V\",\"\xB0" "C\"\r\n",
    "Logfile created by a logger\r\n# comment\r\nDate: 2024-05-01\r\n\r\nTime (sec),AFR,RPM\r\n",
    "Time,AFR,RPM\n(sec),(AFR),(RPM)\n",
    "LogID;Zeit (s);Lambda;Status\n",
    "Time_ms\tRPM\tMAP\n",
    "\xEF\xBB\xBF\"Timestamp\",\"MAP\",\"MAP\",\n",
    "Date Time,Speed\n",
    ",Group 1,,,Group 2,,\n,,RPM,\xB0" "C,,g/s,%\nMarker,STAMP,Speed,Temp,STAMP,Air,Throttle\n",
};

void CheckLog(const LogData& log)
{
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
    DescribeLog(log);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes;
    if (size > 0) {
        bytes = STARTS[data[0] % (sizeof STARTS / sizeof STARTS[0])];
        bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    const LogReadResult result = ParseLog(bytes);
    if (const auto* pLog = std::get_if<LogData>(&result))
        CheckLog(*pLog);
    return 0;
}
