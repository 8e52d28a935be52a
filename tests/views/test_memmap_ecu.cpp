// What the control unit learned between two reads of a map, end to end: the
// real SSM1 protocol over the simulated ECU's pseudo-terminal, whose learned
// knock counts and spark trims the test alters between the reads.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/EventLoopWait.h"
#include "tests/support/QtPrinters.h"
#include "tools/ecusim/EcuAddresses.h"
#include "views/MemMapView.h"
#include "EcuSimRig.h"

namespace {

// The link's start-up and a whole map, with room for a loaded machine.
constexpr int LINK_AND_MAP_MS = 20000;

class MemMapEcuTest : public SimulatedEcuTest {
protected:
    MemMapEcuTest() : SimulatedEcuTest({.paced = false}) {}
    void SetUp() override
    {
        SimulatedEcuTest::SetUp();
        if (HasFatalFailure())
            return;
        view.SetLinks({.pProtocol = pSsm1.get()});
        view.resize(1000, 400);
        view.show();
        ASSERT_TRUE(pSsm1->Connect());
        ASSERT_TRUE(WaitForCondition([&] { return pSsm1->IsConnected(); }, LINK_AND_MAP_MS));
    }
    void TearDown() override
    {
        view.SetLinks({});
        SimulatedEcuTest::TearDown();
    }

    // Reads the map and waits until every cell holds a text again.
    bool ReadWhole()
    {
        view.Refresh();
        return WaitForCondition(
            [&] {
                for (int r = 1; r <= EcuAddr::MAP_ROWS; ++r)
                    for (int c = 1; c <= EcuAddr::MAP_COLUMNS; ++c)
                        if (view.GetListText(r, c).isEmpty())
                            return false;
                return pSsm1->PendingRequests().empty();
            },
            LINK_AND_MAP_MS);
    }
    QTableWidgetItem* Item(int row, int col) { return view.GetList().item(row + 1, col + 1); }
    static std::uint16_t Cell(std::uint16_t base, int row, int col)
    {
        return static_cast<std::uint16_t>(base + row * EcuAddr::MAP_COLUMNS + col);
    }

    CMemMapView view;
};

}  // namespace

TEST_F(MemMapEcuTest, ASecondReadShowsWhatTheEcuLearnedMeanwhile)
{
    view.SetMap(&FirstEmbeddedModule().memoryMaps.at(2));
    ASSERT_TRUE(ReadWhole());
    // The simulated car has knocked at high load, 1600 to 3000 RPM.
    EXPECT_EQ(view.GetListText(11, 6), QString::number(sim.Peek(Cell(EcuAddr::MAP_KNOCK_COUNTS, 10, 5))));
    const std::uint8_t before = sim.Peek(Cell(EcuAddr::MAP_KNOCK_COUNTS, 10, 5));

    // Meanwhile: three more counts there, a first one at idle load, and a
    // count that the ECU let go of.
    sim.Poke(Cell(EcuAddr::MAP_KNOCK_COUNTS, 10, 5), static_cast<std::uint8_t>(before + 3));
    sim.Poke(Cell(EcuAddr::MAP_KNOCK_COUNTS, 0, 0), 1);
    const std::uint8_t other = sim.Peek(Cell(EcuAddr::MAP_KNOCK_COUNTS, 9, 6));
    ASSERT_GT(other, 0);
    sim.Poke(Cell(EcuAddr::MAP_KNOCK_COUNTS, 9, 6), static_cast<std::uint8_t>(other - 1));
    ASSERT_TRUE(ReadWhole());

    EXPECT_EQ(view.GetListText(11, 6), "+3");
    EXPECT_TRUE(Item(10, 5)->font().bold());
    EXPECT_EQ(Item(10, 5)->toolTip(), QString("was %1").arg(before));
    EXPECT_EQ(view.GetListText(1, 1), "+1");
    EXPECT_EQ(Item(0, 0)->toolTip(), "was 0");
    EXPECT_EQ(view.GetListText(10, 7), "-1");
    EXPECT_EQ(Item(9, 6)->toolTip(), QString("was %1").arg(other));
    int marked = 0;
    for (int r = 0; r < EcuAddr::MAP_ROWS; ++r)
        for (int c = 0; c < EcuAddr::MAP_COLUMNS; ++c)
            marked += Item(r, c)->font().bold() ? 1 : 0;
    EXPECT_EQ(marked, 3);
    // The export holds the values the ECU holds now, not the changes.
    const std::string csv = view.ExportText();
    EXPECT_NE(csv.find("\n100,0,0,0,0,0," + std::to_string(before + 3) + ","), std::string::npos) << csv;

    // Nothing learned until the next read: no marks.
    ASSERT_TRUE(ReadWhole());
    EXPECT_EQ(view.GetListText(11, 6), QString::number(before + 3));
    EXPECT_FALSE(Item(10, 5)->font().bold());
}
