/*
 * Builds a LogData row by row. BeginSegment only records a header's columns; the first AddRow
 * after it opens the segment and maps each column to a channel keyed by name and unit, so a header
 * with no rows leaves no segment. AddRow pads each of the segment's channels with NaN up to the
 * current row before appending, so channels missing from earlier segments stay aligned with the
 * time column. Finish pads every channel to the full row count, works out the typical interval and
 * moves the data out, which leaves the builder spent.
 */
#include "logfile/LogBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The median of the steps between rows, from at most this many steps: enough
// for a steady figure, cheap on a million rows.
constexpr std::size_t INTERVAL_SAMPLE_STEPS = 10'000;

// Takes every stride-th step so that about INTERVAL_SAMPLE_STEPS at most are ranked: 1,000,001
// times give 1,000,000 steps, a stride of 100 and some 10,000 samples. Only steps where the time
// rises count, so repeated times cannot pull the median to 0.
double MedianInterval(const std::vector<double>& times)
{
    if (times.size() < 2)
        return 0.0;
    const std::size_t steps = times.size() - 1;
    const std::size_t stride = std::max<std::size_t>(1, steps / INTERVAL_SAMPLE_STEPS);
    std::vector<double> sample;
    sample.reserve(steps / stride + 1);
    for (std::size_t i = 1; i < times.size(); i += stride)
        if (times[i] > times[i - 1])
            sample.push_back(times[i] - times[i - 1]);
    if (sample.empty())
        return 0.0;
    // nth_element places the middle value without a full sort; with an even count it picks the
    // upper of the two middles, so 4 samples give index 2.
    auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

}  // namespace

CLogBuilder::CLogBuilder(LogFormat format, LogTimeForm timeForm, bool utf8)
{
    m_data.format = format;
    m_data.timeForm = timeForm;
    m_data.utf8 = utf8;
}

void CLogBuilder::BeginSegment(std::size_t headerLine, const std::vector<LogColumnHeader>& columns)
{
    m_columns = columns;
    m_headerLine = headerLine;
    m_segmentPending = true;
}

void CLogBuilder::OpenPendingSegment()
{
    m_segmentPending = false;
    LogSegment segment;
    segment.headerLine = m_headerLine;
    segment.firstRow = m_data.times.size();
    m_channelOfColumn.clear();
    for (const LogColumnHeader& column : m_columns) {
        auto key = std::make_pair(column.name, column.unit);
        // A name twice in one header gives two channels: the second gets a
        // number so that both stay apart.
        for (int copy = 2; std::find_if(m_channelOfColumn.begin(), m_channelOfColumn.end(), [&](std::size_t c) {
                               return m_data.channels[c].name == key.first && m_data.channels[c].unit == key.second;
                           }) != m_channelOfColumn.end();
             ++copy)
            key.first = column.name + " #" + std::to_string(copy);
        // m_channelOfKey outlives the segment, so a later header with the same name and unit (or
        // the same numbered name) reuses that channel; only a new key appends one.
        auto [it, added] = m_channelOfKey.emplace(key, m_data.channels.size());
        if (added) {
            LogChannel channel;
            channel.name = key.first;
            channel.unit = key.second;
            m_data.channels.push_back(std::move(channel));
        }
        m_channelOfColumn.push_back(it->second);
    }
    segment.channels = m_channelOfColumn;
    m_data.segments.push_back(std::move(segment));
}

void CLogBuilder::AddRow(double time, const double* values, const int* decimals, std::size_t count)
{
    if (m_segmentPending)
        OpenPendingSegment();
    const std::size_t row = m_data.times.size();
    m_data.times.push_back(time);
    for (std::size_t column = 0; column < m_channelOfColumn.size(); ++column) {
        LogChannel& channel = m_data.channels[m_channelOfColumn[column]];
        // A channel that earlier segments lacked has fewer values than rows; NaN fills the gap
        // before this row's value goes in.
        if (channel.values.size() < row)
            channel.values.resize(row, NO_VALUE);
        if (column < count) {
            channel.values.push_back(values[column]);
            if (!std::isnan(values[column]))
                channel.decimals = std::max(channel.decimals, decimals[column]);
        } else {
            channel.values.push_back(NO_VALUE);
        }
    }
    ++m_data.segments.back().rowCount;
}

LogData CLogBuilder::Finish()
{
    for (LogChannel& channel : m_data.channels) {
        channel.values.resize(m_data.times.size(), NO_VALUE);
        channel.values.shrink_to_fit();
    }
    m_data.times.shrink_to_fit();
    m_data.typicalIntervalSeconds = MedianInterval(m_data.times);
    return std::move(m_data);
}
