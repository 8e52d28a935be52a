#include "logfile/LogSampleSource.h"

CLogSampleSource::CLogSampleSource(LogData data) : m_data(std::move(data))
{
    m_summaries.reserve(m_data.channels.size());
    for (const LogChannel& channel : m_data.channels)
        m_summaries.emplace_back(m_data.times, channel.values);
}

SourceChannel CLogSampleSource::Channel(std::size_t channel) const
{
    const LogChannel& c = m_data.channels[channel];
    return {c.name, c.unit, c.decimals};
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
    DecimateMinMax(m_data.times, m_data.channels[channel].values, from, to, columns, m_data.GapSeconds(), out,
                   rawSamples);
}

std::optional<double> CLogSampleSource::ValueAt(std::size_t channel, double time) const
{
    return ::ValueAt(m_data.times, m_data.channels[channel].values, time, m_data.GapSeconds());
}

ChannelStatistics CLogSampleSource::Statistics(std::size_t channel, double from, double to) const
{
    return m_summaries[channel].Between(from, to);
}

std::vector<double> CLogSampleSource::SegmentBoundaries() const
{
    std::vector<double> boundaries;
    for (std::size_t i = 1; i < m_data.segments.size(); ++i)
        boundaries.push_back(m_data.times[m_data.segments[i].firstRow]);
    return boundaries;
}
