// The strips as a user reads them, on the offscreen platform: each names its
// channels in a header above its data, never over it; value ticks fit the
// strip and carry the channel's decimals; noise stays a thin band; samples
// show as dots by one rule; mark labels on the time axis never cover each
// other; the time axis stays in view while many strips scroll; the wheel
// scrolls or zooms; zooming out stops at the ends of the data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <string>

#include <qcustomplot.h>

#include "logfile/LogSampleSource.h"
#include "views/StripChart.h"
#include "views/StripLegendItem.h"
#include "views/StripValueTicker.h"

namespace {

struct ChannelRecipe {
    std::string name;
    std::string unit;
    int decimals;
    std::function<double(std::size_t row)> value;
};

// Rows every `step` seconds from 10:00:00, one column per channel.
CLogSampleSource MakeSource(const std::vector<ChannelRecipe>& recipes, std::size_t rows, double step)
{
    LogData log;
    for (std::size_t row = 0; row < rows; ++row)
        log.times.push_back(36000.0 + static_cast<double>(row) * step);
    for (const ChannelRecipe& recipe : recipes) {
        LogChannel& channel = log.channels.emplace_back();
        channel.name = recipe.name;
        channel.unit = recipe.unit;
        channel.decimals = recipe.decimals;
        for (std::size_t row = 0; row < rows; ++row)
            channel.values.push_back(recipe.value(row));
    }
    LogSegment segment;
    segment.rowCount = rows;
    for (std::size_t i = 0; i < recipes.size(); ++i)
        segment.channels.push_back(i);
    log.segments.push_back(segment);
    log.typicalIntervalSeconds = step;
    return CLogSampleSource(std::move(log));
}

std::vector<ChannelRecipe> Dashboard()
{
    return {
        {"Engine Speed", "RPM", 0, [](std::size_t r) { return 2000 + 1500 * std::sin(r / 40.0); }},
        {"Battery Voltage", "V", 2, [](std::size_t r) { return r % 3 ? 13.90 : 14.00; }},
        {"Coolant Temperature", "\xC2\xB0" "C", 0, [](std::size_t) { return 85.0; }},
    };
}

class StripChartTest : public testing::Test {
protected:
    void Show(const CLogSampleSource& source, QSize size = QSize(800, 500))
    {
        m_chart.resize(size);
        m_chart.show();
        m_chart.SetSource(&source);
        Settle();
    }
    // The strips lay out, then fit their ticks and header names to what
    // they got: two redraws settle them.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            m_chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
            m_chart.TimeAxis()->replot(QCustomPlot::rpImmediateRefresh);
        }
    }
    QCPAxisRect* Rect(int strip) const { return m_chart.Plot()->axisRect(strip); }
    QCPAxis* ValueAxis(int strip) const { return Rect(strip)->axis(QCPAxis::atLeft); }
    void Wheel(QWidget* pTarget, int notches, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(pTarget->width() / 2.0, 30);
        QWheelEvent wheel(at, pTarget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(pTarget, &wheel);
    }

    CStripChart m_chart;
};

TEST_F(StripChartTest, HeadersNameTheChannelsAboveTheirDataNeverOverIt)
{
    const CLogSampleSource source = MakeSource(Dashboard(), 600, 0.25);
    Show(source);
    ASSERT_EQ(m_chart.StripCount(), 3);
    const char* const names[] = {"Engine Speed (RPM)", "Battery Voltage (V)", "Coolant Temperature (\xC2\xB0" "C)"};
    for (int strip = 0; strip < 3; ++strip) {
        SCOPED_TRACE(strip);
        CStripHeader* pHeader = m_chart.Header(strip);
        ASSERT_EQ(pHeader->itemCount(), 1);
        auto* pItem = dynamic_cast<CStripLegendItem*>(pHeader->item(0));
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->ShownText(), QString::fromUtf8(names[strip]));
        // The header ends where the strip's data begin, lined up with them.
        EXPECT_LE(pHeader->outerRect().bottom(), Rect(strip)->rect().top());
        EXPECT_EQ(pHeader->rect().left(), Rect(strip)->rect().left());
        EXPECT_FALSE(pHeader->outerRect().intersects(Rect(strip)->rect()));
    }
    // Channels combined in one strip share its header line.
    m_chart.SetStrips({{0, 2}, {1}});
    Settle();
    EXPECT_EQ(m_chart.Header(0)->itemCount(), 2);
    EXPECT_LE(m_chart.Header(0)->outerRect().bottom(), Rect(0)->rect().top());
}

TEST_F(StripChartTest, ValueTicksFitTheStripAndShowTheChannelsDecimals)
{
    const CLogSampleSource source = MakeSource(Dashboard(), 600, 0.25);
    for (int height : {260, 500, 900}) {
        SCOPED_TRACE(height);
        Show(source, QSize(800, height));
        const int minGap = CStripValueTicker::MinTickGapPixels(ValueAxis(0)->tickLabelFont());
        for (int strip = 0; strip < m_chart.StripCount(); ++strip) {
            const QVector<double> ticks = ValueAxis(strip)->tickVector();
            const QVector<QString> labels = ValueAxis(strip)->tickVectorLabels();
            ASSERT_FALSE(ticks.isEmpty()) << strip;
            const int decimals = source.Channel(static_cast<std::size_t>(strip)).decimals;
            for (int i = 0; i < labels.size(); ++i) {
                const int point = static_cast<int>(labels[i].indexOf(QLatin1Char('.')));
                EXPECT_EQ(point < 0 ? 0 : labels[i].size() - point - 1, decimals) << labels[i].toStdString();
                EXPECT_FALSE(labels[i].startsWith(QStringLiteral("-0")) && labels[i].toDouble() == 0.0);
            }
            // Two lines of room between labels where the strip has it; a
            // short strip closes them up to one line rather than show one tick.
            for (int i = 1; i < ticks.size(); ++i) {
                const double apart =
                    std::abs(ValueAxis(strip)->coordToPixel(ticks[i]) - ValueAxis(strip)->coordToPixel(ticks[i - 1]));
                EXPECT_GE(apart, (height >= 500 ? minGap : minGap / 2) - 1)
                    << "strip " << strip << ": labels crowd each other";
            }
        }
    }
}

TEST_F(StripChartTest, NoiseStaysAThinBandCentredOnTheData)
{
    const CLogSampleSource source = MakeSource(Dashboard(), 600, 0.25);
    Show(source);
    // 13.90 to 14.00 V on a strip at least 1 V high, centred on 13.95.
    const QCPRange battery = ValueAxis(1)->range();
    EXPECT_GE(battery.size(), 1.0 - 1e-9);
    EXPECT_NEAR(battery.center(), 13.95, 1e-9);
    const double band = ValueAxis(1)->coordToPixel(13.90) - ValueAxis(1)->coordToPixel(14.00);
    EXPECT_LE(band, Rect(1)->height() * 0.11) << "0.1 V of ripple filled the strip";
    // A constant coolant temperature sits in the middle of 10 degrees.
    const QCPRange coolant = ValueAxis(2)->range();
    EXPECT_NEAR(coolant.size(), 10.0, 1e-9);
    EXPECT_NEAR(coolant.center(), 85.0, 1e-9);
    // A wide swing keeps its own range.
    const QCPRange speed = ValueAxis(0)->range();
    EXPECT_GT(speed.size(), 3000.0);
    EXPECT_LT(speed.lower, 500.0);
}

TEST_F(StripChartTest, SamplesShowAsDotsByTheirSpacingAlone)
{
    // Ten samples a second for 200 s.
    const CLogSampleSource source = MakeSource(Dashboard(), 2000, 0.1);
    Show(source);
    EXPECT_FALSE(m_chart.DrawsDots(0)) << "200 s on a few hundred pixels";
    m_chart.SetTimeRange(36000.0, 36005.0);
    Settle();
    EXPECT_TRUE(m_chart.DrawsDots(0)) << "samples many pixels apart";
    for (std::size_t channel = 0; channel < 3; ++channel)
        EXPECT_EQ(m_chart.DrawsDots(channel), m_chart.DrawsDots(0)) << "one rule for every strip";
    // A 30 s window over the first seconds of the samples (a live chart just
    // started): few samples in view, but densely spaced ones: no dots.
    m_chart.SetTimeRange(36198.0, 36228.0);
    Settle();
    EXPECT_FALSE(m_chart.DrawsDots(0));
    // One lone sample still shows.
    const CLogSampleSource one = MakeSource(Dashboard(), 1, 0.1);
    m_chart.SetSource(&one);
    Settle();
    EXPECT_TRUE(m_chart.DrawsDots(0));
    m_chart.SetSource(nullptr);
}

TEST_F(StripChartTest, MarkLabelsOnTheTimeAxisNeverCoverEachOther)
{
    const CLogSampleSource source = MakeSource(Dashboard(), 600, 0.25);
    Show(source);
    const QColor green(0, 150, 0), red(200, 0, 0);
    // A recording stopped and started again within a second or two.
    m_chart.SetTimeMarks({{36050.0, QStringLiteral("Recording"), green},
                          {36050.5, QStringLiteral("Stopped"), red},
                          {36051.0, QStringLiteral("Recording"), green},
                          {36052.0, QStringLiteral("Stopped"), red},
                          {36120.0, QStringLiteral("Recording"), green}});
    Settle();
    const auto shown = m_chart.TimeAxis()->ShownMarkLabels();
    ASSERT_GE(shown.size(), 3u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].box.intersects(shown[j].box))
                << shown[i].text.toStdString() << " covers " << shown[j].text.toStdString();
        // Whole, or visibly cut short.
        EXPECT_TRUE(shown[i].text == QStringLiteral("Recording") || shown[i].text == QStringLiteral("Stopped") ||
                    shown[i].text.endsWith(QChar(0x2026)))
            << shown[i].text.toStdString();
    }
    // The last of the close ones and the far one read in full.
    EXPECT_EQ(shown.back().text, QStringLiteral("Recording"));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& label) {
        return label.text == QStringLiteral("Stopped");
    }));
    // A note of the chart's state replaces the axis label while it lasts.
    m_chart.SetTimeAxisNote(QStringLiteral("Paused"));
    EXPECT_EQ(m_chart.TimeAxis()->ShownLabel(), QStringLiteral("Paused"));
    m_chart.SetTimeAxisNote(QString());
    EXPECT_EQ(m_chart.TimeAxis()->ShownLabel(), QStringLiteral("Time of day"));
}

std::vector<ChannelRecipe> TwelveChannels()
{
    std::vector<ChannelRecipe> recipes;
    for (int i = 0; i < 12; ++i)
        recipes.push_back({"Channel " + std::to_string(i + 1), "V", 1, [i](std::size_t r) { return i + (r % 10) * 0.1; }});
    return recipes;
}

TEST_F(StripChartTest, TimeAxisStaysInViewWhileManyStripsScroll)
{
    const CLogSampleSource source = MakeSource(TwelveChannels(), 400, 0.25);
    Show(source, QSize(800, 500));
    QScrollBar* pBar = m_chart.ScrollArea()->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 0) << "twelve strips should not fit in 500 pixels";
    for (int value : {0, pBar->maximum() / 2, pBar->maximum()}) {
        pBar->setValue(value);
        Settle();
        const QRect axis = m_chart.TimeAxis()->geometry();
        EXPECT_TRUE(m_chart.TimeAxis()->isVisible());
        EXPECT_TRUE(m_chart.rect().contains(axis)) << "scrolled to " << value;
        EXPECT_GE(axis.top(), m_chart.ScrollArea()->geometry().bottom());
        EXPECT_FALSE(m_chart.TimeAxis()->Axis()->tickVectorLabels().isEmpty());
    }
    // Its ticks stand under the strips' own time grid.
    const QCPAxis* pStripTime = Rect(0)->axis(QCPAxis::atBottom);
    const QCPAxis* pTime = m_chart.TimeAxis()->Axis();
    EXPECT_EQ(pTime->range(), pStripTime->range());
    EXPECT_NEAR(pTime->coordToPixel(36050.0), pStripTime->coordToPixel(36050.0), 1.0);
}

TEST_F(StripChartTest, WheelScrollsStripsThatDoNotFitAndZoomsWithCtrl)
{
    const CLogSampleSource source = MakeSource(TwelveChannels(), 400, 0.25);
    Show(source, QSize(800, 500));
    QScrollBar* pBar = m_chart.ScrollArea()->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 0);
    const auto range = m_chart.TimeRange();

    Wheel(m_chart.Plot(), -1, Qt::NoModifier);  // towards the user: down the strips
    EXPECT_GT(pBar->value(), 0);
    EXPECT_EQ(m_chart.TimeRange(), range);
    const int scrolled = pBar->value();

    Wheel(m_chart.Plot(), 1, Qt::ControlModifier);
    EXPECT_LT(m_chart.TimeRange().second - m_chart.TimeRange().first, range.second - range.first);
    EXPECT_EQ(pBar->value(), scrolled);
    // Over the time axis the wheel is about time.
    const auto zoomed = m_chart.TimeRange();
    Wheel(m_chart.TimeAxis(), 1, Qt::NoModifier);
    EXPECT_LT(m_chart.TimeRange().second - m_chart.TimeRange().first, zoomed.second - zoomed.first);

    // All strips in view: nothing to scroll, the wheel zooms.
    const CLogSampleSource few = MakeSource(Dashboard(), 400, 0.25);
    Show(few, QSize(800, 700));
    ASSERT_EQ(m_chart.ScrollArea()->verticalScrollBar()->maximum(), 0);
    const auto all = m_chart.TimeRange();
    Wheel(m_chart.Plot(), 1, Qt::NoModifier);
    EXPECT_LT(m_chart.TimeRange().second - m_chart.TimeRange().first, all.second - all.first);
    m_chart.SetSource(nullptr);
}

TEST_F(StripChartTest, ZoomingOutStopsAtTheEndsOfTheData)
{
    const CLogSampleSource source = MakeSource(Dashboard(), 401, 0.25);  // 10:00:00 to 10:01:40
    Show(source);
    const auto all = m_chart.TimeRange();
    ASSERT_EQ(all, std::make_pair(36000.0, 36100.0));
    struct Case {
        const char* what;
        std::pair<double, double> from;
    };
    const Case cases[] = {
        {"near the start", {36000.5, 36010.5}},
        {"near the end", {36095.0, 36099.0}},
        {"in the middle", {36040.0, 36060.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_chart.SetTimeRange(c.from.first, c.from.second);
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(&m_chart, Qt::Key_Minus);
            const auto [from, to] = m_chart.TimeRange();
            EXPECT_GE(from, all.first - 1e-9);
            EXPECT_LE(to, all.second + 1e-9);
        }
        EXPECT_EQ(m_chart.TimeRange(), all) << "enough zooming out shows it all";
    }
    // The wheel's zoom out stops there too.
    m_chart.SetTimeRange(36001.0, 36003.0);
    for (int i = 0; i < 30; ++i)
        Wheel(m_chart.Plot(), -1, Qt::NoModifier);
    EXPECT_EQ(m_chart.TimeRange(), all);
}

TEST_F(StripChartTest, LongNamesAreCutInTheMiddleWithTheWholeNameAsTooltip)
{
    const std::string longName = "Fuel Trim (Full Throttle - Power Enrichment With A Name Too Long To Read)";
    const CLogSampleSource source =
        MakeSource({{longName, "%", 1, [](std::size_t) { return 4.7; }},
                    {"A second channel with an equally long name that needs room", "%", 1,
                     [](std::size_t) { return 1.0; }}},
                   100, 0.25);
    Show(source, QSize(420, 400));
    m_chart.SetStrips({{0, 1}});
    Settle();
    auto* pItem = dynamic_cast<CStripLegendItem*>(m_chart.Header(0)->item(0));
    ASSERT_NE(pItem, nullptr);
    const QString full = QString::fromStdString(longName + " (%)");
    EXPECT_EQ(pItem->FullText(), full);
    EXPECT_TRUE(pItem->ShownText().contains(QChar(0x2026))) << pItem->ShownText().toStdString();
    EXPECT_TRUE(pItem->ShownText().startsWith(QStringLiteral("Fuel")));
    EXPECT_TRUE(pItem->ShownText().endsWith(QStringLiteral("(%)")));
    // The header stays within the strip's width.
    EXPECT_LE(m_chart.Header(0)->outerRect().right(), m_chart.Plot()->width());

    const QPoint at = pItem->outerRect().center();
    QHelpEvent help(QEvent::ToolTip, at, m_chart.Plot()->mapToGlobal(at));
    QApplication::sendEvent(m_chart.Plot(), &help);
    EXPECT_EQ(QToolTip::text(), full);
    QToolTip::hideText();
}

}  // namespace

// However many strips share the height, each shows two value ticks at least.
TEST_F(StripChartTest, EveryStripShowsTwoValueTicksAtLeast)
{
    const CLogSampleSource source = MakeSource(TwelveChannels(), 300, 0.25);
    Show(source, QSize(500, 300));
    ASSERT_EQ(m_chart.StripCount(), 12);
    for (int strip = 0; strip < 12; ++strip) {
        SCOPED_TRACE(strip);
        const QCPRange range = ValueAxis(strip)->range();
        int inRange = 0;
        for (double tick : ValueAxis(strip)->tickVector())
            inRange += range.contains(tick) ? 1 : 0;
        EXPECT_GE(inRange, 2);
    }
}

// A mark just before the start of the range and one at its very end keep
// their labels whole inside the axis.
TEST_F(StripChartTest, MarkLabelsAtTheEndsReadWhole)
{
    const CLogSampleSource source = MakeSource(Dashboard(), 600, 0.25);
    Show(source);
    const auto [from, to] = m_chart.TimeRange();
    m_chart.SetTimeMarks({{from + 0.05, QStringLiteral("Recording"), QColor(0, 150, 0)},
                          {to - 1.0, QStringLiteral("Stopped"), QColor(200, 0, 0)}});
    m_chart.SetTimeRange(from + 0.06, to);  // the first mark now lies just before the range
    Settle();
    const auto shown = m_chart.TimeAxis()->ShownMarkLabels();
    ASSERT_EQ(shown.size(), 2u);
    const QCPAxisRect* pRect = m_chart.TimeAxis()->axisRect();
    for (const auto& label : shown) {
        EXPECT_TRUE(label.text == QStringLiteral("Recording") || label.text == QStringLiteral("Stopped"))
            << label.text.toStdString();
        EXPECT_GE(label.box.left(), pRect->left() - 0.5) << label.text.toStdString();
        EXPECT_LE(label.box.right(), pRect->right() + 1.5) << label.text.toStdString();
    }
}

// Channels of two units combined in one strip read on two axes, the second
// unit's on the right with its own range; each axis names its unit.
TEST_F(StripChartTest, TwoUnitsInAStripHaveAnAxisEach)
{
    const CLogSampleSource source = MakeSource(
        {{"Engine Speed", "RPM", 0, [](std::size_t r) { return 1000.0 + 10.0 * double(r % 300); }},
         {"AFR", "AFR", 2, [](std::size_t r) { return 12.0 + 0.01 * double(r % 300); }}},
        600, 0.25);
    Show(source);
    m_chart.SetStrips({{0, 1}});
    Settle();
    ASSERT_EQ(m_chart.StripCount(), 1);
    QCPAxis* pLeft = ValueAxis(0);
    QCPAxis* pRight = Rect(0)->axis(QCPAxis::atRight);
    EXPECT_TRUE(pRight->visible());
    EXPECT_EQ(pLeft->label(), "RPM");
    EXPECT_EQ(pRight->label(), "AFR");
    EXPECT_EQ(m_chart.Plot()->graph(0)->valueAxis(), pLeft);
    EXPECT_EQ(m_chart.Plot()->graph(1)->valueAxis(), pRight);
    // The air/fuel ratio spans its own axis rather than lying flat at the bottom of the RPM's.
    EXPECT_LT(pRight->range().upper, 20.0);
    EXPECT_GT(pLeft->range().upper, 3000.0);
}
