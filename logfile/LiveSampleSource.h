// Samples that arrive live, one bounded ring per channel, as a chart's sample
// source. The channels are the ones the user ticked; a channel that stays
// ticked keeps its samples when others come and go. Times are seconds of the
// local day. A NaN value marks a time at which the channel had no value (it
// was stale, or its sensor gave a state word): the line breaks there.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "logfile/SampleRing.h"
#include "logfile/SampleSource.h"

// A channel as the owner names it: key tells channels apart across changes
// of the list (the owner's own identity of the value, never dereferenced).
struct LiveChannel {
    std::uintptr_t key = 0;
    SourceChannel info;
};

class CLiveSampleSource : public ISampleSource {
public:
    // The longest time window a live chart offers.
    static constexpr double MAX_WINDOW_SECONDS = 300.0;
    // The vehicle line answers one 3-byte frame at a time, 16.9 ms at 1953
    // baud (11 bits a byte), so it gives under 60 values a second in all;
    // the auxiliary channels are read once per polling cycle, no faster.
    static constexpr double MAX_SAMPLES_PER_SECOND = 60.0;
    static constexpr std::size_t RING_SAMPLES =
        static_cast<std::size_t>(MAX_WINDOW_SECONDS * MAX_SAMPLES_PER_SECOND);
    // Samples older than this behind their channel's newest are dropped, so
    // that memory stops growing once that span has passed whatever the
    // channel's rate. Twice the longest window, so that a paused chart of a
    // slower channel can be looked at for as long again before what it shows
    // goes; at the fastest rate the ring's bound comes first, and what is
    // kept is the longest window.
    static constexpr double KEEP_SECONDS = 2 * MAX_WINDOW_SECONDS;

    // The new channel list, in the order to show; channels whose key and
    // unit are unchanged keep their samples, the others start empty.
    void SetChannels(const std::vector<LiveChannel>& channels);
    std::optional<std::size_t> Find(std::uintptr_t key) const;
    void Append(std::size_t channel, double time, double value);
    const CSampleRing& Ring(std::size_t channel) const { return m_channels[channel].ring; }

    // Value ranges cover the last `seconds` before each channel's newest
    // sample, so a strip scales to what its window shows.
    void SetRangeWindow(double seconds) { m_rangeSeconds = seconds; }

    std::size_t ChannelCount() const override { return m_channels.size(); }
    SourceChannel Channel(std::size_t channel) const override { return m_channels[channel].info; }
    bool TimeOfDay() const override { return true; }
    std::optional<std::pair<double, double>> TimeSpan() const override;
    std::optional<std::pair<double, double>> ValueRange(std::size_t channel) const override;
    void Decimate(std::size_t channel, double from, double to, int columns, PlotPoints& out,
                  bool* rawSamples) const override;
    std::optional<double> ValueAt(std::size_t channel, double time) const override;
    ChannelStatistics Statistics(std::size_t channel, double from, double to) const override;
    std::vector<double> SegmentBoundaries() const override { return {}; }

private:
    struct RingChannel {
        std::uintptr_t key = 0;
        SourceChannel info;
        CSampleRing ring{RING_SAMPLES};
        double typicalStepSeconds = 0.0;  // smoothed time between samples
    };
    double GapSeconds(const RingChannel& channel) const;

    std::vector<RingChannel> m_channels;
    double m_rangeSeconds = MAX_WINDOW_SECONDS;
};
