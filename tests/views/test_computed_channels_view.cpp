// Computed channels in the log viewer on the offscreen platform: the dialog's
// preview and errors as typed, the channel in the strips, the channel list,
// the cursor table, the scatter plot and File Info; the library kept in the
// settings and offered for the logs that can compute it; the map table's
// expression filter and a second log added to it.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "logfile/LogSampleSource.h"
#include "tests/logfile/LogFixtures.h"
#include "views/ChannelList.h"
#include "views/ComputedChannelDlg.h"
#include "views/ComputedChannelLibrary.h"
#include "views/CursorTable.h"
#include "views/LogTableGrid.h"
#include "views/LogViewerWindow.h"
#include "views/MapTableWindow.h"
#include "views/ScatterPlot.h"
#include "views/StripChart.h"

using namespace LogFixtures;

namespace {

// A second drive for the map table: load 50 at 1200 rpm knocking 8 while
// warm, load 90 at 3000 rpm knocking 2 while cold.
std::string SecondDrive()
{
    return Block({{u"Engine Load", u"%"},
                  {u"Engine Speed", u"RPM"},
                  {u"Knock Retard", u"\u00B0BTDC"},
                  {u"Coolant Temperature", u"\u00B0C"}}) +
           Row({11, 0, 0, 0}, {"50", "1200", "8", "90"}) + Row({11, 0, 0, 250}, {"90", "3000", "2", "50"});
}

class ComputedChannelViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("vorneth-computed-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_pSettings = std::make_unique<QSettings>(QString::fromStdString((m_dir / "settings.ini").string()),
                                                  QSettings::IniFormat);
        m_pLibrary = std::make_unique<CComputedChannelLibrary>(m_pSettings.get());
        m_window.SetLibrary(m_pLibrary.get());
        m_window.resize(1000, 700);
        m_window.show();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const char* name, const std::string& bytes)
    {
        const std::filesystem::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    void OpenKnockLog()
    {
        const auto error = m_window.OpenFile(QString::fromStdString(Write("knock.csv", KnockLog())));
        ASSERT_FALSE(error) << error->toStdString();
    }
    CComputedChannelDlg* OpenDialog()
    {
        m_window.findChild<QAction*>(QStringLiteral("newComputedChannel"))->trigger();
        return m_window.findChild<CComputedChannelDlg*>();
    }

    std::filesystem::path m_dir;
    std::unique_ptr<QSettings> m_pSettings;
    std::unique_ptr<CComputedChannelLibrary> m_pLibrary;
    CLogViewerWindow m_window;
};

TEST_F(ComputedChannelViewTest, TheDialogPreviewsAndAddsTheChannelEverywhere)
{
    OpenKnockLog();
    CComputedChannelDlg* pDialog = OpenDialog();
    ASSERT_NE(pDialog, nullptr);
    QPushButton* pOk = pDialog->Buttons()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(pOk->isEnabled());

    pDialog->ExpressionEdit()->setText("\"Knock Retard\" * \"Boost\"");
    EXPECT_EQ(pDialog->ErrorLabel()->text(), "column 18: unknown channel \"Boost\"");
    EXPECT_FALSE(pOk->isEnabled());

    // The knock 0 2 4 6 1 9 3 5 doubled, two digits while "auto".
    pDialog->ExpressionEdit()->setText("\"Knock Retard\" * 2");
    EXPECT_EQ(pDialog->Preview()->text(), "0.00, 4.00, 8.00, 12.00, 2.00, 18.00, 6.00, 10.00");
    EXPECT_EQ(pDialog->ErrorLabel()->text(), "The channel needs a name.");
    EXPECT_FALSE(pOk->isEnabled());

    pDialog->NameEdit()->setText("Knock x2");
    pDialog->UnitEdit()->setText("deg");
    pDialog->DecimalsBox()->setValue(1);
    EXPECT_EQ(pDialog->Preview()->text(), "0.0, 4.0, 8.0, 12.0, 2.0, 18.0, 6.0, 10.0");
    EXPECT_EQ(pDialog->ErrorLabel()->text(), "");
    ASSERT_TRUE(pOk->isEnabled());
    pOk->click();

    // One more channel: a strip, a row of the list (in italics) and of the
    // cursor table, a choice of the scatter plot, a line of File Info.
    ASSERT_EQ(m_window.Source()->ChannelCount(), 5u);
    EXPECT_EQ(m_window.Source()->Channel(4).name, "Knock x2");
    EXPECT_EQ(m_window.Chart()->StripCount(), 5);
    auto* pTree = m_window.Channels()->findChild<QTreeWidget*>();
    ASSERT_EQ(pTree->topLevelItemCount(), 5);
    EXPECT_TRUE(pTree->topLevelItem(4)->font(0).italic());
    EXPECT_FALSE(pTree->topLevelItem(0)->font(0).italic());
    EXPECT_EQ(pTree->topLevelItem(4)->toolTip(0), "Knock x2 (computed: \"Knock Retard\" * 2)");
    EXPECT_EQ(m_window.Cursors()->Table()->rowCount(), 5);
    EXPECT_EQ(m_window.Cursors()->Table()->item(4, 0)->text(), "Knock x2 (deg)");
    EXPECT_TRUE(m_window.Cursors()->Table()->item(4, 0)->font().italic());
    EXPECT_FALSE(m_window.Cursors()->Table()->item(0, 0)->font().italic());
    m_window.findChild<QDockWidget*>(QStringLiteral("scatterDock"))->show();
    EXPECT_EQ(m_window.Scatter()->findChild<QComboBox*>()->count(), 5);
    EXPECT_NE(m_window.FileInfoText().indexOf("  Knock x2: computed, \"Knock Retard\" * 2"), -1)
        << m_window.FileInfoText().toStdString();

    // Kept in the library, in the settings.
    const CComputedChannelLibrary reread(m_pSettings.get());
    ASSERT_EQ(reread.Entries().size(), 1u);
    EXPECT_EQ(reread.Entries()[0].name, "Knock x2");
    EXPECT_EQ(reread.Entries()[0].unit, "deg");
    EXPECT_EQ(reread.Entries()[0].decimals, 1);
    EXPECT_EQ(reread.Entries()[0].expression, "\"Knock Retard\" * 2");
}

TEST_F(ComputedChannelViewTest, TheLibraryIsOfferedForLogsWithItsChannels)
{
    m_pLibrary->Keep({"Warm", "", std::nullopt, "\"Coolant Temperature\" > 80"});
    m_pLibrary->Keep({"Boost", "kPa", std::nullopt, "MAP - 100"});
    OpenKnockLog();
    // Boost needs a channel the log lacks: only Warm is offered.
    const QList<QAction*> offered = m_window.LibraryActions();
    ASSERT_EQ(offered.size(), 2);  // a separator, then the entry
    EXPECT_TRUE(offered[0]->isSeparator());
    EXPECT_EQ(offered[1]->text(), "Add Warm = \"Coolant Temperature\" > 80");
    offered[1]->trigger();
    ASSERT_EQ(m_window.Source()->ChannelCount(), 5u);
    EXPECT_EQ(m_window.Source()->Data().channels[4].values,
              (std::vector<double>{1, 1, 0, 1, 1, 1, 1, 0}));
    // Added once: no longer offered.
    EXPECT_TRUE(m_window.LibraryActions().isEmpty());
}

// The knock log and the second drive on two cells each way. By hand: cell
// (40, 1000) gets 0, 2, 4, 6 and 8, cell (80, 2000) gets 1, 3, 5 and 2; warm
// rows only: 0, 2, 6, 8 and 1, 3.
TEST_F(ComputedChannelViewTest, TheMapTableFiltersByExpressionAndSumsAddedLogs)
{
    OpenKnockLog();
    ASSERT_FALSE(m_window.AddComputedChannel({"Warm", "", std::nullopt, "\"Coolant Temperature\" > 80"}));
    ASSERT_FALSE(m_window.AddLogToTable(QString::fromStdString(Write("second.csv", SecondDrive()))));
    auto* pTable = m_window.findChild<CMapTableWindow*>();
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(pTable->AddedLogs(), QStringList{"second.csv"});
    auto choose = [](QComboBox* pBox, const QString& text) { pBox->setCurrentIndex(pBox->findText(text, Qt::MatchStartsWith)); };
    auto type = [](QLineEdit* pEdit, const QString& text) {
        pEdit->setText(text);
        emit pEdit->editingFinished();
    };
    choose(pTable->AxesChoice(), "Two channels");
    choose(pTable->RowChannel(), "Engine Load");
    choose(pTable->ColumnChannel(), "Engine Speed");
    choose(pTable->ValueChannel(), "Knock Retard");
    type(pTable->RowBreakpoints(), "40, 80");
    type(pTable->ColumnBreakpoints(), "1000, 2000");
    EXPECT_EQ(pTable->CsvText(), ",1000,2000\n40,4.00,\n80,,2.75\n");
    EXPECT_EQ(pTable->StatusText(),
              "9 of 10 rows binned; 1 with a gap in a channel, 0 left out by the filter. Added logs: second.csv.");
    EXPECT_EQ(pTable->Grid()->GetList().item(1, 1)->toolTip(), "5 samples\nminimum 0\nmaximum 8\nmean 4.00");
    EXPECT_FALSE(pTable->Grid()->IsFaded(0, 0));  // five samples: enough by default
    EXPECT_TRUE(pTable->Grid()->IsFaded(1, 1));

    // The computed channel of the log shown works on the added log too.
    type(pTable->WhereEdit(), "Warm");
    EXPECT_EQ(pTable->CsvText(), ",1000,2000\n40,4.00,\n80,,2.00\n");
    EXPECT_EQ(pTable->Grid()->GetList().item(1, 1)->toolTip(), "4 samples\nminimum 0\nmaximum 8\nmean 4.00");
    choose(pTable->StatisticChoice(), "Count");
    EXPECT_EQ(pTable->CsvText(), ",1000,2000\n40,4,\n80,,2\n");
    type(pTable->WhereEdit(), "Warm && \"Knock Retard\" > 0");
    EXPECT_EQ(pTable->CsvText(), ",1000,2000\n40,3,\n80,,2\n");

    type(pTable->WhereEdit(), "\"Coolant\" >");
    EXPECT_EQ(pTable->CsvText(), "");
    EXPECT_EQ(pTable->StatusText(), "No table: where: column 1: unknown channel \"Coolant\".");

    EXPECT_TRUE(m_window.AddLogToTable(QString::fromStdString((m_dir / "missing.csv").string())));
}

}  // namespace
