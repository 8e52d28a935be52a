// A map cell shows the value the control unit holds: a spark advance trim in
// steps of 0.25 written as 12.3 is held as 12.25, and the cell, its tip, the
// legend and the export all say 12.25, where the parameter's one decimal
// would say 12.2. The live data list keeps the parameter's decimals.
#include <QTest>

#include <gtest/gtest.h>

#include "definitions/MapText.h"
#include "tests/support/CsvLines.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/FakeOBDProtocol.h"
#include "tests/support/QtPrinters.h"
#include "views/MemMapView.h"
#include "views/ValueText.h"

namespace {

constexpr int SPARK_TRIM_BASE = 0x1690;
constexpr int SPARK_TRIM_CELLS = 11 * 16;
constexpr int FUEL_TRIM_BASE = 0x1670;

const MemoryMapDef& Map(int index)
{
    return FirstEmbeddedModule().memoryMaps.at(static_cast<std::size_t>(index));
}

class MemMapDigitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.SetLinks({.pProtocol = &protocol});
        protocol.SetConnected(true);
        view.resize(900, 400);
        view.show();
    }
    void TearDown() override
    {
        view.SetLinks({});
        DispatchMessages();
    }
    QTableWidgetItem* Item(int row, int col) { return view.GetList().item(row + 1, col + 1); }
    void TypeInto(int row, int col, const QString& text)
    {
        const QPoint pos =
            view.GetList().visualRect(view.GetList().model()->index(row + 1, col + 1)).center();
        QWidget* pViewport = view.GetList().viewport();
        QTest::mousePress(pViewport, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(pViewport, Qt::LeftButton, Qt::NoModifier, pos);
        view.GetEdit().selectAll();
        QTest::keyClicks(&view.GetEdit(), text);
        QTest::keyClick(&view.GetEdit(), Qt::Key_Return);
    }

    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CMemMapView view;
};

}  // namespace

TEST_F(MemMapDigitsTest, AWrittenQuarterShowsInTheCellItsTipAndTheExport)
{
    for (int i = 0; i < SPARK_TRIM_CELLS; ++i)
        protocol.memory[SPARK_TRIM_BASE + i] = static_cast<std::uint8_t>(-4);  // -1.0
    view.SetMap(&Map(1));
    view.Refresh();
    DispatchMessages();
    ASSERT_EQ(view.GetListText(3, 6), "-1.0");

    TypeInto(2, 5, "12.3");
    DispatchMessages();
    EXPECT_EQ(protocol.memory[SPARK_TRIM_BASE + 37], 49);  // the nearest step, 12.25
    EXPECT_EQ(view.GetListText(3, 6), "12.25");
    EXPECT_EQ(Item(2, 5)->toolTip(), "12.25 \u00B0BTDC");
    EXPECT_EQ(Item(0, 0)->toolTip(), "-1.0 \u00B0BTDC");

    const auto lines = CsvLines(view.ExportText());
    ASSERT_EQ(lines.size(), 5u + 1u + 11u);
    EXPECT_EQ(lines[8][6], "12.25");
    EXPECT_EQ(lines[8][5], "-1.0");

    // Read again: the change since the last read is told in the same digits.
    protocol.memory[SPARK_TRIM_BASE + 37] = 51;  // 12.75
    view.Refresh();
    DispatchMessages();
    EXPECT_EQ(view.GetListText(3, 6), "+0.5");
    EXPECT_EQ(Item(2, 5)->toolTip(), "was 12.25");
}

// Each map's cells against what the parameter's decimals alone would show:
// the step wins only where it needs more digits.
TEST(MapCellText, TheStepWinsWhereItNeedsMoreDigits)
{
    const ParameterDef& spark = *Map(1).cell;
    const ParameterDef& knock = *Map(2).cell;
    const ParameterDef& fuel = *Map(0).cell;
    struct Case {
        const ParameterDef& cell;
        std::uint8_t raw;
        const char* text;
        const char* listText;  // the live data list's, with the parameter's decimals
    };
    const Case cases[] = {
        {spark, 49, "12.25", "12.2"},        {spark, 50, "12.5", "12.5"},
        {spark, 0xFC, "-1.0", "-1.0"},       {spark, 0xF3, "-3.25", "-3.2"},
        {spark, 0, "0.0", "0.0"},            {knock, 17, "17", "17"},
        {fuel, 5, "1.953", "2.0"},           {fuel, 0xFE, "-0.781", "-0.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const float value = c.cell.RawToValue(c.raw, false);
        EXPECT_EQ(FormatMapCellValue(c.cell, value, false), c.text);
        EXPECT_EQ(FormatValueText(value, c.cell.decimals), c.listText);
    }
}

TEST_F(MemMapDigitsTest, FuelTrimCellsShowTheirThousandths)
{
    protocol.memory[FUEL_TRIM_BASE] = 5;
    view.SetMap(&Map(0));
    view.Refresh();
    DispatchMessages();
    EXPECT_EQ(view.GetListText(1, 1), "1.953");
}
