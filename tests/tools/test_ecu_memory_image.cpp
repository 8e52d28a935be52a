// The power-up memory of the simulated ECU and how its live values move.
#include <gtest/gtest.h>

#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuMemoryImage.h"

namespace {

TEST(EcuMemoryImage, TroubleCodesAreSetAsCurrentAndHistory)
{
    // A freshly built image already holds the power-up contents, with no Fill or Animate call.
    CEcuMemoryImage image;
    // Crank angle sensor, current and stored.
    EXPECT_TRUE(image.Get(0x0047) & 0x01);
    // Bit 0 is set both at 0x0047, among the current codes, and at 0x1664, among the history
    // codes.
    EXPECT_TRUE(image.Get(0x1664) & 0x01);
    // Each set bit in the inclusive ranges counts as one code.
    int nCurrent = 0, nHistory = 0;
    for (int a = EcuAddr::CODES_CURRENT_FIRST; a <= EcuAddr::CODES_CURRENT_LAST; ++a)
        nCurrent += __builtin_popcount(image.Get(static_cast<std::uint16_t>(a)));
    for (int a = EcuAddr::CODES_HISTORY_FIRST; a <= EcuAddr::CODES_HISTORY_LAST; ++a)
        nHistory += __builtin_popcount(image.Get(static_cast<std::uint16_t>(a)));
    EXPECT_GE(nCurrent, 2);
    EXPECT_GT(nHistory, nCurrent) << "a code that is stored but no longer current";
}

TEST(EcuMemoryImage, LearnedMapsAndCalibrationAreFilled)
{
    CEcuMemoryImage image;
    EXPECT_EQ(image.Get(EcuAddr::OCTANE_FACTOR), 16);  // 100 % at 6.25 % a step
    int nFuelTrims = 0, nSparkTrims = 0, nKnockCounts = 0;
    for (int i = 0; i < EcuAddr::MAP_FUEL_TRIMS_CELLS; ++i)
        nFuelTrims += image.Get(static_cast<std::uint16_t>(EcuAddr::MAP_FUEL_TRIMS + i)) != 0;
    for (int i = 0; i < EcuAddr::MAP_ROWS * EcuAddr::MAP_COLUMNS; ++i) {
        // Read as signed so that a retard shows as negative: 0xFC is -4.
        const auto spark = static_cast<std::int8_t>(image.Get(static_cast<std::uint16_t>(EcuAddr::MAP_SPARK_TRIMS + i)));
        EXPECT_LE(spark, 0) << "spark trims only pull timing";
        nSparkTrims += spark != 0;
        nKnockCounts += image.Get(static_cast<std::uint16_t>(EcuAddr::MAP_KNOCK_COUNTS + i)) != 0;
    }
    EXPECT_EQ(nFuelTrims, EcuAddr::MAP_FUEL_TRIMS_CELLS);
    EXPECT_GT(nSparkTrims, 0);
    // Only the two counts are compared, not whether they fall in the same cells.
    EXPECT_EQ(nKnockCounts, nSparkTrims) << "timing is pulled where knock was counted";
}

TEST(EcuMemoryImage, LiveValuesStayPlausibleOverDriveCycles)
{
    CEcuMemoryImage image;
    int minRpm = 99999, maxRpm = 0;
    // 1801 steps, 100 ms apart, over three minutes. Animate is given the elapsed milliseconds.
    for (std::uint32_t ms = 0; ms <= 180'000; ms += 100) {
        image.Animate(ms);
        // Scales used here: 25 rpm a unit, coolant offset by 50, 0.08 V a unit, and throttle at
        // 100/256 % a unit, so 255 reads 99.6 %.
        const int rpm = image.Get(EcuAddr::ENGINE_SPEED) * 25;
        minRpm = std::min(minRpm, rpm);
        maxRpm = std::max(maxRpm, rpm);
        const int coolant = image.Get(EcuAddr::COOLANT_TEMPERATURE) - 50;
        // ASSERT stops at the first value out of range instead of reporting every one of 1801
        // steps.
        ASSERT_GE(coolant, 15);
        ASSERT_LE(coolant, 95);
        const double volts = image.Get(EcuAddr::BATTERY_VOLTAGE) * 0.08;
        ASSERT_GT(volts, 13.0);
        ASSERT_LT(volts, 15.0);
        ASSERT_LE(image.Get(EcuAddr::VEHICLE_SPEED), 95);
        ASSERT_LE(image.Get(EcuAddr::THROTTLE_POSITION) * 0.390625, 100.0);
    }
    EXPECT_LT(minRpm, 900);
    EXPECT_GT(maxRpm, 3000);
    // Warmed up after three minutes.
    EXPECT_GT(image.Get(EcuAddr::COOLANT_TEMPERATURE) - 50, 80);
}

TEST(EcuMemoryImage, FillUndoesWrites)
{
    CEcuMemoryImage image;
    image.Set(0x1664, 0);
    image.Set(EcuAddr::OCTANE_FACTOR, 3);
    // Fill restores both a code byte and a calibration value that had been written over.
    image.Fill();
    EXPECT_TRUE(image.Get(0x1664) & 0x01);
    EXPECT_EQ(image.Get(EcuAddr::OCTANE_FACTOR), 16);
}

}  // namespace
