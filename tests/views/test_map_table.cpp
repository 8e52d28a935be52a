// The log viewer's map table on the offscreen platform: a log binned on the
// axes of the first vehicle's knock count map or on typed breakpoints, the
// statistic and filter chosen, faded cells, hover figures and the export,
// and the viewer's View menu that opens it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "logfile/LogSampleSource.h"
#include "tests/logfile/LogFixtures.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "views/HeatLegend.h"
#include "views/LogViewerWindow.h"
#include "views/MapTableWindow.h"

using namespace LogFixtures;

namespace {

// A map table whose export goes to a file of the test's choosing.
class CTestMapTable : public CMapTableWindow {
public:
    using CMapTableWindow::CMapTableWindow;
    // The path that the export is written to. Set it before calling Export.
    QString strExportPath;

protected:
    // This returns the field in place of asking the user and ignores the suggested name, so Export
    // runs without a dialog.
    QString PromptExportPath(const QString&) override { return strExportPath; }
};

class MapTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The window takes a lambda rather than the pointer, so it reads m_pSource each time it
        // asks. Replacing m_pSource and then calling Reload, as AMapWhoseAxisTheLogLacksSaysSo
        // does, brings in the new log.
        m_pSource = std::make_unique<CLogSampleSource>(ParseOk(KnockLog()));
        m_pWindow = std::make_unique<CTestMapTable>([this] { return m_pSource.get(); }, &EmbeddedDatabase());
    }

    void Choose(QComboBox* pBox, const QString& text)
    {
        // MatchStartsWith lets a test name only the start of an entry, such as "Memory - Knock
        // Counts". If nothing matches, the assertion fails and prints the text. It returns only
        // from this helper, not from the test.
        const int index = pBox->findText(text, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << text.toStdString();
        pBox->setCurrentIndex(index);
    }
    void Type(QLineEdit* pEdit, const QString& text)
    {
        pEdit->setText(text);
        // setText does not emit editingFinished, so the signal is emitted by hand, as when a user
        // finishes typing. The table's updates after each Type call rest on this.
        emit pEdit->editingFinished();
    }
    // Row 0 and column 0 of the grid hold the labels, so data indices are shifted by one: Cell(0,
    // 0) reads grid item (1, 1).
    QString Cell(int row, int col) const { return m_pWindow->Grid()->GetListText(row + 1, col + 1); }
    QString Tip(int row, int col) const { return m_pWindow->Grid()->GetList().item(row + 1, col + 1)->toolTip(); }
    QString Header(int axis, int index) const
    {
        // Axis 0 reads the column labels along row 0; any other axis reads the row labels down
        // column 0. For example, Header(0, 15) is the sixteenth column label.
        return axis == 0 ? m_pWindow->Grid()->GetListText(0, index + 1) : m_pWindow->Grid()->GetListText(index + 1, 0);
    }

    std::unique_ptr<CLogSampleSource> m_pSource;
    std::unique_ptr<CTestMapTable> m_pWindow;
};

}  // namespace

TEST_F(MapTableTest, BinsOnTheKnockCountMapsAxes)
{
    // The first map whose axis parameters the log holds is chosen, and the
    // knock figure as the value.
    EXPECT_EQ(m_pWindow->AxesChoice()->currentText(), "Memory - Spark Advance Trim (Legacy SS)");
    EXPECT_EQ(m_pWindow->ValueChannel()->currentText(), "Knock Retard (\xC2\xB0" "BTDC)");
    Choose(m_pWindow->AxesChoice(), "Memory - Knock Counts");
    EXPECT_EQ(m_pWindow->Grid()->GetRows(), 11);
    EXPECT_EQ(m_pWindow->Grid()->GetCols(), 16);
    EXPECT_EQ(Header(1, 0), "44");
    EXPECT_EQ(Header(0, 15), "6375");
    EXPECT_EQ(m_pWindow->Grid()->GetTitleY(), "Engine Load - %");
    EXPECT_EQ(m_pWindow->Grid()->GetTitleX(), "Engine Speed - RPM");
    EXPECT_EQ(Cell(0, 0), "2.00");
    EXPECT_EQ(Cell(1, 1), "6.00");
    EXPECT_EQ(Cell(6, 7), "4.00");
    EXPECT_EQ(Cell(10, 15), "1.00");
    EXPECT_EQ(Cell(0, 1), "");
    // Of 8 log rows, one has a gap and is not counted, which leaves 7 binned.
    EXPECT_EQ(m_pWindow->StatusText(), "7 of 8 rows binned; 1 with a gap in a channel, 0 left out by the filter.");
    // The tip's mean of 2.00 matches Cell(0, 0) under the default statistic.
    EXPECT_EQ(Tip(0, 0), "3 samples\nminimum 0\nmaximum 4\nmean 2.00");
    EXPECT_EQ(Tip(0, 1), "No samples");
    EXPECT_EQ(m_pWindow->Legend()->LowText(), "1.00");
    EXPECT_EQ(m_pWindow->Legend()->HighText(), "6.00");

    // Cells under five samples are faded; all of them here.
    EXPECT_TRUE(m_pWindow->Grid()->IsFaded(0, 0));
    EXPECT_FALSE(m_pWindow->Grid()->IsFaded(0, 1));  // empty: nothing to fade
    // Cell (0, 0) holds 3 samples, so it stops being faded at a minimum of 2. Cell (1, 1) stays
    // faded, so it holds fewer than 2.
    m_pWindow->MinSamples()->setValue(2);
    EXPECT_FALSE(m_pWindow->Grid()->IsFaded(0, 0));
    EXPECT_TRUE(m_pWindow->Grid()->IsFaded(1, 1));

    Choose(m_pWindow->StatisticChoice(), "Count");
    EXPECT_EQ(Cell(0, 0), "3");
    Choose(m_pWindow->StatisticChoice(), "Maximum");
    EXPECT_EQ(Cell(0, 0), "4");
    Choose(m_pWindow->FilterChannel(), "Coolant Temperature");
    Type(m_pWindow->FilterNumber(), "80");
    // Two rows have a coolant temperature under 80 and are dropped. The maximum at (0, 0) falls
    // from 4 to 2, and the count binned falls from 7 to 5.
    EXPECT_EQ(Cell(0, 0), "2");
    EXPECT_EQ(Cell(6, 7), "3");
    EXPECT_EQ(m_pWindow->StatusText(), "5 of 8 rows binned; 1 with a gap in a channel, 2 left out by the filter.");
}

TEST_F(MapTableTest, TwoChannelsWithTypedBreakpointsAndExport)
{
    Choose(m_pWindow->AxesChoice(), "Two channels");
    Choose(m_pWindow->RowChannel(), "Engine Load");
    Choose(m_pWindow->ColumnChannel(), "Engine Speed");
    // Breakpoints may be separated by commas, as in "40, 80", or by spaces, as in "1000 2000".
    Type(m_pWindow->RowBreakpoints(), "40, 80");
    Type(m_pWindow->ColumnBreakpoints(), "1000 2000");
    EXPECT_EQ(Cell(0, 0), "3.00");
    EXPECT_EQ(Cell(1, 1), "3.00");
    EXPECT_EQ(Cell(0, 1), "");
    EXPECT_EQ(m_pWindow->Grid()->GetTitleY(), "Engine Load - %");
    // The same CSV the command line prints for these axes.
    EXPECT_EQ(m_pWindow->CsvText(), ",1000,2000\n40,3.00,\n80,,3.00\n");

    // The process id in the name keeps parallel test runs from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vorneth-map-table-" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    m_pWindow->strExportPath = QString::fromStdString(path);
    m_pWindow->Export();
    std::ifstream file(path, std::ios::binary);
    // The file is read in binary, so the comparison with CsvText is byte for byte, line endings
    // included.
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_EQ(written, m_pWindow->CsvText());

    // Breakpoints that do not increase, or a filter without a number: no table.
    Type(m_pWindow->ColumnBreakpoints(), "2000, 1000");
    EXPECT_EQ(m_pWindow->Grid()->GetRows(), 0);
    EXPECT_EQ(m_pWindow->StatusText(), "No table: the breakpoints of Engine Speed must be numbers that increase.");
    EXPECT_EQ(m_pWindow->CsvText(), "");
    // Valid breakpoints are restored first, so that only the filter error shows in the status.
    Type(m_pWindow->ColumnBreakpoints(), "1000, 2000");
    Choose(m_pWindow->FilterChannel(), "Coolant Temperature");
    Type(m_pWindow->FilterNumber(), "warm");
    EXPECT_EQ(m_pWindow->StatusText(), "No table: the filter needs a number.");
}

TEST_F(MapTableTest, AMapWhoseAxisTheLogLacksSaysSo)
{
    m_pSource = std::make_unique<CLogSampleSource>(
        ParseOk(Block({{u"Engine Load", u"%"}, {u"Knock Retard", u""}}) + Row({10, 0, 0, 0}, {"44", "1"})));
    m_pWindow->Reload();
    Choose(m_pWindow->AxesChoice(), "Memory - Knock Counts");
    EXPECT_EQ(m_pWindow->Grid()->GetRows(), 0);
    EXPECT_EQ(m_pWindow->StatusText(), "No table: the log has no channel 'Engine Speed'.");
}

TEST(MapTableMenu, TheViewersViewMenuOpensItForItsLog)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vorneth-map-table-log-" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    // The temporary stream is flushed and closed at the end of this statement, before OpenFile
    // reads the file.
    std::ofstream(path, std::ios::binary) << KnockLog();
    CLogViewerWindow viewer;
    viewer.SetDefinitions(&EmbeddedDatabase());
    ASSERT_FALSE(viewer.OpenFile(QString::fromStdString(path)));
    // The file is removed right after opening; the table is still built later, with the file gone.
    std::filesystem::remove(path);
    QAction* pAction = nullptr;
    // Every menu's entries are searched. A top-level action without a menu yields an empty list,
    // and the last matching entry wins.
    for (QAction* pMenu : viewer.menuBar()->actions())
        for (QAction* pEntry : pMenu->menu() ? pMenu->menu()->actions() : QList<QAction*>())
            if (pEntry->text() == "&Map Table")
                pAction = pEntry;
    ASSERT_TRUE(pAction);
    pAction->trigger();
    auto* pTable = viewer.findChild<CMapTableWindow*>();
    ASSERT_TRUE(pTable);
    EXPECT_TRUE(pTable->isVisible());
    EXPECT_EQ(pTable->Grid()->GetRows(), 11);
    // Once is enough: the same window comes up again.
    pAction->trigger();
    // A second trigger leaves exactly one table window as a child of the viewer.
    EXPECT_EQ(viewer.findChildren<CMapTableWindow*>().size(), 1);
}
