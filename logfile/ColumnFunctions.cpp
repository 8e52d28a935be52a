#include "logfile/ColumnFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// Calls visit(first, end) for every segment's rows; a log without segments
// (built in memory) is one.
template <typename Visit>
void ForEachSegment(const LogData& log, std::size_t rows, Visit visit)
{
    if (log.segments.empty()) {
        visit(std::size_t{0}, rows);
        return;
    }
    for (const LogSegment& segment : log.segments)
        visit(segment.firstRow, std::min(rows, segment.firstRow + segment.rowCount));
}

}  // namespace

std::vector<double> PreviousSamples(const LogData& log, const std::vector<double>& values)
{
    std::vector<double> out(values.size(), NO_VALUE);
    ForEachSegment(log, values.size(), [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first + 1; i < end; ++i)
            out[i] = values[i - 1];
    });
    return out;
}

std::vector<double> RatePerSecond(const LogData& log, const std::vector<double>& values)
{
    std::vector<double> out(values.size(), NO_VALUE);
    ForEachSegment(log, values.size(), [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first + 1; i < end; ++i) {
            const double seconds = log.times[i] - log.times[i - 1];
            // Two rows at one time have no rate; NaN neighbours give NaN.
            if (seconds > 0.0)
                out[i] = (values[i] - values[i - 1]) / seconds;
        }
    });
    return out;
}

std::vector<double> CentredMean(const LogData& log, const std::vector<double>& values, std::size_t samples)
{
    std::vector<double> out(values.size(), NO_VALUE);
    const std::size_t before = samples / 2;
    const std::size_t after = samples == 0 ? 0 : (samples - 1) / 2;
    // Running sums over each run of rows with values: a window's sum is the
    // difference of two, so a million rows cost the same for any window.
    std::vector<double> sums;
    ForEachSegment(log, values.size(), [&](std::size_t first, std::size_t end) {
        std::size_t runStart = first;
        while (runStart < end) {
            while (runStart < end && std::isnan(values[runStart]))
                ++runStart;
            std::size_t runEnd = runStart;
            while (runEnd < end && !std::isnan(values[runEnd]))
                ++runEnd;
            sums.assign(1, 0.0);
            for (std::size_t i = runStart; i < runEnd; ++i)
                sums.push_back(sums.back() + values[i]);
            for (std::size_t i = runStart; i < runEnd; ++i) {
                const std::size_t from = i - std::min(before, i - runStart);
                const std::size_t to = std::min(runEnd, i + after + 1);
                out[i] = (sums[to - runStart] - sums[from - runStart]) / static_cast<double>(to - from);
            }
            runStart = runEnd;
        }
    });
    return out;
}
