// Figures of one channel over a time range: minimum, maximum, mean, and the
// value at a time. A channel keeps a summary of fixed blocks of rows, so the
// figures between two cursors cost the two partial blocks at the ends plus
// one step per block, not one per row.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// Digits a mean shows beyond its channel's own, wherever a log's figures are
// printed or shown, so that the viewer and the command line agree.
inline constexpr int MEAN_EXTRA_DECIMALS = 1;

struct ChannelStatistics {
    std::size_t count = 0;  // samples with a value in the range
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;  // only valid when count > 0
};

class CChannelSummary {
public:
    // Rows per block: small enough that the ends cost little, large enough
    // that a million rows need only a few thousand blocks.
    static constexpr std::size_t BLOCK_ROWS = 256;

    CChannelSummary() = default;
    // The spans must stay alive and unchanged while the summary is used.
    CChannelSummary(std::span<const double> times, std::span<const double> values);

    // Samples with times in [from, to] (either order); NaN values are skipped.
    // The value shown at the earlier end counts too: the last sample at or
    // before it, unless that lies more than holdSeconds before it (a pause).
    // So the figures between two cursors always include the values shown at
    // both of them.
    ChannelStatistics Between(double from, double to, double holdSeconds = 0.0) const;

private:
    struct Block {
        std::size_t count = 0;
        double minimum = 0.0;
        double maximum = 0.0;
        double sum = 0.0;
    };
    void AddRows(std::size_t first, std::size_t last, ChannelStatistics& stats, double& sum) const;

    std::span<const double> m_times;
    std::span<const double> m_values;
    std::vector<Block> m_blocks;
};

// The row of the last sample with a value at or before time; none before
// the first one, or when it lies more than gapSeconds before time (a pause in
// recording, a segment without the channel).
std::optional<std::size_t> RowShownAt(std::span<const double> times, std::span<const double> values, double time,
                                      double gapSeconds);
// The value of that row.
std::optional<double> ValueAt(std::span<const double> times, std::span<const double> values, double time,
                              double gapSeconds);
// The first row of the samples that make up [from, to] as a view shows it:
// the row shown at from where there is one, else the first row after from.
std::size_t FirstRowShownFrom(std::span<const double> times, std::span<const double> values, double from,
                              double gapSeconds);
