#include <gtest/gtest.h>

#include <cmath>

#include "logfile/LiveSampleSource.h"
#include "logfile/SampleRing.h"

TEST(SampleRing, KeepsItsBoundAndTheNewestSamplesInOrder)
{
    CSampleRing ring(100);
    EXPECT_EQ(ring.Size(), 0u);
    // Far more samples than it holds, across many moves of its buffer.
    for (int i = 0; i < 100'037; ++i) {
        ring.Push(i * 0.01, i);
        ASSERT_LE(ring.Size(), 100u);
    }
    ASSERT_EQ(ring.Size(), 100u);
    EXPECT_EQ(ring.Values().front(), 99'937.0);
    EXPECT_EQ(ring.Values().back(), 100'036.0);
    for (std::size_t i = 1; i < ring.Size(); ++i)
        ASSERT_EQ(ring.Values()[i], ring.Values()[i - 1] + 1);
    ring.Clear();
    EXPECT_EQ(ring.Size(), 0u);
    ring.Push(5.0, 1.0);
    EXPECT_EQ(ring.Times().size(), 1u);
}

TEST(SampleRing, HoldsTheLongestWindowAtTheFastestRate)
{
    EXPECT_GE(static_cast<double>(CLiveSampleSource::RING_SAMPLES),
              CLiveSampleSource::MAX_WINDOW_SECONDS * CLiveSampleSource::MAX_SAMPLES_PER_SECOND);
    CLiveSampleSource source;
    source.SetChannels({{1, {"Engine Speed", "rpm", 0}}});
    const std::size_t pushes = 5 * CLiveSampleSource::RING_SAMPLES + 3;
    for (std::size_t i = 0; i < pushes; ++i)
        source.Append(0, static_cast<double>(i) / 60.0, 1.0);
    EXPECT_EQ(source.Ring(0).Size(), CLiveSampleSource::RING_SAMPLES);
}

TEST(SampleRing, DroppingOldSamplesBoundsItsMemoryToWhatItKeeps)
{
    // A slow channel, one sample a second with the last 100 s kept, in a
    // ring that could hold far more.
    CSampleRing ring(10'000);
    std::size_t footprint = 0;
    for (int i = 0; i < 5'000; ++i) {
        ring.Push(i, i);
        ring.DropBefore(i - 100.0);
        ASSERT_LE(ring.Size(), 101u);
        if (i == 1'000)
            footprint = ring.Footprint();
    }
    EXPECT_EQ(ring.Times().front(), 4'899.0);
    EXPECT_EQ(ring.Times().back(), 4'999.0);
    for (std::size_t i = 1; i < ring.Size(); ++i)
        ASSERT_EQ(ring.Values()[i], ring.Values()[i - 1] + 1);
    // Once the span has passed, its memory grows no more.
    EXPECT_EQ(ring.Footprint(), footprint);
    EXPECT_LE(footprint, 4 * 101u);
}

TEST(SampleRing, ASlowChannelKeepsTwiceTheLongestWindow)
{
    CLiveSampleSource source;
    source.SetChannels({{1, {"Coolant", "C", 1}}});
    // Five values a second for over half an hour: far fewer than the ring holds.
    for (int i = 0; i < 10'000; ++i)
        source.Append(0, i * 0.2, 1.0);
    const auto times = source.Ring(0).Times();
    EXPECT_LE(times.back() - times.front(), CLiveSampleSource::KEEP_SECONDS);
    EXPECT_GT(times.back() - times.front(), CLiveSampleSource::KEEP_SECONDS - 0.2 - 1e-9);
    EXPECT_GE(CLiveSampleSource::KEEP_SECONDS, CLiveSampleSource::MAX_WINDOW_SECONDS);
}

class LiveSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.SetChannels({{10, {"Engine Speed", "rpm", 0}}, {20, {"Coolant", "C", 1}}});
        for (int i = 0; i <= 10; ++i)
            source.Append(0, 100.0 + i * 0.1, 800.0 + i * 10);
        source.Append(1, 100.0, 80.0);
        source.Append(1, 100.5, 81.0);
    }
    CLiveSampleSource source;
};

TEST_F(LiveSourceTest, AnswersLikeALog)
{
    ASSERT_EQ(source.ChannelCount(), 2u);
    EXPECT_EQ(source.Channel(1).unit, "C");
    EXPECT_TRUE(source.TimeOfDay());
    EXPECT_EQ(source.TimeSpan(), std::make_pair(100.0, 101.0));
    EXPECT_EQ(source.ValueRange(0), std::make_pair(800.0, 900.0));
    EXPECT_EQ(source.ValueAt(0, 100.55), 850.0);
    EXPECT_EQ(source.ValueAt(1, 100.7), 81.0);
    EXPECT_FALSE(source.ValueAt(1, 99.0).has_value());
    // 810 and 820 lie between; 800 is the value shown at 100.05 and counts too.
    const ChannelStatistics stats = source.Statistics(0, 100.25, 100.05);
    EXPECT_EQ(stats.count, 3u);
    EXPECT_DOUBLE_EQ(stats.minimum, 800.0);
    EXPECT_DOUBLE_EQ(stats.mean, 810.0);
    PlotPoints points;
    bool raw = false;
    source.Decimate(0, 100.0, 101.0, 800, points, &raw);
    EXPECT_TRUE(raw);
    EXPECT_EQ(points.Size(), 11u);
}

TEST_F(LiveSourceTest, ChannelsThatStayKeepTheirSamples)
{
    // Coolant stays (now first), speed goes, a new one comes empty.
    source.SetChannels({{20, {"Coolant", "C", 1}}, {30, {"Battery", "V", 2}}});
    ASSERT_EQ(source.ChannelCount(), 2u);
    EXPECT_EQ(source.Find(20), 0u);
    EXPECT_EQ(source.Ring(0).Size(), 2u);
    EXPECT_EQ(source.Ring(1).Size(), 0u);
    EXPECT_FALSE(source.Find(10).has_value());
    // Another unit means other numbers: the samples go.
    source.SetChannels({{20, {"Coolant", "F", 1}}});
    EXPECT_EQ(source.Ring(0).Size(), 0u);
}

TEST_F(LiveSourceTest, RangesFollowTheWindowAndPausesStayGaps)
{
    // The last 0.35 s, with the sample whose line enters it (860 at 100.6).
    source.SetRangeWindow(0.35);
    EXPECT_EQ(source.ValueRange(0), std::make_pair(860.0, 900.0));
    // Polling stopped for a minute: no line across the pause, no stale value.
    source.Append(0, 161.0, 500.0);
    EXPECT_FALSE(source.ValueAt(0, 150.0).has_value());
    PlotPoints points;
    source.Decimate(0, 100.0, 161.0, 800, points, nullptr);
    EXPECT_TRUE(std::any_of(points.values.begin(), points.values.end(), [](double v) { return std::isnan(v); }));
    // A clock set back never puts a sample before an older one.
    source.Append(0, 150.0, 1.0);
    EXPECT_EQ(source.Ring(0).Times().back(), 161.0);
}
