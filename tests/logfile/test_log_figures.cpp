// Figures between two times, the value at a time, the reduction to a
// minimum and maximum per pixel column, and the scatter cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "logfile/Decimation.h"
#include "logfile/LogSampleSource.h"
#include "logfile/LogStatistics.h"
#include "logfile/ScatterBins.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
    std::vector<double> times;
    std::vector<double> values;
};

// Irregular steps, some missing values, a pause in the middle.
Series RandomSeries(std::size_t rows, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-50.0, 150.0);
    std::uniform_real_distribution<double> step(0.04, 0.06);
    Series s;
    double t = 100.0;
    for (std::size_t i = 0; i < rows; ++i) {
        t += i == rows / 2 ? 30.0 : step(random);
        s.times.push_back(t);
        s.values.push_back(random() % 17 == 0 ? NaN : value(random));
    }
    return s;
}

ChannelStatistics BruteForce(const Series& s, double from, double to)
{
    ChannelStatistics stats;
    double sum = 0;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        if (s.times[i] < from || s.times[i] > to || std::isnan(s.values[i]))
            continue;
        stats.minimum = stats.count ? std::min(stats.minimum, s.values[i]) : s.values[i];
        stats.maximum = stats.count ? std::max(stats.maximum, s.values[i]) : s.values[i];
        sum += s.values[i];
        ++stats.count;
    }
    stats.mean = stats.count ? sum / static_cast<double>(stats.count) : 0.0;
    return stats;
}

TEST(ChannelSummary, FiguresBetweenTwoTimesMatchEveryRowCounted)
{
    const Series s = RandomSeries(5000, 7);
    const CChannelSummary summary(s.times, s.values);
    const double first = s.times.front(), last = s.times.back();
    const std::pair<double, double> ranges[] = {
        {first, last},                       // everything
        {s.times[10], s.times[20]},          // inside one block
        {s.times[250], s.times[4100]},       // partial blocks at both ends
        {s.times[256], s.times[511]},        // exactly one block
        {s.times[3000], s.times[1000]},      // cursors in either order
        {s.times[7] + 0.001, s.times[8] - 0.001},  // between two samples: none
        {first - 100, first - 1},            // before the log
    };
    for (const auto& [from, to] : ranges) {
        SCOPED_TRACE(std::to_string(from) + " .. " + std::to_string(to));
        const ChannelStatistics got = summary.Between(from, to);
        const ChannelStatistics want = BruteForce(s, std::min(from, to), std::max(from, to));
        ASSERT_EQ(got.count, want.count);
        if (want.count == 0)
            continue;
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_NEAR(got.mean, want.mean, 1e-9);
    }
}

TEST(ChannelSummary, KnownFigures)
{
    const std::vector<double> times{0, 1, 2, 3, 4};
    const std::vector<double> values{10, NaN, 30, 20, 40};
    const ChannelStatistics stats = CChannelSummary(times, values).Between(0.5, 3);
    EXPECT_EQ(stats.count, 2u);
    EXPECT_EQ(stats.minimum, 20);
    EXPECT_EQ(stats.maximum, 30);
    EXPECT_EQ(stats.mean, 25);
}

// The figures between a marker and a cursor include the values shown at
// both: a marker showing 800 never stands beside a minimum of 850.
TEST(ChannelSummary, FiguresIncludeTheValuesShownAtBothEnds)
{
    const std::vector<double> times{0, 1, 2, 3, 4, 10, 11};
    const std::vector<double> values{800, 850, NaN, 900, 870, 700, 720};
    const CChannelSummary summary(times, values);
    const double hold = 2.5;
    struct Case {
        double from, to;
        std::size_t count;
        double minimum, maximum;
    };
    const Case cases[] = {
        {0.5, 3.5, 3, 800, 900},    // 800 shows at 0.5
        {3.5, 0.5, 3, 800, 900},    // either order
        {2.5, 3.0, 2, 850, 900},    // over a row without a value: 850 shows at 2.5
        {1.0, 1.0, 1, 850, 850},    // both ends on one sample
        {1.5, 1.8, 1, 850, 850},    // no sample between, the one shown counts
        {8.0, 10.5, 1, 700, 700},   // 870 lies across the pause: not shown at 8
        {0.0, 11.0, 6, 700, 900},   // the whole channel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " .. " + std::to_string(c.to));
        const ChannelStatistics stats = summary.Between(c.from, c.to, hold);
        EXPECT_EQ(stats.count, c.count);
        EXPECT_EQ(stats.minimum, c.minimum);
        EXPECT_EQ(stats.maximum, c.maximum);
        const auto shown = ValueAt(times, values, std::min(c.from, c.to), hold);
        if (shown) {
            EXPECT_LE(stats.minimum, *shown);
            EXPECT_GE(stats.maximum, *shown);
        }
    }
    // Across many blocks, the one extra row at the start is counted once.
    std::vector<double> manyTimes, manyValues;
    for (int i = 0; i < 2000; ++i) {
        manyTimes.push_back(i * 0.1);
        manyValues.push_back(i == 600 ? -5.0 : 1.0);
    }
    const ChannelStatistics wide = CChannelSummary(manyTimes, manyValues).Between(60.05, 150.05, 1.0);
    EXPECT_EQ(wide.count, 1500u - 600u + 1u);
    EXPECT_EQ(wide.minimum, -5.0);
}

TEST(ValueAtTime, HoldsTheLastSampleUntilAGap)
{
    const std::vector<double> times{1, 2, 3, 10};
    const std::vector<double> values{5, 6, NaN, 8};
    const double gap = 2.5;
    EXPECT_FALSE(ValueAt(times, values, 0.5, gap));  // before the first sample
    EXPECT_EQ(ValueAt(times, values, 1.0, gap), 5);
    EXPECT_EQ(ValueAt(times, values, 2.9, gap), 6);
    EXPECT_EQ(ValueAt(times, values, 3.5, gap), 6);   // over a row without a value
    EXPECT_FALSE(ValueAt(times, values, 4.6, gap));  // but not across a pause
    EXPECT_EQ(ValueAt(times, values, 12.0, gap), 8);
    EXPECT_FALSE(ValueAt(times, values, 13.0, gap));  // too long after the last sample
}

// The output's extremes within each pixel column equal the input's.
TEST(Decimation, KeepsEveryColumnsMinimumAndMaximum)
{
    const Series s = RandomSeries(200'000, 3);
    const double from = s.times[1000], to = s.times[190'000];
    const int columns = 800;
    PlotPoints out;
    bool raw = true;
    DecimateMinMax(s.times, s.values, from, to, columns, 1.0, out, &raw);
    EXPECT_FALSE(raw);
    EXPECT_LT(out.Size(), 4u * columns + 8);
    const double width = (to - from) / columns;
    const auto column = [&](double t) { return static_cast<long long>(std::floor((t - from) / width)); };
    std::map<long long, std::pair<double, double>> want, got;
    const auto add = [](auto& map, long long c, double v) {
        auto [it, added] = map.emplace(c, std::make_pair(v, v));
        if (!added)
            it->second = {std::min(it->second.first, v), std::max(it->second.second, v)};
    };
    for (std::size_t i = 1000; i <= 190'000; ++i)
        if (!std::isnan(s.values[i]))
            add(want, column(s.times[i]), s.values[i]);
    for (std::size_t i = 0; i < out.Size(); ++i)
        if (!std::isnan(out.values[i]) && out.keys[i] >= from && out.keys[i] <= to)
            add(got, column(out.keys[i]), out.values[i]);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(std::is_sorted(out.keys.begin(), out.keys.end()));
}

TEST(Decimation, DrawsFewSamplesAsTheyAreAndBreaksOnlyAtPauses)
{
    const std::vector<double> times{0, 1, 2, 3, 20, 21, 22};
    const std::vector<double> values{1, 2, NaN, 4, 5, 6, 7};
    PlotPoints out;
    bool raw = false;
    DecimateMinMax(times, values, 0.5, 21.5, 100, 5.0, out, &raw);
    EXPECT_TRUE(raw);
    // Every sample, with one extra on each side. A missing value is bridged
    // (a sparse column still draws as a line); the pause from 3 to 20 is not.
    EXPECT_EQ(out.keys, (std::vector<double>{0, 1, 3, 3, 20, 21, 22}));
    ASSERT_EQ(out.Size(), 7u);
    EXPECT_TRUE(std::isnan(out.values[3]));
    EXPECT_EQ(out.values[2], 4);
    EXPECT_EQ(out.values[4], 5);
}

TEST(Decimation, AChannelMissingFromASegmentIsNotBridged)
{
    // Rows every 0.1 s; the channel is absent from rows 3 to 9.
    std::vector<double> times, values;
    for (int i = 0; i < 12; ++i) {
        times.push_back(i * 0.1);
        values.push_back(i >= 3 && i <= 9 ? NaN : i);
    }
    PlotPoints out;
    DecimateMinMax(times, values, 0, 1.1, 100, 0.5, out);
    EXPECT_EQ(std::count_if(out.values.begin(), out.values.end(), [](double v) { return std::isnan(v); }), 1);
}

TEST(Decimation, EmptyRangesAndChannels)
{
    PlotPoints out;
    DecimateMinMax({}, {}, 0, 1, 100, 1, out);
    EXPECT_EQ(out.Size(), 0u);
    const std::vector<double> times{0, 1}, holes{NaN, NaN};
    DecimateMinMax(times, holes, 0, 1, 100, 1, out);
    EXPECT_EQ(out.Size(), 0u);
}

TEST(ScatterBins, OnePointPerCellWithTheMeanColour)
{
    const std::vector<double> times{0, 1, 2, 3, 4, 5};
    const std::vector<double> xs{1000, 1010, 6000, 6000, 3000, NaN};
    const std::vector<double> ys{0.5, 0.5, 2.0, 2.0, 1.0, 1.0};
    const std::vector<double> afr{14, 15, 11, NaN, 12.5, 13};
    const std::vector<ScatterPoint> points = BinScatter({times, xs, ys, afr, 0, 4}, 10, 10);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[0].x, 1005, 1e-9);
    EXPECT_EQ(points[0].rows, 2u);
    EXPECT_DOUBLE_EQ(points[0].colour, 14.5);
    EXPECT_EQ(points[2].colour, 11);  // the cell's one colour value
    // Only the time range counts.
    EXPECT_EQ(BinScatter({times, xs, ys, {}, 0, 1}, 10, 10).size(), 2u);
    EXPECT_TRUE(BinScatter({times, xs, ys, {}, 10, 20}, 10, 10).empty());
}

}  // namespace

namespace {

// A long log reduces a wide range from its coarse level: the peaks and the
// pause survive, and a narrow range still shows the real samples.
TEST(LogSampleSource, WideRangesComeFromTheCoarseLevelWithPeaksAndPauses)
{
    LogData log;
    const std::size_t rows = 200'000;
    log.channels.resize(1);
    for (std::size_t i = 0; i < rows; ++i) {
        log.times.push_back(static_cast<double>(i) * 0.1 + (i >= rows / 2 ? 100.0 : 0.0));
        log.channels[0].values.push_back(i == 12'345 ? 999.0 : i == 150'001 ? -999.0 : static_cast<double>(i % 50));
    }
    log.typicalIntervalSeconds = 0.1;
    const CLogSampleSource source(std::move(log));
    const double first = source.Data().times.front(), last = source.Data().times.back();
    PlotPoints out;
    bool raw = true;
    source.Decimate(0, first, last, 200, out, &raw);
    EXPECT_FALSE(raw);
    EXPECT_LT(out.Size(), 1000u);
    EXPECT_NE(std::find(out.values.begin(), out.values.end(), 999.0), out.values.end());
    EXPECT_NE(std::find(out.values.begin(), out.values.end(), -999.0), out.values.end());
    EXPECT_EQ(std::count_if(out.values.begin(), out.values.end(), [](double v) { return std::isnan(v); }), 1);
    source.Decimate(0, first, first + 5.0, 200, out, &raw);
    EXPECT_TRUE(raw);
    EXPECT_EQ(out.Size(), 52u);  // 51 samples in range and the one after
}

}  // namespace
