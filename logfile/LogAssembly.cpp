#include "logfile/LogAssembly.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The median of the steps between rows, from at most this many steps: enough
// for a steady figure, cheap on a million rows.
constexpr std::size_t INTERVAL_SAMPLE_STEPS = 10'000;

// Appends a run's column to a log column, taking the run's storage over
// when the log column is still empty (no copy for a log of one run).
void Append(std::vector<double>& to, std::vector<double>& from)
{
    if (to.empty()) {
        to = std::move(from);
    } else {
        to.insert(to.end(), from.begin(), from.end());
        std::vector<double>().swap(from);
    }
}

// The channel of each value column of a header: a name twice in one header
// gives two channels, the second "MAP 2".
std::vector<std::size_t> ChannelsOf(const std::vector<LogColumnHeader>& columns, LogData& log,
                                    std::map<std::pair<std::string, std::string>, std::size_t>& channelOfKey)
{
    std::vector<std::size_t> channels;
    for (const LogColumnHeader& column : columns) {
        auto key = std::make_pair(column.name, column.unit);
        for (int copy = 2; std::any_of(channels.begin(), channels.end(), [&](std::size_t c) {
                 return log.channels[c].name == key.first && log.channels[c].unit == key.second;
             });
             ++copy)
            key.first = column.name + " " + std::to_string(copy);
        auto [it, added] = channelOfKey.emplace(key, log.channels.size());
        if (added) {
            LogChannel channel;
            channel.name = key.first;
            channel.unit = key.second;
            log.channels.push_back(std::move(channel));
        }
        channels.push_back(it->second);
    }
    return channels;
}

}  // namespace

double MedianInterval(const std::vector<double>& times)
{
    if (times.size() < 2)
        return 0.0;
    const std::size_t steps = times.size() - 1;
    const std::size_t stride = std::max<std::size_t>(1, steps / INTERVAL_SAMPLE_STEPS);
    std::vector<double> sample;
    sample.reserve(steps / stride + 1);
    for (std::size_t i = 1; i < times.size(); i += stride)
        if (times[i] > times[i - 1])
            sample.push_back(times[i] - times[i - 1]);
    if (sample.empty())
        return 0.0;
    auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

void AssembleRuns(std::vector<AssemblyRun>& runs, LogData& log, std::vector<std::vector<double>>& groupTimes)
{
    std::map<std::pair<std::string, std::string>, std::size_t> channelOfKey;
    // Per run with rows: its first row and the channel of each value column.
    struct Placed {
        LogRun* pRun;
        std::size_t firstRow;
        std::vector<std::size_t> channels;
    };
    std::vector<Placed> placed;
    std::size_t rows = 0;
    std::size_t lastHeaderId = static_cast<std::size_t>(-1);
    for (AssemblyRun& run : runs) {
        if (run.pRun->RowCount() == 0)
            continue;
        std::vector<std::size_t> channels = ChannelsOf(*run.pColumns, log, channelOfKey);
        if (run.headerId != lastHeaderId || log.segments.empty()) {
            LogSegment segment;
            segment.headerLine = run.headerLine;
            segment.timeWentBackLine = run.timeWentBackLine;
            segment.firstRow = rows;
            segment.channels = channels;
            log.segments.push_back(std::move(segment));
            lastHeaderId = run.headerId;
        }
        log.segments.back().rowCount += run.pRun->RowCount();
        placed.push_back({run.pRun, rows, std::move(channels)});
        rows += run.pRun->RowCount();
    }
    // Each channel's column, run by run; NaN over the runs without it.
    for (std::size_t c = 0; c < log.channels.size(); ++c) {
        LogChannel& channel = log.channels[c];
        for (Placed& p : placed) {
            const auto at = std::find(p.channels.begin(), p.channels.end(), c);
            const std::size_t column = static_cast<std::size_t>(at - p.channels.begin());
            if (at == p.channels.end() || column >= p.pRun->values.size()) {
                channel.values.resize(p.firstRow + p.pRun->RowCount(), NO_VALUE);
                continue;
            }
            channel.values.resize(p.firstRow, NO_VALUE);
            Append(channel.values, p.pRun->values[column]);
            channel.decimals = std::max(channel.decimals, p.pRun->decimals[column]);
        }
        channel.values.resize(rows, NO_VALUE);
    }
    for (Placed& p : placed) {
        Append(log.times, p.pRun->times);
        groupTimes.resize(std::max(groupTimes.size(), p.pRun->groupTimes.size()));
        for (std::size_t g = 0; g < p.pRun->groupTimes.size(); ++g)
            Append(groupTimes[g], p.pRun->groupTimes[g]);
    }
}
