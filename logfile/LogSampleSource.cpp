#include "logfile/LogSampleSource.h"

#include <algorithm>

namespace {

// Rows per bucket of the coarse level: a million rows become some 30,000
// points per channel.
constexpr std::size_t REDUCED_ROWS = 64;
// The coarse level serves once a pixel column spans this many of its
// buckets, so that a bucket across a column's edge hardly matters.
constexpr std::size_t REDUCED_BUCKETS_PER_COLUMN = 4;

}  // namespace

CLogSampleSource::CLogSampleSource(LogData data) : m_data(std::move(data))
{
    m_summaries.reserve(m_data.channels.size());
    m_reduced.reserve(m_data.channels.size());
    for (std::size_t i = 0; i < m_data.channels.size(); ++i)
        SummariseChannel(i);
}

void CLogSampleSource::SummariseChannel(std::size_t channel)
{
    m_summaries.emplace_back(m_data.times, m_data.channels[channel].values);
    m_reduced.emplace_back();
    const std::size_t buckets = m_data.times.size() / REDUCED_ROWS;
    if (buckets > 0)
        DecimateMinMax(m_data.times, m_data.channels[channel].values, m_data.times.front(), m_data.times.back(),
                       static_cast<int>(buckets), m_data.GapSeconds(), m_reduced[channel]);
}

std::optional<ExpressionError> CLogSampleSource::AddComputedChannel(const ComputedChannelDef& def)
{
    // The summaries hold the columns' buffers, which stay where they are
    // when the list of channels grows.
    if (std::optional<ExpressionError> error = ::AddComputedChannel(m_data, def))
        return error;
    SummariseChannel(m_data.channels.size() - 1);
    return std::nullopt;
}

SourceChannel CLogSampleSource::Channel(std::size_t channel) const
{
    const LogChannel& c = m_data.channels[channel];
    return {c.name, c.unit, c.decimals, c.expression};
}

std::optional<std::pair<double, double>> CLogSampleSource::TimeSpan() const
{
    if (m_data.times.empty())
        return std::nullopt;
    return std::make_pair(m_data.times.front(), m_data.times.back());
}

std::optional<std::pair<double, double>> CLogSampleSource::ValueRange(std::size_t channel) const
{
    const auto span = TimeSpan();
    if (!span)
        return std::nullopt;
    const ChannelStatistics all = m_summaries[channel].Between(span->first, span->second);
    if (all.count == 0)
        return std::nullopt;
    return std::make_pair(all.minimum, all.maximum);
}

void CLogSampleSource::Decimate(std::size_t channel, double from, double to, int columns, PlotPoints& out,
                                bool* rawSamples) const
{
    const auto rowAt = [&](double time) {
        return static_cast<std::size_t>(std::lower_bound(m_data.times.begin(), m_data.times.end(), time) -
                                        m_data.times.begin());
    };
    const std::size_t rows = rowAt(std::max(from, to)) - rowAt(std::min(from, to));
    if (!m_reduced[channel].keys.empty() &&
        rows >= static_cast<std::size_t>(std::max(columns, 1)) * REDUCED_ROWS * REDUCED_BUCKETS_PER_COLUMN) {
        if (rawSamples)
            *rawSamples = false;
        DecimateReduced(m_reduced[channel], from, to, columns, out);
        return;
    }
    DecimateMinMax(m_data.times, m_data.channels[channel].values, from, to, columns, m_data.GapSeconds(), out,
                   rawSamples);
}

std::optional<double> CLogSampleSource::ValueAt(std::size_t channel, double time) const
{
    return ::ValueAt(m_data.times, m_data.channels[channel].values, time, m_data.GapSeconds());
}

ChannelStatistics CLogSampleSource::Statistics(std::size_t channel, double from, double to) const
{
    // The values shown at both ends are part of the figures between them.
    return m_summaries[channel].Between(from, to, m_data.GapSeconds());
}

std::vector<double> CLogSampleSource::SegmentBoundaries() const
{
    std::vector<double> boundaries;
    for (std::size_t i = 1; i < m_data.segments.size(); ++i)
        boundaries.push_back(m_data.times[m_data.segments[i].firstRow]);
    return boundaries;
}
