// A log read from a file as a chart's sample source.
#pragma once

#include <span>
#include <vector>

#include <optional>

#include "logfile/ComputedChannel.h"
#include "logfile/LogData.h"
#include "logfile/SampleSource.h"

class CLogSampleSource : public ISampleSource {
public:
    explicit CLogSampleSource(LogData data);

    const LogData& Data() const { return m_data; }
    // Adds a channel computed from the others after them; the error says
    // where its expression fails, and nothing changes then.
    std::optional<ExpressionError> AddComputedChannel(const ComputedChannelDef& def);
    std::span<const double> Values(std::size_t channel) const { return m_data.channels[channel].values; }

    std::size_t ChannelCount() const override { return m_data.channels.size(); }
    SourceChannel Channel(std::size_t channel) const override;
    bool TimeOfDay() const override { return m_data.timeForm == LogTimeForm::TimeOfDay; }
    std::optional<std::pair<double, double>> TimeSpan() const override;
    std::optional<std::pair<double, double>> ValueRange(std::size_t channel) const override;
    void Decimate(std::size_t channel, double from, double to, int columns, PlotPoints& out,
                  bool* rawSamples) const override;
    std::optional<double> ValueAt(std::size_t channel, double time) const override;
    ChannelStatistics Statistics(std::size_t channel, double from, double to) const override;
    std::vector<double> SegmentBoundaries() const override;

private:
    void SummariseChannel(std::size_t channel);

    LogData m_data;
    std::vector<CChannelSummary> m_summaries;  // one per channel, over m_data
    // Per channel, the extremes of every REDUCED_ROWS rows (with breaks at
    // pauses): a wide range is reduced from these instead of every row.
    std::vector<PlotPoints> m_reduced;
};
