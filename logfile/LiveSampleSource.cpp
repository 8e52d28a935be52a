#include "logfile/LiveSampleSource.h"

#include <algorithm>
#include <cmath>

namespace {

// A pause longer than this many steps of a channel (the link was lost, the
// polling stopped) is drawn as a gap, never bridged by a line.
constexpr double GAP_STEPS = 5.0;
// Steps vary with the number of ticked rows; a shorter pause is no gap.
constexpr double MIN_GAP_SECONDS = 1.0;
// Weight of the newest step in the smoothed step.
constexpr double STEP_SMOOTHING = 0.1;

// Index range [first, last) of the samples with times in [from, to].
std::pair<std::size_t, std::size_t> Between(std::span<const double> times, double from, double to)
{
    if (to < from)
        std::swap(from, to);
    const auto first = std::lower_bound(times.begin(), times.end(), from);
    const auto last = std::upper_bound(first, times.end(), to);
    return {static_cast<std::size_t>(first - times.begin()), static_cast<std::size_t>(last - times.begin())};
}

}  // namespace

void CLiveSampleSource::SetChannels(const std::vector<LiveChannel>& channels)
{
    std::vector<RingChannel> next(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const LiveChannel& wanted = channels[i];
        const auto kept = std::find_if(m_channels.begin(), m_channels.end(), [&](const RingChannel& c) {
            return c.key == wanted.key && c.info.unit == wanted.info.unit;
        });
        if (kept != m_channels.end())
            next[i] = std::move(*kept);
        next[i].key = wanted.key;
        next[i].info = wanted.info;
    }
    m_channels = std::move(next);
}

std::optional<std::size_t> CLiveSampleSource::Find(std::uintptr_t key) const
{
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i].key == key)
            return i;
    return std::nullopt;
}

void CLiveSampleSource::Append(std::size_t channel, double time, double value)
{
    RingChannel& c = m_channels[channel];
    const auto times = c.ring.Times();
    if (!times.empty()) {
        // Times only grow: a clock set back does not reorder the ring.
        time = std::max(time, times.back());
        const double step = time - times.back();
        c.typicalStepSeconds = c.typicalStepSeconds == 0.0
                                   ? step
                                   : c.typicalStepSeconds + STEP_SMOOTHING * (step - c.typicalStepSeconds);
    }
    c.ring.Push(time, value);
    c.ring.DropBefore(time - KEEP_SECONDS);
}

double CLiveSampleSource::GapSeconds(const RingChannel& channel) const
{
    return std::max(MIN_GAP_SECONDS, GAP_STEPS * channel.typicalStepSeconds);
}

std::optional<std::pair<double, double>> CLiveSampleSource::TimeSpan() const
{
    std::optional<std::pair<double, double>> span;
    for (const RingChannel& c : m_channels) {
        const auto times = c.ring.Times();
        if (times.empty())
            continue;
        span = span ? std::make_pair(std::min(span->first, times.front()), std::max(span->second, times.back()))
                    : std::make_pair(times.front(), times.back());
    }
    return span;
}

std::optional<std::pair<double, double>> CLiveSampleSource::ValueRange(std::size_t channel) const
{
    const auto times = m_channels[channel].ring.Times();
    if (times.empty())
        return std::nullopt;
    const ChannelStatistics stats = Statistics(channel, times.back() - m_rangeSeconds, times.back());
    if (stats.count == 0)
        return std::nullopt;
    return std::make_pair(stats.minimum, stats.maximum);
}

void CLiveSampleSource::Decimate(std::size_t channel, double from, double to, int columns, PlotPoints& out,
                                 bool* rawSamples) const
{
    const RingChannel& c = m_channels[channel];
    DecimateWithBreaks(c.ring.Times(), c.ring.Values(), from, to, columns, GapSeconds(c), out, rawSamples);
}

std::optional<double> CLiveSampleSource::ValueAt(std::size_t channel, double time) const
{
    const RingChannel& c = m_channels[channel];
    // A time without a value has none, rather than the one before it.
    const auto times = c.ring.Times();
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    if (after != times.begin() && std::isnan(c.ring.Values()[static_cast<std::size_t>(after - times.begin()) - 1]))
        return std::nullopt;
    return ::ValueAt(times, c.ring.Values(), time, GapSeconds(c));
}

ChannelStatistics CLiveSampleSource::Statistics(std::size_t channel, double from, double to) const
{
    const CSampleRing& ring = m_channels[channel].ring;
    const auto values = ring.Values();
    auto [first, last] = Between(ring.Times(), from, to);
    // The value shown at the earlier end is part of the figures too.
    first = FirstRowShownFrom(ring.Times(), values, std::min(from, to), GapSeconds(m_channels[channel]));
    ChannelStatistics stats;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const double value = values[i];
        if (std::isnan(value))
            continue;
        stats.minimum = stats.count == 0 ? value : std::min(stats.minimum, value);
        stats.maximum = stats.count == 0 ? value : std::max(stats.maximum, value);
        sum += value;
        ++stats.count;
    }
    if (stats.count > 0)
        stats.mean = sum / static_cast<double>(stats.count);
    return stats;
}
