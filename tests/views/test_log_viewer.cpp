// The log viewer window on the offscreen platform: opening a file shows a
// strip per channel and the channel list; hiding and combining channels
// changes the strips; the cursor and marker fill the table; keys zoom and
// pan; a file it cannot read leaves a message.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QWheelEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <qcustomplot.h>

#include "logfile/LogSampleSource.h"
#include "views/ChannelList.h"
#include "views/CursorTable.h"
#include "views/ElidedLabel.h"
#include "views/LogLoadBar.h"
#include "views/LogViewerWindow.h"
#include "views/ScatterPlot.h"
#include "views/StripChart.h"

namespace {

// Two blocks: A and B at 10 rows a second for 10 s, then after a pause B and
// C. Values: A = row, B = 100 + row, C = 0.5 * row.
std::string DriveLog()
{
    std::string text = "\r\n\r\nTime,\"A\",\"B\"\r\nhh:mm:ss.sss,\"RPM\",\"\xB0"
                       "C\"";
    char line[64];
    for (int row = 0; row < 100; ++row) {
        std::snprintf(line, sizeof line, "\r\n10:00:%02d.%03d,%d,%d", row / 10, row % 10 * 100, row, 100 + row);
        text += line;
    }
    text += "\r\n\r\nTime,\"B\",\"C\"\r\nhh:mm:ss.sss,\"\xB0"
            "C\",\"\"";
    for (int row = 100; row < 200; ++row) {
        std::snprintf(line, sizeof line, "\r\n10:01:%02d.%03d,%d,%.1f", (row - 100) / 10, row % 10 * 100, 100 + row,
                      0.5 * row);
        text += line;
    }
    return text;
}

class LogViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("vorneth-viewer-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv"))
                     .string();
        Write(DriveLog());
        m_window.resize(1000, 700);
        m_window.show();
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    void Write(const std::string& bytes) { std::ofstream(m_path, std::ios::binary) << bytes; }

    void Open()
    {
        const auto error = m_window.OpenFile(QString::fromStdString(m_path));
        ASSERT_FALSE(error) << error->toStdString();
        Chart().Plot()->replot(QCustomPlot::rpImmediateRefresh);
    }

    CStripChart& Chart() { return *m_window.Chart(); }
    QTableWidget& Table() { return *m_window.Cursors()->Table(); }
    QTreeWidget& List() { return *m_window.Channels()->Tree(); }

    // The x pixel of a time on the plot.
    int PixelOf(double time)
    {
        return static_cast<int>(std::lround(Chart().Plot()->axisRect(0)->axis(QCPAxis::atBottom)->coordToPixel(time)));
    }

    std::string m_path;
    CLogViewerWindow m_window;
};

TEST_F(LogViewerTest, OpensAFileWithAStripPerChannelAndTheChannelList)
{
    Open();
    EXPECT_EQ(Chart().StripCount(), 3);
    ASSERT_EQ(List().topLevelItemCount(), 3);
    EXPECT_EQ(List().topLevelItem(1)->text(0), "B");
    EXPECT_EQ(List().topLevelItem(1)->text(1), QString::fromUtf8("\xC2\xB0"
                                                                 "C"));
    EXPECT_EQ(List().topLevelItem(2)->text(2), "3");
    EXPECT_EQ(Table().rowCount(), 3);
    EXPECT_EQ(Chart().Plot()->graphCount(), 3);
    // The whole log is in view, every sample drawn.
    const auto [from, to] = Chart().TimeRange();
    EXPECT_DOUBLE_EQ(from, 36000.0);
    EXPECT_DOUBLE_EQ(to, 36069.9);
    EXPECT_EQ(Chart().DrawnPoints(0), 100);
    EXPECT_TRUE(m_window.windowTitle().startsWith(QString::fromStdString(std::filesystem::path(m_path).filename())));
}

TEST_F(LogViewerTest, HidingAndCombiningChannelsChangesTheStrips)
{
    Open();
    List().topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Chart().StripCount(), 2);
    EXPECT_EQ(List().topLevelItem(0)->text(2), "");
    EXPECT_EQ(List().topLevelItem(1)->text(2), "1");
    List().topLevelItem(0)->setCheckState(0, Qt::Checked);
    List().topLevelItem(0)->setSelected(true);
    List().topLevelItem(2)->setSelected(true);
    m_window.Channels()->CombineSelected();
    EXPECT_EQ(Chart().StripCount(), 2);
    EXPECT_EQ(List().topLevelItem(2)->text(2), "1");
    EXPECT_EQ(List().topLevelItem(1)->text(2), "2");
    m_window.Channels()->SeparateSelected();
    EXPECT_EQ(Chart().StripCount(), 3);
}

TEST_F(LogViewerTest, CursorAndMarkerFillTheTable)
{
    Open();
    QWidget* pPlot = Chart().Plot();
    // Marker at 10:00:02.0 by a click, cursor at 10:00:05.0 by the mouse.
    Chart().SetTimeRange(36000.0, 36010.0);
    Chart().Plot()->replot(QCustomPlot::rpImmediateRefresh);
    QTest::mouseClick(pPlot, Qt::LeftButton, Qt::NoModifier, QPoint(PixelOf(36002.0), 50));
    QTest::mouseMove(pPlot, QPoint(PixelOf(36005.0), 60));
    ASSERT_TRUE(Chart().Marker());
    ASSERT_TRUE(Chart().Cursor());
    EXPECT_NEAR(*Chart().Marker(), 36002.0, 0.02);
    // The values at a pixel are those of the sample at or before its time.
    const int markerRow = static_cast<int>(std::floor((*Chart().Marker() - 36000.0) * 10 + 1e-9));
    const int cursorRow = static_cast<int>(std::floor((*Chart().Cursor() - 36000.0) * 10 + 1e-9));
    EXPECT_EQ(Table().item(0, 1)->text(), QString::number(cursorRow));
    EXPECT_EQ(Table().item(0, 2)->text(), QString::number(markerRow));
    // Min and max of A between them: the first row after the marker, the
    // cursor's row.
    const int firstRowBetween = static_cast<int>(std::ceil((*Chart().Marker() - 36000.0) * 10 - 1e-9));
    EXPECT_EQ(Table().item(0, 3)->text(), QString::number(firstRowBetween));
    EXPECT_EQ(Table().item(0, 4)->text(), QString::number(cursorRow));
    EXPECT_EQ(Table().item(2, 1)->text(), "");  // C begins with the second block
    EXPECT_TRUE(m_window.Cursors()->Summary()->text().contains("Between:"));
    // Escape clears the marker and the figures between.
    QTest::keyClick(&Chart(), Qt::Key_Escape);
    EXPECT_FALSE(Chart().Marker());
    EXPECT_EQ(Table().item(0, 3)->text(), "");
}

TEST_F(LogViewerTest, KeysAndBoxZoomAndPanTheTimeAxis)
{
    Open();
    const auto [from, to] = Chart().TimeRange();
    QTest::keyClick(&Chart(), Qt::Key_Plus);
    auto range = Chart().TimeRange();
    EXPECT_NEAR(range.second - range.first, (to - from) / 2, 1e-6);
    QTest::keyClick(&Chart(), Qt::Key_Right);
    const auto panned = Chart().TimeRange();
    EXPECT_NEAR(panned.first - range.first, (range.second - range.first) * 0.1, 1e-6);
    QTest::keyClick(&Chart(), Qt::Key_Home);
    EXPECT_EQ(Chart().TimeRange(), std::make_pair(from, to));
    // One wheel notch up zooms in around the mouse.
    Chart().Plot()->replot(QCustomPlot::rpImmediateRefresh);
    const QPointF at(PixelOf(36010.0), 40);
    QWheelEvent wheel(at, Chart().Plot()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Chart().Plot(), &wheel);
    range = Chart().TimeRange();
    EXPECT_LT(range.second - range.first, to - from);
    EXPECT_GT(range.first, from);
    QTest::keyClick(&Chart(), Qt::Key_Home);
    // A box dragged from 10:00:01 to 10:00:03 zooms to it.
    Chart().Plot()->replot(QCustomPlot::rpImmediateRefresh);
    QWidget* pPlot = Chart().Plot();
    QTest::mousePress(pPlot, Qt::LeftButton, Qt::NoModifier, QPoint(PixelOf(36001.0), 40));
    // Far enough at once to be a drag on any width.
    QTest::mouseMove(pPlot, QPoint(PixelOf(36003.0), 40));
    QTest::mouseRelease(pPlot, Qt::LeftButton, Qt::NoModifier, QPoint(PixelOf(36003.0), 40));
    range = Chart().TimeRange();
    EXPECT_NEAR(range.first, 36001.0, 0.2);
    EXPECT_NEAR(range.second, 36003.0, 0.2);
    EXPECT_FALSE(Chart().Marker());  // a drag is no click
}

// The figures between marker and cursor include the values shown at both:
// the marker between two samples shows the earlier one, and that one counts.
TEST_F(LogViewerTest, TheValuesAtMarkerAndCursorLieWithinTheFiguresBetween)
{
    Open();
    Chart().SetTimeRange(36000.0, 36010.0);
    Chart().Plot()->replot(QCustomPlot::rpImmediateRefresh);
    // Rows every 0.1 s; A = row. The marker falls between rows 20 and 21.
    // (Other heights than the other tests': a move to where the mouse is already is no move.)
    QTest::mouseClick(Chart().Plot(), Qt::LeftButton, Qt::NoModifier, QPoint(PixelOf(36002.05), 55));
    QTest::mouseMove(Chart().Plot(), QPoint(PixelOf(36005.0), 65));
    ASSERT_TRUE(Chart().Marker());
    ASSERT_TRUE(Chart().Cursor());
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const double cursor = Table().item(row, 1)->text().toDouble();
        const double marker = Table().item(row, 2)->text().toDouble();
        const double minimum = Table().item(row, 3)->text().toDouble();
        const double maximum = Table().item(row, 4)->text().toDouble();
        EXPECT_LE(minimum, std::min(cursor, marker));
        EXPECT_GE(maximum, std::max(cursor, marker));
    }
    EXPECT_EQ(Table().item(0, 2)->text(), "20");
    EXPECT_EQ(Table().item(0, 3)->text(), "20");  // not 21, the first row after the marker
    // Marker and cursor swapped, the same figures.
    const QString mean = Table().item(0, 5)->text();
    Chart().SetMarker(*Chart().Cursor());
    QTest::mouseMove(Chart().Plot(), QPoint(PixelOf(36002.05), 65));
    EXPECT_EQ(Table().item(0, 3)->text(), "20");
    EXPECT_EQ(Table().item(0, 5)->text(), mean);
}

TEST_F(LogViewerTest, MeanShowsOneDecimalMoreThanItsChannelInEveryRow)
{
    Open();
    // Marker and cursor over both blocks: A (0 decimals), B (0), C (1).
    m_window.Cursors()->Update(36069.9, 36000.0);
    const int decimals[] = {0, 0, 1};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QString mean = Table().item(row, 5)->text();
        ASSERT_FALSE(mean.isEmpty());
        const auto point = mean.indexOf(QLatin1Char('.'));
        ASSERT_GE(point, 0) << mean.toStdString();
        EXPECT_EQ(mean.size() - point - 1, decimals[row] + 1) << mean.toStdString();
        // Minimum and maximum keep the channel's own decimals.
        const QString minimum = Table().item(row, 3)->text();
        EXPECT_EQ(minimum.contains(QLatin1Char('.')), decimals[row] > 0) << minimum.toStdString();
    }
}

TEST_F(LogViewerTest, StatusLineCountsInTheRightNumber)
{
    Open();
    EXPECT_EQ(m_window.statusBar()->findChild<QLabel*>()->text(), "200 rows, 3 channels, 2 segments");
    Write("Time,A\n0,1\n");
    Open();
    EXPECT_EQ(m_window.statusBar()->findChild<QLabel*>()->text(), "1 row, 1 channel, 1 segment");
}

TEST_F(LogViewerTest, ZoomOutFromTheMenuStopsAtTheEndsOfTheLog)
{
    Open();
    const auto all = Chart().TimeRange();
    QAction* pZoomOut = nullptr;
    for (QAction* pAction : m_window.findChildren<QAction*>())
        if (pAction->text().startsWith(QStringLiteral("Zoom &Out")))
            pZoomOut = pAction;
    ASSERT_NE(pZoomOut, nullptr);
    Chart().SetTimeRange(all.first + 1.0, all.first + 3.0);
    for (int i = 0; i < 10; ++i) {
        pZoomOut->trigger();
        EXPECT_GE(Chart().TimeRange().first, all.first);
        EXPECT_LE(Chart().TimeRange().second, all.second);
    }
    EXPECT_EQ(Chart().TimeRange(), all);
}

TEST_F(LogViewerTest, LongChannelNamesAreCutInTheMiddleWithTheWholeNameAsTooltip)
{
    const std::string name = "Fuel Trim Full Throttle Power Enrichment Bank One Averaged Over Many Cycles";
    Write("Time,\"" + name + "\",B\n0,1,2\n1,2,3\n");
    Open();
    const QString full = QString::fromStdString(name);
    EXPECT_EQ(List().textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(List().topLevelItem(0)->toolTip(0), full);
    EXPECT_EQ(Table().textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(Table().item(0, 0)->toolTip(), full);
}

TEST_F(LogViewerTest, ScatterPlotsTheZoomedRange)
{
    Open();
    m_window.findChild<QDockWidget*>("scatterDock")->show();
    m_window.Scatter()->SetChannels(0, 1, -1);
    const int all = m_window.Scatter()->PointCount();
    EXPECT_GT(all, 0);
    Chart().SetTimeRange(36000.0, 36004.95);  // rows 0 to 49 of A against B
    EXPECT_LT(m_window.Scatter()->PointCount(), all);
    EXPECT_LE(m_window.Scatter()->PointCount(), 50);
}

TEST_F(LogViewerTest, AFileItCannotReadGivesTheLineAndTheReason)
{
    Open();
    Write(std::string("Time,A\n\0\0\0", 10));
    const auto error = m_window.OpenFile(QString::fromStdString(m_path));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "line 2: binary data (a zero byte), not a text log");
    EXPECT_EQ(Chart().StripCount(), 3);  // what it showed stays
}

// A log of the program's own format large enough to take a while to read.
std::string LargeLog(int rows)
{
    std::string text = "\r\n\r\nTime,\"A\",\"B\",\"C\",\"D\"\r\nhh:mm:ss.sss,\"\",\"\",\"\",\"\"";
    char line[96];
    for (int row = 0; row < rows; ++row) {
        const int ms = row * 20 % 86'400'000;
        std::snprintf(line, sizeof line, "\r\n%2d:%02d:%02d.%03d,%d,%d.%d,%d,%d", ms / 3'600'000, ms / 60'000 % 60,
                      ms / 1000 % 60, ms % 1000, row % 7000, row % 100, row % 10, row % 255, row % 3);
        text += line;
    }
    return text;
}

// Waits for the reading begun on the window to end; its error.
QString WaitForOpen(CLogViewerWindow& window)
{
    QSignalSpy finished(&window, &CLogViewerWindow::OpenFinished);
    if (finished.isEmpty() && !finished.wait(60'000))
        return QStringLiteral("(no end)");
    return finished.takeFirst().at(0).toString();
}

TEST_F(LogViewerTest, AWorkerReadsTheLogAndFileInfoSaysWhatLogInfoSays)
{
    Write("Logfile created by AFR Logger 2.1\r\nDate: 2024-05-01\r\n\r\n"
          "LogID;Zeit (s);AFR;Status\r\n1;0,00;14,7;CL\r\n2;0,05;14,9;OL\r\n3;0,10;15,1;CL\r\n4;0,15;1");
    m_window.BeginOpen(QString::fromStdString(m_path));
    EXPECT_TRUE(m_window.IsLoading());
    EXPECT_TRUE(m_window.LoadBar()->isVisible());
    EXPECT_EQ(WaitForOpen(m_window), "");
    EXPECT_FALSE(m_window.IsLoading());
    EXPECT_FALSE(m_window.LoadBar()->isVisible());
    EXPECT_EQ(Chart().StripCount(), 3);
    EXPECT_EQ(m_window.FileInfoText(), QString::fromStdString("File: " + m_path +
                                                              "\n"
                                                              "Format: CSV, semicolons, decimal comma, UTF-8, time in "
                                                              "seconds (column 2)\n"
                                                              "Preamble: 2 lines\n"
                                                              "  Logfile created by AFR Logger 2.1\n"
                                                              "  Date: 2024-05-01\n"
                                                              "Segments: 1\n"
                                                              "  Segment 1: header at line 4, 4 rows, 0.000 s to "
                                                              "0.150 s, 3 channels\n"
                                                              "Rows: 4 (last row cut short)\n"
                                                              "First: 0.000 s\n"
                                                              "Last: 0.150 s\n"
                                                              "Duration: 0.150 s\n"
                                                              "Channels: 3"));
}

TEST_F(LogViewerTest, CancelEndsTheReading)
{
    Write(LargeLog(2'000'000));
    m_window.BeginOpen(QString::fromStdString(m_path));
    QTest::mouseClick(m_window.LoadBar()->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(WaitForOpen(m_window), "the reading was cancelled");
    EXPECT_EQ(m_window.Source(), nullptr);
    EXPECT_FALSE(m_window.LoadBar()->isVisible());
}

TEST_F(LogViewerTest, AWindowClosedWhileItReadsGoesAway)
{
    Write(LargeLog(2'000'000));
    QPointer<CLogViewerWindow> pWindow = CLogViewerWindow::OpenInNewWindow(QString::fromStdString(m_path));
    ASSERT_TRUE(pWindow->IsLoading());
    pWindow->close();
    QTRY_VERIFY_WITH_TIMEOUT(pWindow.isNull(), 10'000);
}

TEST_F(LogViewerTest, ANewWindowForAFileItCannotReadSaysWhyAndCloses)
{
    Write(std::string("Time,A\n\0\0\0", 10));
    QPointer<CLogViewerWindow> pWindow = CLogViewerWindow::OpenInNewWindow(QString::fromStdString(m_path));
    EXPECT_EQ(WaitForOpen(*pWindow), "line 2: binary data (a zero byte), not a text log");
    QTRY_VERIFY_WITH_TIMEOUT(pWindow.isNull(), 10'000);
    QMessageBox* pBox = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pCandidate = qobject_cast<QMessageBox*>(pWidget); pCandidate && pCandidate->isVisible())
            pBox = pCandidate;
    ASSERT_NE(pBox, nullptr);
    EXPECT_TRUE(pBox->text().contains("line 2: binary data (a zero byte), not a text log"));
    pBox->close();
}

}  // namespace
