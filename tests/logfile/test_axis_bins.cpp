// The rule that places a value in a table's cell: each label is a cell's
// centre, the boundary between two cells lies halfway between their labels,
// a value exactly on a boundary belongs to the higher cell, and values
// outside the labels fall in the first or last cell.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logfile/AxisBins.h"

namespace {

// The engine speed labels of the embedded spark trim and knock count maps.
const std::vector<std::string> SPEED_LABELS = {"1075", "1150", "1225", "1300", "1400", "1600", "1800", "2200",
                                               "2600", "3000", "3800", "4600", "5400", "6225", "6300", "6375"};
// The engine load labels of the knock count map.
const std::vector<std::string> LOAD_LABELS = {"44", "46", "49", "51", "62", "73", "84", "93", "95", "97", "100"};

}  // namespace

TEST(AxisBins, ValuesAroundEachBoundaryOfTheEngineSpeedAxis)
{
    const std::optional<CAxisBins> bins = CAxisBins::FromLabels(SPEED_LABELS);
    ASSERT_TRUE(bins);
    struct Case {
        double value;
        int cell;
    };
    const Case cases[] = {
        {-50.0, 0},       // below the first label: the first cell
        {0.0, 0},
        {1075.0, 0},      // on a label: its own cell
        {1112.49, 0},     // just below the halfway point of 1075 and 1150
        {1112.5, 1},      // exactly halfway: the higher cell
        {1112.51, 1},
        {1150.0, 1},
        {1187.5, 2},      // halfway between 1150 and 1225
        {1350.0, 4},      // halfway between 1300 and 1400
        {1349.99, 3},
        {2000.0, 7},      // halfway between 1800 and 2200
        {1999.0, 6},
        {6262.5, 14},     // halfway between 6225 and 6300
        {6337.49, 14},
        {6337.5, 15},     // halfway between 6300 and 6375
        {6375.0, 15},
        {9000.0, 15},     // above the last label: the last cell
        {std::numeric_limits<double>::infinity(), 15},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bins->Cell(c.value), c.cell) << c.value;
    EXPECT_EQ(bins->Cell(std::nan("")), -1);
}

TEST(AxisBins, EveryBoundaryOfBothAxesBelongsToTheHigherCell)
{
    for (const std::vector<std::string>* pLabels : {&SPEED_LABELS, &LOAD_LABELS}) {
        const std::optional<CAxisBins> bins = CAxisBins::FromLabels(*pLabels);
        ASSERT_TRUE(bins);
        ASSERT_EQ(bins->Size(), static_cast<int>(pLabels->size()));
        for (int k = 0; k + 1 < bins->Size(); ++k) {
            const double lo = bins->Centres()[static_cast<std::size_t>(k)];
            const double hi = bins->Centres()[static_cast<std::size_t>(k) + 1];
            const double boundary = (lo + hi) / 2;
            EXPECT_EQ(bins->Boundaries()[static_cast<std::size_t>(k)], boundary);
            EXPECT_EQ(bins->Cell(lo), k) << lo;
            EXPECT_EQ(bins->Cell(std::nextafter(boundary, lo)), k) << boundary;
            EXPECT_EQ(bins->Cell(boundary), k + 1) << boundary;
            EXPECT_EQ(bins->Cell(hi), k + 1) << hi;
        }
    }
}

TEST(AxisBins, EngineLoadRowsOfTheKnockCountMap)
{
    const std::optional<CAxisBins> bins = CAxisBins::FromLabels(LOAD_LABELS);
    ASSERT_TRUE(bins);
    struct Case {
        double value;
        int cell;
    };
    // Loads as the list shows them (0.390625 % steps): raw 115 is 44.921875 %.
    const Case cases[] = {{12.5, 0}, {44.921875, 0}, {45.0, 1}, {47.5, 2}, {47.265625, 1}, {50.0, 3},
                          {56.5, 4}, {56.25, 3},     {98.5, 10}, {98.4375, 9}, {99.609375, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(bins->Cell(c.value), c.cell) << c.value;
}

TEST(AxisBins, LabelsThatAreNoIncreasingNumbersGiveNoAxis)
{
    const std::vector<std::vector<std::string>> refused = {
        {},                                          // nothing to bin on
        {"1", "2", "Idle", "Idle (A/C on)"},         // the long term fuel trim map
        {"%"},
        {"100", "50"},                               // decreasing
        {"10", "10"},                                // two cells with one centre
        {"1,5", "2"},                                // a comma is no point
        {"\"10\"", "20"},
    };
    for (const auto& labels : refused)
        EXPECT_FALSE(CAxisBins::FromLabels(labels)) << ::testing::PrintToString(labels);

    const std::optional<CAxisBins> one = CAxisBins::FromLabels({" 42.5 "});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Cell(-1e9), 0);
    EXPECT_EQ(one->Cell(1e9), 0);
    const std::optional<CAxisBins> negative = CAxisBins::FromLabels({"-10", "-2.5", "0", "+5"});
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->Cell(-6.25), 1);
    EXPECT_EQ(negative->Cell(-1.25), 2);
    EXPECT_FALSE(CAxisBins::FromCentres({1.0, std::numeric_limits<double>::infinity()}));
}
