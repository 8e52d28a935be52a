// What a chart asks of its data, whatever holds it: a log read from a file,
// or samples that arrive live and are kept in a bounded ring per channel.
// Times are seconds; every call returns at once (no waiting on a device).
// Called on the thread that owns the chart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logfile/Decimation.h"
#include "logfile/LogStatistics.h"

struct SourceChannel {
    std::string name;
    std::string unit;
    int decimals = 0;
    std::string expression;  // computed from other channels by it; empty when recorded
};

class ISampleSource {
public:
    virtual ~ISampleSource() = default;

    virtual std::size_t ChannelCount() const = 0;
    virtual SourceChannel Channel(std::size_t channel) const = 0;
    // Times are seconds since a midnight, shown as times of day.
    virtual bool TimeOfDay() const = 0;
    // The first and last time of any sample; none while there are none.
    virtual std::optional<std::pair<double, double>> TimeSpan() const = 0;
    // Smallest and largest value of a channel over all its samples.
    virtual std::optional<std::pair<double, double>> ValueRange(std::size_t channel) const = 0;
    // Points to draw for [from, to] on `columns` pixel columns.
    virtual void Decimate(std::size_t channel, double from, double to, int columns, PlotPoints& out,
                          bool* rawSamples) const = 0;
    virtual std::optional<double> ValueAt(std::size_t channel, double time) const = 0;
    // Figures over [from, to] (either order), the values that ValueAt shows
    // at both ends included.
    virtual ChannelStatistics Statistics(std::size_t channel, double from, double to) const = 0;
    // Times where a new segment (a new set of columns) begins, the first
    // segment excluded.
    virtual std::vector<double> SegmentBoundaries() const = 0;
};
