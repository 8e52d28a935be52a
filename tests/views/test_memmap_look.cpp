// The memory map view's cells against a fake vehicle protocol: heat colours
// by the cells' values with their legend, the change since the previous read
// after a refresh, and the CSV export read back.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "tests/support/CommaLocale.h"
#include "tests/support/CsvLines.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/FakeOBDProtocol.h"
#include "tests/support/QtPrinters.h"
#include "views/HeatLegend.h"
#include "views/MemMapView.h"

namespace {

constexpr int SPARK_TRIM_BASE = 0x1690;
constexpr int KNOCK_COUNTS_BASE = 0x1740;
constexpr int COLUMNS = 16;

const MemoryMapDef& Map(int index)
{
    return FirstEmbeddedModule().memoryMaps.at(static_cast<std::size_t>(index));
}

// A map view whose export goes to a file of the test's choosing.
class CTestMemMapView : public CMemMapView {
public:
    QString strExportPath;

protected:
    QString PromptExportPath(const QString&) override { return strExportPath; }
};

class MemMapLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.SetLinks({.pProtocol = &protocol});
        protocol.SetConnected(true);
        view.resize(1000, 400);
        view.show();
    }
    void TearDown() override
    {
        view.SetLinks({});
        DispatchMessages();
    }

    // Shows the map and reads it; the fake protocol answers at once.
    void ShowAndRead(int mapIndex)
    {
        view.SetMap(&Map(mapIndex));
        view.Refresh();
        DispatchMessages();
    }
    void Refresh()
    {
        view.Refresh();
        DispatchMessages();
    }
    void Post(std::uint32_t message, WPARAM wParam, LPARAM lParam)
    {
        PostMessage(view.GetHwnd(), message, wParam, lParam);
        DispatchMessages();
    }
    QString Text(int row, int col) const { return view.GetListText(row + 1, col + 1); }
    QTableWidgetItem* Item(int row, int col) { return view.GetList().item(row + 1, col + 1); }
    QStyleOptionViewItem Style(int row, int col) const
    {
        QStyleOptionViewItem option;
        view.StyleCell(row + 1, col + 1, option);
        return option;
    }
    QColor Background(int row, int col) const { return Style(row, col).backgroundBrush.color(); }
    QColor TextColour(int row, int col) const { return Style(row, col).palette.color(QPalette::Text); }

    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CTestMemMapView view;
};

}  // namespace

TEST_F(MemMapLookTest, SignedCellsDivergeAroundZeroWithReadableText)
{
    // Spark trims in quarter degrees: -3.5, -0.5, 0 everywhere else, +1.0.
    protocol.memory[SPARK_TRIM_BASE + 0] = std::uint8_t(-14);
    protocol.memory[SPARK_TRIM_BASE + 1] = std::uint8_t(-2);
    protocol.memory[SPARK_TRIM_BASE + 2] = 4;
    ShowAndRead(1);

    EXPECT_TRUE(view.HeatScale().IsDiverging());
    EXPECT_EQ(view.HeatScale().Low(), -3.5);
    EXPECT_EQ(view.HeatScale().High(), 3.5);
    EXPECT_EQ(view.Legend()->HighText(), "3.5");
    EXPECT_EQ(view.Legend()->LowText(), "-3.5");
    EXPECT_TRUE(view.Legend()->isVisible());

    EXPECT_EQ(Background(0, 3), QColor(Qt::white));  // 0: white
    const QColor coldest = Background(0, 0);
    const QColor cool = Background(0, 1);
    const QColor warm = Background(0, 2);
    EXPECT_GT(coldest.blue(), coldest.red());
    EXPECT_GT(cool.blue(), cool.red());
    EXPECT_GT(warm.red(), warm.blue());
    // Further from 0 is darker.
    EXPECT_LT(coldest.lightness(), cool.lightness());
    // Dark cells take light text, light ones dark text.
    EXPECT_EQ(TextColour(0, 0), QColor(Qt::white));
    EXPECT_EQ(TextColour(0, 1), QColor(Qt::black));
    EXPECT_EQ(TextColour(0, 3), QColor(Qt::black));
    // Header cells are never coloured.
    QStyleOptionViewItem header;
    view.StyleCell(0, 1, header);
    EXPECT_EQ(header.backgroundBrush.style(), Qt::NoBrush);
}

TEST_F(MemMapLookTest, CountsRunFromLowToHighAndColoursCanBeTurnedOff)
{
    protocol.memory[KNOCK_COUNTS_BASE + 5 * COLUMNS + 6] = 40;
    protocol.memory[KNOCK_COUNTS_BASE + 5 * COLUMNS + 7] = 10;
    ShowAndRead(2);

    EXPECT_FALSE(view.HeatScale().IsDiverging());
    EXPECT_EQ(view.Legend()->LowText(), "0");
    EXPECT_EQ(view.Legend()->HighText(), "40");
    const QColor none = Background(0, 0);
    const QColor some = Background(5, 7);
    const QColor most = Background(5, 6);
    EXPECT_GT(none.lightness(), some.lightness());
    EXPECT_GT(some.lightness(), most.lightness());

    // The selection still shows on colours: tinted, and blue on plain cells.
    QTest::mouseClick(view.GetList().viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.GetList().visualRect(view.GetList().model()->index(6, 8)).center());
    EXPECT_NE(Background(5, 7), some);

    view.SetHeatColours(false);
    EXPECT_EQ(Style(5, 6).backgroundBrush.style(), Qt::NoBrush);
    EXPECT_EQ(TextColour(5, 7), QColor(0, 0, 255));
    EXPECT_EQ(TextColour(5, 6), QColor(0, 0, 0));
    EXPECT_FALSE(view.Legend()->isVisible());
    view.SetHeatColours(true);
    EXPECT_TRUE(view.Legend()->isVisible());
}

TEST_F(MemMapLookTest, ARefreshMarksWhatChangedSinceThePreviousRead)
{
    protocol.memory[SPARK_TRIM_BASE + 37] = std::uint8_t(-4);  // -1.0
    protocol.memory[SPARK_TRIM_BASE + 38] = 8;                 // 2.0
    ShowAndRead(1);
    EXPECT_EQ(Text(2, 5), "-1.0");
    EXPECT_FALSE(Item(2, 5)->font().bold());

    protocol.memory[SPARK_TRIM_BASE + 37] = std::uint8_t(-2);  // -0.5: learned half a degree back
    protocol.memory[SPARK_TRIM_BASE + 38] = 0;                 // 0.0
    Refresh();
    EXPECT_EQ(Text(2, 5), "+0.5");
    EXPECT_TRUE(Item(2, 5)->font().bold());
    EXPECT_EQ(Item(2, 5)->toolTip(), "was -1.0");
    EXPECT_EQ(Text(2, 6), "-2.0");
    EXPECT_EQ(Item(2, 6)->toolTip(), "was 2.0");
    EXPECT_EQ(Text(2, 7), "0.0");  // unchanged: its value, plain
    EXPECT_FALSE(Item(2, 7)->font().bold());
    EXPECT_EQ(Item(2, 7)->toolTip(), "0.0 \u00B0BTDC");
    // The colours follow the values now held, not the changes.
    EXPECT_GT(Background(2, 5).blue(), Background(2, 5).red());

    // A confirmed write shows what the control unit holds, plainly.
    protocol.memory[SPARK_TRIM_BASE + 38] = 12;
    Post(WM_PROTOCOL_WRITE_ADDRESS, 12, SPARK_TRIM_BASE + 38);
    EXPECT_EQ(Text(2, 6), "3.0");
    EXPECT_FALSE(Item(2, 6)->font().bold());

    // The next read without change (the write is what the cell held): the
    // marks are gone.
    Refresh();
    EXPECT_EQ(Text(2, 5), "-0.5");
    EXPECT_FALSE(Item(2, 5)->font().bold());
    EXPECT_EQ(Item(2, 5)->toolTip(), "-0.5 \u00B0BTDC");
    EXPECT_EQ(Text(2, 6), "3.0");

    // Another map starts without a previous read.
    protocol.memory[KNOCK_COUNTS_BASE] = 7;
    ShowAndRead(2);
    EXPECT_EQ(Text(0, 0), "7");
    EXPECT_FALSE(Item(0, 0)->font().bold());
}

TEST_F(MemMapLookTest, ExportWritesTheShownMapAsCsvWithAPoint)
{
    CCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << CCommaLocale::MISSING;
    protocol.memory[SPARK_TRIM_BASE + 0] = std::uint8_t(-10);  // -2.5
    protocol.memory[SPARK_TRIM_BASE + 175] = 3;                 // 0.75, as the ECU holds it
    ShowAndRead(1);
    // Marks on screen do not reach the file: it holds the values.
    protocol.memory[SPARK_TRIM_BASE + 0] = std::uint8_t(-12);  // -3.0
    Refresh();
    ASSERT_EQ(Text(0, 0), "-0.5");

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vorneth-map-export-" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    view.strExportPath = QString::fromStdString(path);
    view.Export();
    QFile file(view.strExportPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    file.close();
    std::filesystem::remove(path);
    EXPECT_EQ(text, view.ExportText());

    const std::vector<std::vector<std::string>> lines = CsvLines(text);
    ASSERT_EQ(lines.size(), 5u + 1u + 11u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Map", "Memory - Spark Advance Trim"}));
    EXPECT_EQ(lines[1][0], "Read");
    const QDateTime readAt = QDateTime::fromString(QString::fromStdString(lines[1][1]), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(readAt.isValid()) << lines[1][1];
    EXPECT_LE(std::abs(readAt.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(lines[2], (std::vector<std::string>{"Rows", "Engine Load - %"}));
    EXPECT_EQ(lines[3], (std::vector<std::string>{"Columns", "Engine Speed - RPM"}));
    EXPECT_EQ(lines[4], (std::vector<std::string>{"Cells", "Spark Advance Trim - \xC2\xB0" "BTDC"}));
    ASSERT_EQ(lines[5].size(), 17u);
    EXPECT_EQ(lines[5][0], "");
    for (int c = 0; c < COLUMNS; ++c)
        EXPECT_EQ(lines[5][static_cast<std::size_t>(c) + 1], view.GetListText(0, c + 1).toStdString());
    for (int r = 0; r < 11; ++r) {
        ASSERT_EQ(lines[6 + static_cast<std::size_t>(r)].size(), 17u);
        EXPECT_EQ(lines[6 + static_cast<std::size_t>(r)][0], view.GetListText(r + 1, 0).toStdString());
    }
    EXPECT_EQ(lines[6][1], "-3.0");
    EXPECT_EQ(lines[6][2], "0.0");
    EXPECT_EQ(lines[16][16], "0.75");
}
