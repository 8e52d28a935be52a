/*
 * Keeps, per channel, a count, minimum, maximum and scaled sum for each fixed block of rows, and
 * answers a range by merging those block figures with the rows of the partial blocks at either
 * end. Include is the one merge step, for a single row or a whole block. The start of a range is
 * moved back by FirstRowShownFrom to the row a view shows there, which RowShownAt finds by walking
 * back over NaN rows until a pause. Every later call reads the spans given to the constructor.
 */
#include "logfile/LogStatistics.h"

#include <algorithm>
#include <cmath>

namespace {

// Sums are kept scaled down by a power of two (exact for all but the tiniest
// values), so that a sum of values near the largest double does not overflow
// and their mean stays a number.
constexpr double SUM_SCALE = 0x1p-32;

void Include(ChannelStatistics& stats, double& sum, std::size_t count, double minimum, double maximum, double add)
{
    // A block with no values is skipped, so its default 0.0 extremes never enter the figures.
    if (count == 0)
        return;
    // The first contribution sets the extremes outright instead of comparing them with the default
    // zeros.
    if (stats.count == 0) {
        stats.minimum = minimum;
        stats.maximum = maximum;
    } else {
        stats.minimum = std::min(stats.minimum, minimum);
        stats.maximum = std::max(stats.maximum, maximum);
    }
    stats.count += count;
    sum += add;
}

}  // namespace

CChannelSummary::CChannelSummary(std::span<const double> times, std::span<const double> values)
    : m_times(times), m_values(values.first(std::min(times.size(), values.size())))
{
    // Blocks cover m_values rounded up: 1000 rows make 4 blocks, the last holding rows 768 to 999.
    m_blocks.resize((m_values.size() + BLOCK_ROWS - 1) / BLOCK_ROWS);
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        ChannelStatistics stats;
        double sum = 0.0;
        AddRows(b * BLOCK_ROWS, std::min(m_values.size(), (b + 1) * BLOCK_ROWS), stats, sum);
        // Each block stores its sum already scaled, so Between adds it as it is.
        m_blocks[b] = {stats.count, stats.minimum, stats.maximum, sum};
    }
}

void CChannelSummary::AddRows(std::size_t first, std::size_t last, ChannelStatistics& stats, double& sum) const
{
    for (std::size_t i = first; i < last; ++i) {
        const double v = m_values[i];
        if (!std::isnan(v))
            Include(stats, sum, 1, v, v, v * SUM_SCALE);
    }
}

ChannelStatistics CChannelSummary::Between(double from, double to, double holdSeconds) const
{
    if (to < from)
        std::swap(from, to);
    const auto begin = m_times.begin();
    const auto end = m_times.begin() + static_cast<std::ptrdiff_t>(m_values.size());
    const std::size_t first = FirstRowShownFrom(m_times, m_values, from, holdSeconds);
    // last is one past the final row at or before to, so rows exactly at to count.
    const auto last = static_cast<std::size_t>(std::upper_bound(begin, end, to) - begin);
    ChannelStatistics stats;
    double sum = 0.0;
    if (first >= last)
        return stats;
    // With first 100 and last 1000, firstWhole is 1 and lastWhole 3: rows 100–255 and 768–999 are
    // added one by one, blocks 1 and 2 from their summaries. With first 300 and last 500 they are
    // 2 and 1, so every row is added singly.
    const std::size_t firstWhole = (first + BLOCK_ROWS - 1) / BLOCK_ROWS;
    const std::size_t lastWhole = last / BLOCK_ROWS;  // one past the last whole block
    if (firstWhole >= lastWhole) {
        AddRows(first, last, stats, sum);
    } else {
        AddRows(first, firstWhole * BLOCK_ROWS, stats, sum);
        for (std::size_t b = firstWhole; b < lastWhole; ++b)
            Include(stats, sum, m_blocks[b].count, m_blocks[b].minimum, m_blocks[b].maximum, m_blocks[b].sum);
        AddRows(lastWhole * BLOCK_ROWS, last, stats, sum);
    }
    if (stats.count > 0)
        stats.mean = sum / static_cast<double>(stats.count) / SUM_SCALE;
    return stats;
}

std::optional<std::size_t> RowShownAt(std::span<const double> times, std::span<const double> values, double time,
                                      double gapSeconds)
{
    const std::size_t size = std::min(times.size(), values.size());
    const auto end = times.begin() + static_cast<std::ptrdiff_t>(size);
    const auto after = std::upper_bound(times.begin(), end, time);
    // Back over rows without a value (a sparse column), but not across a
    // pause: that bounds the walk.
    for (auto row = static_cast<std::size_t>(after - times.begin()); row-- > 0;) {
        if (time - times[row] > gapSeconds)
            return std::nullopt;
        if (!std::isnan(values[row]))
            return row;
    }
    return std::nullopt;
}

std::optional<double> ValueAt(std::span<const double> times, std::span<const double> values, double time,
                              double gapSeconds)
{
    const auto row = RowShownAt(times, values, time, gapSeconds);
    return row ? std::optional<double>(values[*row]) : std::nullopt;
}

std::size_t FirstRowShownFrom(std::span<const double> times, std::span<const double> values, double from,
                              double gapSeconds)
{
    const std::size_t size = std::min(times.size(), values.size());
    const auto end = times.begin() + static_cast<std::ptrdiff_t>(size);
    // Rows at the very time of from all count, not only the last of them.
    const auto atOrAfter = static_cast<std::size_t>(std::lower_bound(times.begin(), end, from) - times.begin());
    const auto shown = RowShownAt(times, values, from, gapSeconds);
    // With rows at 5, 5, 5 and from 5, RowShownAt gives row 2 and lower_bound row 0, so the
    // minimum, 0, keeps all three.
    return shown ? std::min(*shown, atOrAfter) : atOrAfter;
}
