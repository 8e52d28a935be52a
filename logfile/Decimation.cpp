/*
 * Reduces a time-sorted channel to the points a plot of some pixel width needs. A binary search
 * picks the samples in range plus one neighbour on each side. Each sample is then either written
 * as it is, or added to a CColumnBucket that keeps the extremes of its pixel column. The bucket
 * writes straight into the caller's PlotPoints, and its Break appends a NaN point that plots draw
 * as a gap. The three entry points differ only in whether a NaN value breaks the line and in the
 * gap length.
 */
#include "logfile/Decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double BREAK = std::numeric_limits<double>::quiet_NaN();

// Collects the samples of one pixel column and writes its extremes.
class CColumnBucket {
public:
    // Holds a reference, so out must outlive the bucket.
    explicit CColumnBucket(PlotPoints& out) : m_out(out) {}

    void Add(double key, double value)
    {
        // The strict comparisons keep the earliest sample among equal extremes.
        if (m_count == 0 || value < m_minValue)
            m_minKey = key, m_minValue = value;
        if (m_count == 0 || value > m_maxValue)
            m_maxKey = key, m_maxValue = value;
        ++m_count;
    }

    void Flush()
    {
        if (m_count == 0)
            return;
        // The extremes go out in time order, so the line passes through them as they occurred.
        const bool minFirst = m_minKey <= m_maxKey;
        Emit(minFirst ? m_minKey : m_maxKey, minFirst ? m_minValue : m_maxValue);
        // A flat column, such as three samples all at 2.0, gives a single point.
        if (m_count > 1 && (m_minKey != m_maxKey || m_minValue != m_maxValue))
            Emit(minFirst ? m_maxKey : m_minKey, minFirst ? m_maxValue : m_minValue);
        m_count = 0;
    }

    void Break()
    {
        // Flushing first keeps the column's extremes before the NaN. No NaN follows another NaN or
        // starts the output, so repeated breaks collapse into one.
        Flush();
        if (!m_out.values.empty() && !std::isnan(m_out.values.back()))
            Emit(m_out.keys.back(), BREAK);
    }

    void Emit(double key, double value)
    {
        m_out.keys.push_back(key);
        m_out.values.push_back(value);
    }

private:
    PlotPoints& m_out;
    std::size_t m_count = 0;
    double m_minKey = 0.0, m_minValue = 0.0, m_maxKey = 0.0, m_maxValue = 0.0;
};

}  // namespace

namespace {

void Decimate(std::span<const double> times, std::span<const double> values, double from, double to, int columns,
              double gapSeconds, bool nanIsBreak, PlotPoints& out, bool* rawSamples)
{
    out.Clear();
    if (to < from)
        std::swap(from, to);
    // Mismatched span lengths never read past the shorter one.
    const std::size_t size = std::min(times.size(), values.size());
    const auto begin = times.begin();
    const auto end = times.begin() + static_cast<std::ptrdiff_t>(size);
    // times must be ascending. For times 0..4 with from 1.5 and to 2.5, the range 2..3 widens to
    // samples 1..3.
    std::size_t first = static_cast<std::size_t>(std::lower_bound(begin, end, from) - begin);
    std::size_t last = static_cast<std::size_t>(std::upper_bound(begin, end, to) - begin);
    // One sample beyond each edge carries the line to the border.
    if (first > 0)
        --first;
    if (last < size)
        ++last;
    // This is only reached when there are no samples, since widening always grows a nonempty set.
    if (first >= last)
        return;
    columns = std::max(columns, 1);
    // At two samples a column or fewer, drawing them all costs no more than min/max pairs. With
    // 100 columns, 180 samples are drawn raw and 250 are not.
    const bool raw = last - first <= 2 * static_cast<std::size_t>(columns);
    if (rawSamples)
        *rawSamples = raw;
    out.keys.reserve(raw ? last - first : 4 * static_cast<std::size_t>(columns));
    out.values.reserve(out.keys.capacity());

    const double span = to - from;
    // With a zero span, every sample falls into column 0.
    const double columnsPerSecond = span > 0 ? columns / span : 0.0;
    CColumnBucket bucket(out);
    long long currentColumn = std::numeric_limits<long long>::min();
    // t minus NaN is NaN, so the first sample never counts as a gap.
    double previousTime = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = first; i < last; ++i) {
        const double t = times[i];
        const double v = values[i];
        // A missing value is skipped: sparse columns still draw as lines.
        // What breaks a line is a long step between two real samples.
        if (std::isnan(v)) {
            // A skipped NaN leaves previousTime alone, so the next gap is measured from the last
            // real sample.
            if (nanIsBreak)
                bucket.Break();
            continue;
        }
        if (t - previousTime > gapSeconds)
            bucket.Break();
        previousTime = t;
        if (raw) {
            bucket.Emit(t, v);
            continue;
        }
        // The samples outside the range get columns of their own, so the
        // edge columns keep their own extremes.
        const long long column = static_cast<long long>(std::floor((t - from) * columnsPerSecond));
        if (column != currentColumn) {
            bucket.Flush();
            currentColumn = column;
        }
        bucket.Add(t, v);
    }
    bucket.Flush();
    // A trailing break carries nothing.
    while (!out.values.empty() && std::isnan(out.values.back()))
        out.keys.pop_back(), out.values.pop_back();
}

}  // namespace

// Here NaN values are skipped without a break, so only long steps split the line.
void DecimateMinMax(std::span<const double> times, std::span<const double> values, double from, double to,
                    int columns, double gapSeconds, PlotPoints& out, bool* rawSamples)
{
    Decimate(times, values, from, to, columns, gapSeconds, false, out, rawSamples);
}

double MedianStepSeconds(const PlotPoints& points)
{
    std::vector<double> steps;
    steps.reserve(points.Size());
    for (std::size_t i = 1; i < points.Size(); ++i)
        if (!std::isnan(points.values[i]) && !std::isnan(points.values[i - 1]))
            steps.push_back(points.keys[i] - points.keys[i - 1]);
    if (steps.empty())
        return 0.0;
    // For an even count this takes the upper middle. Steps 1, 1, 1, 60 give 1, so one pause does
    // not move the result.
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

void DecimateWithBreaks(std::span<const double> times, std::span<const double> values, double from, double to,
                        int columns, double gapSeconds, PlotPoints& out, bool* rawSamples)
{
    Decimate(times, values, from, to, columns, gapSeconds, true, out, rawSamples);
}

void DecimateReduced(const PlotPoints& reduced, double from, double to, int columns, PlotPoints& out)
{
    // The infinite gap means only NaN points break the line, and whether the points are raw is not
    // reported.
    Decimate(reduced.keys, reduced.values, from, to, columns, std::numeric_limits<double>::infinity(), true, out,
             nullptr);
}
