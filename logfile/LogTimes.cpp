/*
 * Makes the times of a parsed log run forward and puts groups of columns with their own times onto
 * a single time axis. ContinueTimes uses CTimeOfDayUnwrapper for times without a date and a
 * running maximum for dated times; either way NaN entries are skipped. MergeGroupTimes sorts every
 * group's timed samples together and rebuilds the log's rows, its channel values and its segment
 * ranges from them.
 */
#include "logfile/LogTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A step back of more than this is the next day; less is a clock correction.
constexpr double MIDNIGHT_WRAP_MIN_STEP_BACK_SECONDS = 60.0;

// Marks a merged row in which a column has no value.
constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Last 86390 (23:59:50), next reading 5: the step back of 86385 exceeds 60, so the offset becomes
// 86400 and the time 86405. A step back of 30 seconds returns the last time instead.
double CTimeOfDayUnwrapper::Unwrap(double secondsOfDay, bool first)
{
    double time = secondsOfDay + m_dayOffset;
    // The first time is taken as it is, whatever m_last holds.
    if (!first && time < m_last) {
        if (m_last - time > MIDNIGHT_WRAP_MIN_STEP_BACK_SECONDS) {
            // One or more midnights passed; times of day tell no more.
            m_dayOffset += SECONDS_PER_DAY;
            time += SECONDS_PER_DAY;
        } else {
            time = m_last;
        }
    }
    m_last = time;
    return time;
}

void ContinueTimes(std::vector<double>& times, const TimeFormat& format)
{
    if (format.form != LogTimeForm::TimeOfDay)
        return;
    if (format.dateOrder == DateOrder::None) {
        CTimeOfDayUnwrapper clock;
        // NaN entries are skipped and do not reset first, so the first real time starts the clock.
        bool first = true;
        for (double& time : times) {
            if (std::isnan(time))
                continue;
            time = clock.Unwrap(time, first);
            first = false;
        }
        return;
    }
    // Starts at minus infinity so the first real time is always kept.
    double last = -std::numeric_limits<double>::infinity();
    for (double& time : times) {
        if (std::isnan(time))
            continue;
        time = std::max(time, last);
        last = time;
    }
}

void MergeGroupTimes(LogData& log, const std::vector<std::vector<double>>& groupTimes, const RowSchema& schema)
{
    // Group 0 reads log.times, and groups 1 on read groupTimes.
    const std::size_t groups = groupTimes.size() + 1;
    // The group of each value column: that of the time field before it
    // (group 0 for the columns before the first time).
    std::vector<std::vector<std::size_t>> channelsOfGroup(groups);
    std::size_t group = 0;
    for (const FieldRole& role : schema.fields) {
        if (role.kind == FieldRole::Time)
            group = role.index;
        else if ((role.kind == FieldRole::Value || role.kind == FieldRole::ClockValue) && role.index < log.channels.size())
            channelsOfGroup[group].push_back(role.index);
    }
    struct Sample {
        double time;
        std::uint32_t row;
        std::uint32_t group;
    };
    std::vector<Sample> samples;
    const std::size_t rows = log.times.size();
    samples.reserve(rows * groups);
    for (std::size_t g = 0; g < groups; ++g)
        for (std::size_t r = 0; r < rows; ++r) {
            // Each groupTimes entry is indexed by row, so it needs at least as many entries as
            // log.times.
            const double time = g == 0 ? log.times[r] : groupTimes[g - 1][r];
            if (!std::isnan(time))
                samples.push_back({time, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g)});
        }
    // Sorted by time, then by file row, then by group, so samples with equal times keep file
    // order.
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return a.time != b.time ? a.time < b.time : a.row != b.row ? a.row < b.row : a.group < b.group;
    });
    std::vector<double> times;
    std::vector<std::vector<double>> values(log.channels.size());
    std::vector<bool> present(groups, false);
    for (const Sample& s : samples) {
        // A new row starts when the time changes or this group already filled the current row:
        // groups 0 and 1 both at t = 10 share a row, but two group-0 rows at t = 10 become two
        // rows.
        if (times.empty() || s.time != times.back() || present[s.group]) {
            times.push_back(s.time);
            for (auto& column : values)
                column.push_back(NO_VALUE);
            std::fill(present.begin(), present.end(), false);
        }
        present[s.group] = true;
        // Only this group's columns are filled; the others stay NaN.
        for (std::size_t c : channelsOfGroup[s.group])
            values[c].back() = log.channels[c].values[s.row];
    }
    log.times = std::move(times);
    for (std::size_t c = 0; c < log.channels.size(); ++c)
        log.channels[c].values = std::move(values[c]);
    // Merging discards the old row ranges, so every segment now spans all rows.
    for (LogSegment& segment : log.segments) {
        segment.firstRow = 0;
        segment.rowCount = log.times.size();
    }
}
