// Where the engine is on a map, on a clock the test steps: freshness by the
// freshness rule for each axis's sampling period and by the list's emptied rows, the trail of cells left, forgetting a parameter that is
// no longer polled, and a parameter that serves both axes.
#include <gtest/gtest.h>

#include <cmath>

#include "definitions/Definitions.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "views/EngineCell.h"

namespace {

const MemoryMapDef& KnockCounts()
{
    return FirstEmbeddedModule().memoryMaps.at(2);
}

}  // namespace

TEST(EngineCell, AValueIsFreshByItsSamplingPeriodUntilItsEmptyRow)
{
    CEngineCell engine;
    engine.SetMap(&KnockCounts());
    ASSERT_TRUE(engine.CanPlace());
    const ParameterDef* pLoad = engine.RowAxis();
    const ParameterDef* pSpeed = engine.ColumnAxis();

    EXPECT_FALSE(engine.OnValue(pSpeed, 2000.0f, false, 0));
    EXPECT_FALSE(engine.Cell(0));  // one axis alone places nothing
    EXPECT_TRUE(engine.OnValue(pLoad, 50.0f, false, 50));
    EXPECT_EQ(engine.Cell(50), (MapCell{3, 7}));
    // The speed came at 0 and no cycle is measured: fresh for the rule's
    // floor of a second, stale after.
    EXPECT_EQ(engine.Cell(1000), (MapCell{3, 7}));
    EXPECT_EQ(engine.FreshValue(pSpeed, 1000), 2000.0f);
    EXPECT_FALSE(engine.Cell(1001));
    EXPECT_FALSE(engine.FreshValue(pSpeed, 1001));
    EXPECT_EQ(engine.FreshValue(pLoad, 1001), 50.0f);
    // A slower sampling of the speed stretches what counts as fresh: three
    // periods of 500 ms.
    engine.SetSamplingPeriodMs(pSpeed, 500);
    EXPECT_FALSE(engine.Cell(1500)) << "the load, sampled faster, went stale after 1050";
    EXPECT_EQ(engine.FreshValue(pSpeed, 1500), 2000.0f);
    EXPECT_FALSE(engine.FreshValue(pSpeed, 1501));
    engine.SetSamplingPeriodMs(pLoad, 500);
    EXPECT_EQ(engine.Cell(1500), (MapCell{3, 7}));

    // A row the list emptied takes its axis's value away at once.
    EXPECT_FALSE(engine.OnValue(pSpeed, std::nanf(""), false, 1010));
    EXPECT_FALSE(engine.Cell(1010));
    EXPECT_FALSE(engine.FreshValue(pSpeed, 1010));
    engine.OnValue(pSpeed, 2000.0f, false, 1020);
    EXPECT_EQ(engine.Cell(1020), (MapCell{3, 7}));

    // An unticked parameter goes at once.
    engine.Forget(pLoad);
    EXPECT_FALSE(engine.Cell(60));
    EXPECT_FALSE(engine.FreshValue(pLoad, 60));
    // Values of other parameters change nothing.
    EXPECT_FALSE(engine.OnValue(FindParameter(FirstEmbeddedModule(), u"Coolant Temperature"), 90.0f, false, 60));
}

TEST(EngineCell, CellsLeftFadeOverFiveSeconds)
{
    CEngineCell engine;
    engine.SetMap(&KnockCounts());
    const ParameterDef* pLoad = engine.RowAxis();
    const ParameterDef* pSpeed = engine.ColumnAxis();
    engine.OnValue(pSpeed, 1075.0f, false, 0);
    engine.OnValue(pLoad, 44.0f, false, 0);
    engine.OnValue(pSpeed, 1150.0f, false, 100);  // into the next column
    engine.OnValue(pLoad, 46.0f, false, 200);     // then the next row
    EXPECT_EQ(engine.Cell(200), (MapCell{1, 1}));
    EXPECT_EQ(engine.TrailStrength({0, 1}, 200), 1.0);  // left just now
    EXPECT_EQ(engine.TrailStrength({0, 0}, 100), 1.0);
    EXPECT_EQ(engine.TrailStrength({0, 0}, 100 + CEngineCell::TRAIL_MS / 4), 0.75);
    EXPECT_EQ(engine.TrailStrength({0, 0}, 100 + CEngineCell::TRAIL_MS), 0.0);
    EXPECT_EQ(engine.TrailStrength({1, 1}, 200), 0.0);  // where it is
    EXPECT_TRUE(engine.HasAnythingToDraw(200 + CEngineCell::TRAIL_MS - 1));
    EXPECT_FALSE(engine.HasAnythingToDraw(200 + CEngineCell::TRAIL_MS));

    // Back into a cell left before: it is the engine's again, not trail.
    engine.OnValue(pLoad, 44.0f, false, 300);
    engine.OnValue(pSpeed, 1075.0f, false, 300);
    EXPECT_EQ(engine.Cell(300), (MapCell{0, 0}));
    EXPECT_EQ(engine.TrailStrength({0, 0}, 300), 0.0);
    EXPECT_EQ(engine.TrailStrength({1, 1}, 300), 1.0);

    // Another map forgets everything.
    engine.SetMap(&KnockCounts());
    EXPECT_FALSE(engine.Cell(300));
    EXPECT_FALSE(engine.HasAnythingToDraw(300));
}

TEST(EngineCell, OneParameterOnBothAxes)
{
    MemoryMapDef diagonal = KnockCounts();
    diagonal.rowAxis = diagonal.columnAxis;
    diagonal.rowLabels = {u"1000", u"2000"};
    CEngineCell engine;
    engine.SetMap(&diagonal);
    EXPECT_TRUE(engine.OnValue(diagonal.columnAxis, 2000.0f, false, 0));
    EXPECT_EQ(engine.Cell(0), (MapCell{1, 7}));
}
