// How a strip scales its values (the least span per channel, the range
// around the data, the tick step), where mark labels go along the time axis,
// and how far apart a channel's samples typically lie.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logfile/ChartScale.h"
#include "logfile/Decimation.h"
#include "logfile/LabelRows.h"

namespace {

TEST(MinimumValueSpan, TheUnitsSpanOrTenStepsOfTheLastDecimal)
{
    struct Case {
        const char* unit;
        int decimals;
        double span;
    };
    const Case cases[] = {
        {"V", 1, 1.0},        // Battery Voltage: 0.1 V of ripple is a tenth of the strip
        {"V", 2, 1.0},        // MAF Voltage
        {"\xC2\xB0" "C", 0, 10.0},
        {"\xC2\xB0" "F", 0, 20.0},
        {"RPM", 0, 500.0},
        {"rpm", 0, 500.0},    // as other programs' logs write it
        {"kPa", 1, 10.0},
        {"psig", 1, 1.5},
        {"", 1, 1.0},         // the ZT-2's AFR has no unit: ten tenths
        {"", 0, 10.0},
        {"widgets", 3, 0.01}, // unknown unit: ten steps of its resolution
        {"V", 3, 1.0},
        {"g/rev", 4, 0.2},
        {"", -1, 10.0},       // no decimals known reads as none
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MinimumValueSpan(c.unit, c.decimals), c.span) << c.unit << " " << c.decimals;
}

TEST(ValueAxisRange, NoiseStaysAThinBandCentredOnTheData)
{
    // 13.9 to 14.0 V: the strip shows 1 V around 13.95, not a full-height sawtooth.
    auto [lo, hi] = ValueAxisRange(13.9, 14.0, 1.0);
    EXPECT_DOUBLE_EQ(hi - lo, 1.0);
    EXPECT_DOUBLE_EQ((lo + hi) / 2, 13.95);
    // A flat line sits in the middle of its span.
    std::tie(lo, hi) = ValueAxisRange(101.2, 101.2, 10.0);
    EXPECT_DOUBLE_EQ(lo, 96.2);
    EXPECT_DOUBLE_EQ(hi, 106.2);
    // Data wider than the span keep a margin on both sides, either order given.
    std::tie(lo, hi) = ValueAxisRange(3500.0, 500.0, 500.0);
    EXPECT_DOUBLE_EQ(lo, 500.0 - 240.0);
    EXPECT_DOUBLE_EQ(hi, 3500.0 + 240.0);
    // No span at all still gives room.
    std::tie(lo, hi) = ValueAxisRange(0.0, 0.0, 0.0);
    EXPECT_GT(hi, lo);
}

TEST(ValueTickStep, TicksFitTheirPixelsAndTheChannelsDecimals)
{
    struct Case {
        double span;
        double pixels;
        int decimals;
        double step;
    };
    // Labels 13 px high want 26 px between ticks.
    const Case cases[] = {
        {1.0, 64, 2, 0.5},      // a short strip of 1 V: two or three ticks
        {1.0, 300, 2, 0.1},
        {0.15, 40, 3, 0.05},    // two ticks at least, 13 px apart: closer than 26, never one alone
        {0.15, 1000, 1, 0.1},   // never finer than the last decimal
        {4000.0, 64, 0, 2000.0},
        {4000.0, 400, 0, 500.0},
        {1.0, 400, 0, 1.0},     // whole numbers only
        {10.0, 130, 0, 2.0},
    };
    for (const Case& c : cases) {
        const double step = ValueTickStep(c.span, c.pixels, 26.0, c.decimals);
        EXPECT_DOUBLE_EQ(step, c.step) << c.span << " over " << c.pixels << " px";
        EXPECT_LE(step, std::max(c.span / 2, std::pow(10.0, -c.decimals))) << "fewer than two ticks";
        // Labels keep their room unless two ticks need it.
        if (c.pixels >= 2 * 26.0)
            EXPECT_GE(step / c.span * c.pixels, 26.0 - 1e-9) << "labels overlap";
        const double units = step * std::pow(10.0, c.decimals);
        EXPECT_NEAR(units, std::round(units), 1e-6) << "not a multiple of the last decimal";
    }
    // Nothing to scale: one step of the resolution.
    EXPECT_DOUBLE_EQ(ValueTickStep(0.0, 100, 26.0, 2), 0.01);
    EXPECT_DOUBLE_EQ(ValueTickStep(1.0, 0, 26.0, 0), 1.0);
}

TEST(PlaceAxisLabels, LabelsNeverCoverEachOther)
{
    // "Recording" at 100 px, "Stopped" 10 px later: a second row, not "ReStopped".
    auto places = PlaceAxisLabels({{100, 60}, {110, 50}}, 2, 6, 20);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].row, 0);
    EXPECT_EQ(places[1].row, 1);
    EXPECT_EQ(places[0].width, 60);
    EXPECT_EQ(places[1].width, 50);

    // Far enough apart, both stay in the first row.
    places = PlaceAxisLabels({{100, 60}, {200, 50}}, 2, 6, 20);
    EXPECT_EQ(places[1].row, 0);

    // A third close one (given first: the order does not matter) takes the
    // row of the label that ends first, which is cut short before it; the
    // later label reads in full.
    places = PlaceAxisLabels({{150, 60}, {100, 60}, {110, 50}}, 2, 6, 20);
    EXPECT_EQ(places[1].row, 0);
    EXPECT_EQ(places[1].width, 150 - 6 - 100);
    EXPECT_EQ(places[2].row, 1);
    EXPECT_EQ(places[2].width, 50);
    EXPECT_EQ(places[0].row, 0);
    EXPECT_EQ(places[0].width, 60);

    // Too little left of a cut label: it is not shown at all.
    places = PlaceAxisLabels({{100, 60}, {110, 60}, {112, 60}}, 2, 6, 20);
    EXPECT_EQ(places[0].width, 0);
    EXPECT_EQ(places[2].width, 60);
    // With one row only, every label still clears the ones before it.
    places = PlaceAxisLabels({{0, 80}, {50, 80}, {200, 80}}, 1, 6, 20);
    EXPECT_EQ(places[0].width, 44);
    EXPECT_EQ(places[1].width, 80);
    EXPECT_EQ(places[2].width, 80);
}

TEST(MedianStepSeconds, TheTypicalStepIgnoresPausesAndBreaks)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    PlotPoints points;
    points.keys = {0.0, 0.25, 0.5, 0.75, 0.75, 30.0, 30.25, 30.5};
    points.values = {1, 2, 3, 4, NaN, 5, 6, 7};
    EXPECT_DOUBLE_EQ(MedianStepSeconds(points), 0.25);
    points.keys = {1.0};
    points.values = {1.0};
    EXPECT_DOUBLE_EQ(MedianStepSeconds(points), 0.0);
}

}  // namespace
