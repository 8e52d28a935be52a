// The frame's memory map commands: View > "Map Colours" on by default and
// remembered, the "Map" menu offered while a map is shown, and the map view
// following the frame's live data list ("Follow Engine" ticks its rows).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/MainFrame.h"
#include "tests/app/SettingsSandbox.h"
#include "views/LogView.h"
#include "views/MapInfoBar.h"
#include "views/MemMapView.h"
#include "views/PaneContainer.h"

namespace {

class MapCommandsTest : public testing::Test {
protected:
    void SetUp() override { StartFrame(); }
    void TearDown() override
    {
        m_pFrame.reset();  // releases the database
        g_pDatabase = nullptr;
    }
    // A run of the program on the embedded vehicles, with no protocol object.
    void StartFrame()
    {
        m_pFrame.reset();
        g_pDatabase = new DefinitionDatabase;
        ASSERT_TRUE(g_pDatabase->LoadFromResource(206));
        g_LogSetupDlg.m_nProtocol = PROTOCOL_ALDL_C3;
        g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
        m_pFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_pFrame->Create());
        m_pFrame->show();
    }
    QAction* MenuEntry(const QString& menu, const QString& entry) const
    {
        for (QAction* pMenu : m_pFrame->menuBar()->actions())
            if (pMenu->text() == menu && pMenu->menu())
                for (QAction* pEntry : pMenu->menu()->actions())
                    if (pEntry->text() == entry)
                        return pEntry;
        return nullptr;
    }
    CMemMapView* MapView() const { return m_pFrame->findChild<CMemMapView*>(); }
    void SelectTreeItem(const QString& text)
    {
        auto* pTree = m_pFrame->findChild<QTreeWidget*>("moduleTree");
        const QList<QTreeWidgetItem*> found = pTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        pTree->setCurrentItem(found.front());
    }

    SettingsSandbox m_sandbox;
    std::unique_ptr<CMainFrame> m_pFrame;
};

}  // namespace

TEST_F(MapCommandsTest, MapColoursAreOnAtFirstAndRemembered)
{
    QAction* pColours = MenuEntry("&View", "Map &Colours");
    ASSERT_TRUE(pColours);
    EXPECT_TRUE(pColours->isCheckable());
    EXPECT_TRUE(pColours->isChecked());
    EXPECT_TRUE(MapView()->HasHeatColours());

    pColours->trigger();
    EXPECT_FALSE(MapView()->HasHeatColours());
    EXPECT_EQ(SettingsSandbox::Store().value("View/Map Colours").toInt(), 0);

    StartFrame();
    EXPECT_FALSE(MenuEntry("&View", "Map &Colours")->isChecked());
    EXPECT_FALSE(MapView()->HasHeatColours());
    MenuEntry("&View", "Map &Colours")->trigger();
    EXPECT_EQ(SettingsSandbox::Store().value("View/Map Colours").toInt(), 1);

    // What is no number counts as nothing stored: on.
    SettingsSandbox::Store().setValue("View/Map Colours", "grey");
    StartFrame();
    EXPECT_TRUE(MenuEntry("&View", "Map &Colours")->isChecked());
}

TEST_F(MapCommandsTest, TheMapMenuActsOnTheMapShown)
{
    const QList<QAction*> menus = m_pFrame->menuBar()->actions();
    ASSERT_GE(menus.size(), 5);
    EXPECT_EQ(menus.at(3)->text(), "&Map");  // between View and Help
    EXPECT_EQ(menus.at(4)->text(), "&Help");
    QMenu* pMap = menus.at(3)->menu();
    QAction* pExport = MenuEntry("&Map", "&Export...");
    ASSERT_TRUE(pExport);
    emit pMap->aboutToShow();
    EXPECT_FALSE(pExport->isEnabled());  // no map shown yet

    SelectTreeItem("Memory - Knock Counts");
    emit pMap->aboutToShow();
    EXPECT_TRUE(pExport->isEnabled());
    EXPECT_TRUE(MenuEntry("&Map", "&Refresh")->isEnabled());
}

TEST_F(MapCommandsTest, FollowEngineTicksTheAxesInTheFramesList)
{
    SelectTreeItem("Memory - Spark Advance Trim");
    const CMapInfoBar* pBar = MapView()->InfoBar();
    EXPECT_EQ(pBar->FollowNotice(), "Engine Speed and Engine Load are not ticked in the live data list.");
    QTest::mouseClick(pBar->FollowButton(), Qt::LeftButton);
    EXPECT_EQ(pBar->FollowNotice(), "");

    const auto* pList = m_pFrame->findChild<CLogView*>();
    int ticked = 0;
    for (int row = 0; row < pList->rowCount(); ++row) {
        const ParameterDef* pParam = pList->GetRowParameter(row);
        if (pParam && pParam->logged) {
            ++ticked;
            EXPECT_TRUE(pParam == MapView()->EngineCell().RowAxis() || pParam == MapView()->EngineCell().ColumnAxis());
            EXPECT_EQ(pList->item(row, CLogView::COLUMN_PARAMETER)->checkState(), Qt::Checked);
        }
    }
    EXPECT_EQ(ticked, 2);
}

// At the window's default size the map pane opens with at least eight rows
// of the spark advance trims in view, and the live list keeps five.
TEST_F(MapCommandsTest, TheMapPaneOpensWithEightRowsInView)
{
    ASSERT_EQ(m_pFrame->size(), QSize(820, 600));
    SelectTreeItem("Memory - Spark Advance Trim");
    QApplication::processEvents();
    CGridCtrl::CGridChild& grid = MapView()->GetList();
    int mapRows = 0;
    for (int row = 1; row <= MapView()->GetRows(); ++row) {
        const QRect rect = grid.visualRect(grid.model()->index(row, 1));
        mapRows += rect.top() >= grid.rowHeight(0) && rect.bottom() <= grid.viewport()->rect().bottom() ? 1 : 0;
    }
    EXPECT_GE(mapRows, 8);
    const auto* pList = m_pFrame->findChild<CLogView*>();
    int listRows = 0;
    for (int row = 0; row < pList->rowCount(); ++row)
        listRows += pList->visualItemRect(pList->item(row, 0)).bottom() <= pList->viewport()->rect().bottom() ? 1 : 0;
    EXPECT_GE(listRows, 5);
}

// The map shown when the window was closed opens again at the next start;
// none shown, none opens.
TEST_F(MapCommandsTest, TheMapPaneShownAtCloseOpensAgain)
{
    SelectTreeItem("Memory - Spark Advance Trim");
    m_pFrame->close();
    StartFrame();
    ASSERT_NE(MapView()->GetMap(), nullptr);
    EXPECT_EQ(MapView()->GetMap()->name, u"Memory - Spark Advance Trim");
    EXPECT_TRUE(MapView()->isVisible());

    m_pFrame->findChild<CPaneContainer*>("errorPane")->closeRequested(m_pFrame->findChild<CPaneContainer*>("errorPane"));
    m_pFrame->close();
    StartFrame();
    EXPECT_FALSE(MapView()->isVisible());
}
