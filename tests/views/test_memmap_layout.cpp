// The memory map view in a small pane: the row and column labels stay while
// the cells scroll (and a click on them still finds the header), the cell
// editor moves with its cell, and the colour scale's ends leave a few
// far-off values beyond them.
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/FakeOBDProtocol.h"
#include "tests/support/QtPrinters.h"
#include "views/HeatLegend.h"
#include "views/MemMapView.h"

namespace {

constexpr int SPARK_TRIM_BASE = 0x1690;
constexpr int SPARK_TRIM_CELLS = 11 * 16;

const MemoryMapDef& SparkTrims()
{
    return FirstEmbeddedModule().memoryMaps.at(1);
}

class MemMapLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.SetLinks({.pProtocol = &protocol});
        protocol.SetConnected(true);
        view.resize(360, 180);
        view.show();
        view.SetMap(&SparkTrims());
        view.Refresh();
        DispatchMessages();
    }
    void TearDown() override
    {
        view.SetLinks({});
        DispatchMessages();
    }
    CGridCtrl::CGridChild& List() { return view.GetList(); }
    QRect CellRect(int row, int col) { return List().visualRect(List().model()->index(row, col)); }
    void ScrollToEnd()
    {
        List().verticalScrollBar()->setValue(List().verticalScrollBar()->maximum());
        List().horizontalScrollBar()->setValue(List().horizontalScrollBar()->maximum());
    }

    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CMemMapView view;
};

}  // namespace

TEST_F(MemMapLayoutTest, TheLabelsStayWhileTheCellsScroll)
{
    ASSERT_GT(List().verticalScrollBar()->maximum(), 0);
    ASSERT_GT(List().horizontalScrollBar()->maximum(), 0);
    ScrollToEnd();
    // The first data row and column went out of sight under the labels.
    EXPECT_LT(CellRect(1, 1).bottom(), List().rowHeight(0));
    EXPECT_LT(CellRect(1, 1).right(), List().columnWidth(0));

    // The frozen row shows the column labels of the cells now under them,
    // the frozen column the row labels of theirs.
    QTableView* pRow = List().FrozenRow();
    QTableView* pColumn = List().FrozenColumn();
    ASSERT_TRUE(pRow->isVisible());
    ASSERT_TRUE(pColumn->isVisible());
    EXPECT_EQ(pRow->geometry().top(), List().viewport()->geometry().top());
    EXPECT_EQ(pRow->height(), List().rowHeight(0));
    EXPECT_EQ(pColumn->width(), List().columnWidth(0));
    const QPoint lastCell = CellRect(11, 16).center();
    const QModelIndex label = pRow->indexAt(QPoint(lastCell.x(), pRow->height() / 2));
    EXPECT_EQ(label.row(), 0);
    EXPECT_EQ(label.column(), 16);
    EXPECT_EQ(label.data().toString(), "6375");
    const QModelIndex rowLabel = pColumn->indexAt(QPoint(pColumn->width() / 2, lastCell.y()));
    EXPECT_EQ(rowLabel.column(), 0);
    EXPECT_EQ(rowLabel.row(), 11);
    EXPECT_EQ(rowLabel.data().toString(), "100");

    // A click on a label picks the label, not the cell scrolled under it.
    QTest::mousePress(List().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(lastCell.x(), 2));
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(lastCell.x(), 2));
    EXPECT_EQ(List().m_nAnchorRow, 0);
    EXPECT_EQ(List().m_nAnchorCol, 16);
    // Nothing scrolled on the click.
    EXPECT_EQ(List().verticalScrollBar()->value(), List().verticalScrollBar()->maximum());
}

TEST_F(MemMapLayoutTest, TheEditorOpensOverItsCellAndMovesWithIt)
{
    const int scroll = List().verticalScrollBar()->maximum();
    ASSERT_GT(scroll, 0);
    const QPoint pos = CellRect(4, 3).center();
    QTest::mousePress(List().viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    ASSERT_TRUE(view.GetEdit().isVisible());
    EXPECT_EQ(List().verticalScrollBar()->value(), 0);  // opening scrolled nothing
    EXPECT_TRUE(view.GetEdit().geometry().contains(CellRect(4, 3).center()));

    List().verticalScrollBar()->setValue(scroll);
    EXPECT_TRUE(view.GetEdit().isVisible());
    EXPECT_TRUE(view.GetEdit().geometry().contains(CellRect(4, 3).center()));
    EXPECT_EQ(view.GetEdit().geometry().left(), CellRect(4, 3).left());
}

// One value written far off the learned trims (12.25 among -0.5 to -3.5)
// leaves the scale on the trims: the ends are the 2nd and 98th percentiles,
// and the legend says that a value lies beyond.
TEST_F(MemMapLayoutTest, AFarOffValueLiesBeyondTheScale)
{
    for (int i = 0; i < SPARK_TRIM_CELLS; ++i)
        protocol.memory[SPARK_TRIM_BASE + i] = static_cast<std::uint8_t>(-(2 + i % 13));  // -0.5 .. -3.5
    protocol.memory[SPARK_TRIM_BASE + 40] = 49;                                           // 12.25
    view.Refresh();
    DispatchMessages();
    const CHeatScale& scale = view.HeatScale();
    EXPECT_EQ(scale.Low(), -3.5);
    EXPECT_EQ(scale.High(), 3.5);
    EXPECT_EQ(scale.CountAbove(), 1);
    EXPECT_EQ(scale.CountBelow(), 0);
    EXPECT_EQ(view.Legend()->AboveText(), "1 above");
    EXPECT_EQ(view.Legend()->BelowText(), "");
    EXPECT_FALSE(view.Legend()->toolTip().isEmpty());
    // A trim of -3.0 is coloured clearly, not washed out to white.
    EXPECT_LT(scale.Colour(-3.0).red(), 200);
}

TEST(HeatScaleEnds, PercentilesAndTheirFallBack)
{
    struct Case {
        const char* name;
        std::vector<std::optional<double>> values;
        bool bDiverging;
        double low, high;
        int below, above;
    };
    std::vector<std::optional<double>> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(double(i));
    std::vector<std::optional<double>> mostlyZero(176, 0.0);
    mostlyZero[0] = -3.5;
    mostlyZero[1] = 1.0;
    const Case cases[] = {
        {"2nd and 98th of 1..100", hundred, false, 2.0, 98.0, 1, 2},
        {"few values: all of them", {1.0, 5.0, 3.0}, false, 1.0, 5.0, 0, 0},
        {"ends that meet fall back to the whole range", mostlyZero, true, -3.5, 3.5, 0, 0},
        {"empty", {}, false, 0.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CHeatScale scale = CHeatScale::ForValues(c.values, c.bDiverging, true);
        EXPECT_EQ(scale.Low(), c.low);
        EXPECT_EQ(scale.High(), c.high);
        EXPECT_EQ(scale.CountBelow(), c.below);
        EXPECT_EQ(scale.CountAbove(), c.above);
    }
    // Untrimmed, the whole range as before.
    EXPECT_EQ(CHeatScale::ForValues(hundred, false).High(), 100.0);
}
