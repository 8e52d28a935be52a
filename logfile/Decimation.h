// Reduces a channel to what a plot of a given width can show: where a pixel
// column holds more than two samples, only its minimum and maximum (in the
// order they occur) are kept, so every peak stays visible and a million rows
// draw as a few thousand points. Pauses in recording become NaN breaks,
// which plots draw as gaps.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

struct PlotPoints {
    std::vector<double> keys;    // times
    std::vector<double> values;  // NaN: a break in the line

    void Clear()
    {
        keys.clear();
        values.clear();
    }
    std::size_t Size() const { return keys.size(); }
};

// The samples of times/values in [from, to], plus the nearest one outside on
// each side so that lines reach the edges, for `columns` pixel columns.
// Steps longer than gapSeconds between two samples with values are not
// bridged; NaN values are skipped. rawSamples is set when the
// range holds few enough samples to draw them all (the real points).
void DecimateMinMax(std::span<const double> times, std::span<const double> values, double from, double to,
                    int columns, double gapSeconds, PlotPoints& out, bool* rawSamples = nullptr);

// The median time between neighbouring points with values (across a break
// is no step); 0 when there is no step. How far apart a channel's samples
// typically lie, untouched by a pause or a stray late sample.
double MedianStepSeconds(const PlotPoints& points);
// The same for live samples, where a NaN value is a time without a value
// (stale, or a sensor's state word): it breaks the line as a pause does.
void DecimateWithBreaks(std::span<const double> times, std::span<const double> values, double from, double to,
                        int columns, double gapSeconds, PlotPoints& out, bool* rawSamples = nullptr);

// The same over points that are already reduced (a coarser level of a long
// channel): NaN values are breaks in the line, there are no pauses to find.
void DecimateReduced(const PlotPoints& reduced, double from, double to, int columns, PlotPoints& out);
