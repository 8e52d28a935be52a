// The live chart beside the list in a splitter, at the window's size: a
// marker set by a click leaves the pane's width alone, the figures table
// names its channels (elided in the middle, whole in the tip) with its
// columns fitted, a parameter keeps its colour when another is unticked, and
// the log viewer's channel list refuses a strip of three units with a word.
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <qcustomplot.h>

#include "LogViewRig.h"
#include "logfile/LogSampleSource.h"
#include "views/ChannelList.h"
#include "views/CursorTable.h"
#include "views/ElidedLabel.h"
#include "views/LiveChart.h"
#include "views/StripChart.h"

namespace {

// The row between Engine Speed and Coolant Temperature in the first group.
constexpr int ROW_BETWEEN = 1;

class ChartReadableTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        chart = new CLiveChart;
        chart->SetClock([this] { return now; });
        splitter.addWidget(new QWidget);
        splitter.addWidget(chart);
        splitter.resize(615, 420);  // the right of an 820 px window
        splitter.setSizes({250, 360});
        splitter.show();
        chart->Follow(&view);
    }
    void TearDown() override
    {
        chart->Follow(nullptr);
        LogViewTest::TearDown();
    }
    void ShowValues(int count)
    {
        LinkUp();
        for (int i = 0; i < count; ++i) {
            now += 0.2;
            Reply(static_cast<std::uint8_t>(40 + i % 50));
        }
        chart->Redraw();
        QApplication::processEvents();
    }

    double now = 36000.0;
    QSplitter splitter;
    CLiveChart* chart = nullptr;
};

}  // namespace

TEST_F(ChartReadableTest, AMarkerClickLeavesThePaneWidthAlone)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    ShowValues(60);
    const QList<int> before = splitter.sizes();
    QCustomPlot* pPlot = chart->Chart()->Plot();
    const QPoint at(pPlot->width() / 2, pPlot->height() / 3);
    QTest::mouseMove(pPlot, at);
    QTest::mouseClick(pPlot, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(pPlot, at + QPoint(40, 0));
    QApplication::processEvents();
    ASSERT_TRUE(chart->Chart()->Marker().has_value());
    EXPECT_TRUE(chart->Cursors()->Summary()->text().contains("Between:"));
    EXPECT_EQ(splitter.sizes(), before);
    EXPECT_LE(chart->minimumSizeHint().width(), before.at(1));
}

TEST_F(ChartReadableTest, TheFiguresTableNamesItsChannels)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    ShowValues(20);
    QTableWidget* pTable = chart->Cursors()->Table();
    const QTableWidgetItem* pName = pTable->item(1, 0);
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->toolTip(), pName->text());
    EXPECT_EQ(pTable->textElideMode(), Qt::ElideMiddle);
    // At least a dozen characters of the name show, and every figure fits.
    EXPECT_GE(pTable->columnWidth(0), pTable->fontMetrics().averageCharWidth() * 12);
    int total = 0;
    for (int column = 0; column < pTable->columnCount(); ++column)
        total += pTable->columnWidth(column);
    EXPECT_LE(total, std::max(pTable->viewport()->width(), pTable->fontMetrics().averageCharWidth() * 12 + 400));
}

TEST_F(ChartReadableTest, AParameterKeepsItsColourWhenAnotherIsUnticked)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_BETWEEN);
    Check(ROW_COOLANT);
    auto colourOf = [&](const char* name) {
        for (int i = 0; i < chart->Chart()->Plot()->graphCount(); ++i)
            if (chart->Chart()->Plot()->graph(i)->name().startsWith(QString::fromLatin1(name)))
                return chart->Chart()->Plot()->graph(i)->pen().color();
        return QColor();
    };
    const QColor coolant = colourOf("Coolant Temperature");
    ASSERT_TRUE(coolant.isValid());
    Check(ROW_ENGINE_SPEED, false);
    Check(ROW_BETWEEN, false);
    EXPECT_EQ(colourOf("Coolant Temperature"), coolant);
    Check(ROW_ENGINE_SPEED);
    EXPECT_NE(colourOf("Engine Speed"), coolant);
}

TEST(ChannelListCombine, AThirdUnitIsRefusedWithAWord)
{
    LogData log;
    log.times = {0.0, 1.0};
    for (const auto& [name, unit] : {std::pair{"Engine Speed", "RPM"}, std::pair{"AFR", "AFR"},
                                     std::pair{"Battery", "V"}, std::pair{"Idle Speed", "rpm"}}) {
        LogChannel& channel = log.channels.emplace_back();
        channel.name = name;
        channel.unit = unit;
        channel.values = {1.0, 2.0};
    }
    LogSegment segment;
    segment.rowCount = 2;
    segment.channels = {0, 1, 2, 3};
    log.segments.push_back(segment);
    CLogSampleSource source(std::move(log));
    CStripLayout layout;
    layout.Reset(source.ChannelCount());
    CChannelList list(layout);
    list.SetSource(&source);
    auto select = [&](std::initializer_list<int> rows) {
        list.Tree()->clearSelection();
        for (int row : rows)
            list.Tree()->topLevelItem(row)->setSelected(true);
    };
    select({0, 1, 3});  // RPM, AFR and rpm again: two units
    list.CombineSelected();
    EXPECT_EQ(list.Refusal(), "");
    EXPECT_EQ(layout.Strips().front(), (std::vector<std::size_t>{0, 1, 3}));
    select({0, 2});  // a third unit
    list.CombineSelected();
    EXPECT_EQ(list.Refusal(),
              "Not combined: a strip has an axis on each side, so it shows two units at most (here RPM, AFR, V).");
    EXPECT_EQ(layout.StripNumber(2), 2);
}

// Log Setup's OK with the same vehicle and units lists the same group again:
// the chart keeps what it drew. Other units start the channels afresh.
TEST_F(ChartReadableTest, TheSameGroupAgainKeepsTheChartsHistory)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    ShowValues(30);
    ASSERT_EQ(chart->Source().ChannelCount(), 2u);
    const std::size_t speedSamples = chart->Source().Ring(0).Times().size();
    const std::size_t coolantSamples = chart->Source().Ring(1).Times().size();
    ASSERT_GT(speedSamples, 0u);
    ASSERT_GT(coolantSamples, 0u);

    view.SetGroup(view.GetGroup());
    ASSERT_EQ(chart->Source().ChannelCount(), 2u);
    EXPECT_EQ(chart->Source().Ring(0).Times().size(), speedSamples);
    EXPECT_EQ(chart->Source().Ring(1).Times().size(), coolantSamples);

    // Imperial units: the coolant's °F are another channel; RPM stays RPM.
    view.SetLinks({.pProtocol = &protocol, .bImperialUnits = true});
    view.SetGroup(view.GetGroup());
    EXPECT_EQ(chart->Source().Ring(0).Times().size(), speedSamples);
    EXPECT_EQ(chart->Source().Ring(1).Times().size(), 0u);
}
