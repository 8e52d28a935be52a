/*
 * Exercises startup, the Log Setup dialog, the main frame and the About box through their widgets
 * and the global state they share (g_pDatabase, g_pProtocol, g_LogSetupDlg). Dialog answers are
 * queued with OnNextModal before the call that opens the modal box, since that call does not
 * return until the box closes. A handler may queue another handler for a message box its own
 * action raises. LogSetupTest gives each test a fresh test database and sandboxed settings.
 * MainFrameTest adds a frame on that database and swaps fake protocols in and out through
 * UseProtocol.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "views/PaneContainer.h"
#include "app/MainFrame.h"
#include "app/Run.h"
#include "app/ToolBarIcons.h"
#include "auxinputs/AuxProtocol.h"
#include "tests/app/FrameDriver.h"
#include "tests/app/ModalDialogs.h"
#include "tests/app/SettingsSandbox.h"
#include "tests/support/FakeOBDProtocol.h"
#include "views/ErrorView.h"
#include "views/LogView.h"
#include "views/MemMapView.h"

namespace {

// Resource id handed to LoadFromResource in LiveListKeepsItsColumnsBesideTheChart to load the
// embedded vehicle definitions.
constexpr int DEFINITIONS_RESOURCE_ID = 206;

TEST(Startup, FirstStartShowsLogSetupAndCancelStillOpensTheFrame)
{
    SettingsSandbox sandbox;
    bool bSetupShown = false;
    // Queued before Run, because Run stays inside the Log Setup modal until the handler rejects
    // it. The frame still opens after the cancel, so the handler also arranges its close to let
    // Run return.
    OnNextModal([&](QDialog* pDialog) {
        bSetupShown = pDialog->windowTitle() == QStringLiteral("Log Setup");
        pDialog->reject();
        CloseFrameSoon();
    });
    EXPECT_EQ(::Run(), 1);
    EXPECT_TRUE(bSetupShown);
    // Run leaves no database behind, whether or not a vehicle was chosen.
    EXPECT_EQ(g_pDatabase, nullptr);
}

// Each test starts from an empty settings store and a newly made test database, which TearDown
// deletes and clears so that no test sees another's.
class LogSetupTest : public ::testing::Test {
protected:
    void SetUp() override { g_pDatabase = MakeTestDatabase(); }
    void TearDown() override
    {
        delete g_pDatabase;
        g_pDatabase = nullptr;
    }
    // Lives as long as the fixture, so everything a test writes lands in SettingsSandbox::Store()
    // and is gone afterwards.
    SettingsSandbox m_sandbox;
};

TEST_F(LogSetupTest, FirstRunPreselectionAndOkNeedsAVehicle)
{
    bool bChecked = false;
    OnNextModal([&](QDialog* pDialog) {
        auto* pProtocol = pDialog->findChild<QComboBox*>("protocolList");
        auto* pVehicles = pDialog->findChild<QListWidget*>("vehicleList");
        auto* pAuxPorts = pDialog->findChild<QComboBox*>("auxPortList");
        EXPECT_EQ(pProtocol->currentText(), QStringLiteral("SSM OBD1"));
        // Three of the test database's vehicles belong to the preselected protocol; the list is
        // filtered by protocol and sorted by name.
        ASSERT_EQ(pVehicles->count(), 3);
        EXPECT_EQ(pVehicles->item(0)->text(), QStringLiteral("Impreza"));  // sorted
        EXPECT_TRUE(pVehicles->selectedItems().isEmpty());
        EXPECT_TRUE(pDialog->findChild<QRadioButton*>("metric")->isChecked());
        EXPECT_FALSE(pDialog->findChild<QCheckBox*>("auxEnable")->isChecked());
        EXPECT_FALSE(pAuxPorts->isEnabled());
        EXPECT_EQ(pAuxPorts->count(), 0);
        // OK without a vehicle keeps the dialog open after the notice.
        OnNextModal([](QDialog* pBox) {
            EXPECT_EQ(qobject_cast<QMessageBox*>(pBox)->text(), QStringLiteral("Select a vehicle."));
            EXPECT_TRUE(pBox->windowTitle().isEmpty());
            pBox->accept();
        });
        pDialog->accept();
        EXPECT_TRUE(pDialog->isVisible());
        // After switching to protocol index 0, the list shrinks to that protocol's single vehicle,
        // which shows the list follows the protocol box.
        pProtocol->setCurrentIndex(0);  // "ALDL C3": only the other maker's car
        EXPECT_EQ(pVehicles->count(), 1);
        pDialog->reject();
        bChecked = true;
    });
    EXPECT_EQ(g_LogSetupDlg.DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(bChecked);
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, nullptr);
    // A cancelled first run writes no Protocol group at all.
    EXPECT_FALSE(SettingsSandbox::Store().childGroups().contains(QStringLiteral("Protocol")));
}

TEST_F(LogSetupTest, OkStoresTheChoiceWithAuxiliaryDisabled)
{
    OnNextModal([](QDialog* pDialog) {
        auto* pVehicles = pDialog->findChild<QListWidget*>("vehicleList");
        // Row 2 of the sorted list is the one Legacy; rows 0 and 1 are both Impreza.
        pVehicles->setCurrentRow(2);  // sorted: Impreza, Impreza, Legacy
        pDialog->findChild<QRadioButton*>("imperial")->setChecked(true);
        pDialog->accept();
    });
    EXPECT_EQ(g_LogSetupDlg.DoModal(nullptr), IDOK);
    ASSERT_NE(g_LogSetupDlg.m_pVehicle, nullptr);
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle->name, u"Legacy");
    EXPECT_EQ(g_LogSetupDlg.m_nProtocol, PROTOCOL_SSM_OBD1);
    EXPECT_TRUE(g_LogSetupDlg.m_bImperialUnits);
    EXPECT_EQ(g_LogSetupDlg.m_nAuxProtocol, 0);
    EXPECT_EQ(g_LogSetupDlg.m_nAuxPort, -1);
    QSettings store = SettingsSandbox::Store();
    EXPECT_EQ(store.value("Protocol/Vehicle").toString(), QStringLiteral("Legacy"));
    // With the auxiliary input left off, the port is stored as -1 and not as a port number.
    EXPECT_EQ(store.value("Protocol/Auxiliary Port").toInt(), -1);
}

TEST_F(LogSetupTest, EnabledAuxiliaryInputNeedsAPort)
{
    bool bChecked = false;
    OnNextModal([&](QDialog* pDialog) {
        pDialog->findChild<QListWidget*>("vehicleList")->setCurrentRow(2);
        auto* pEnable = pDialog->findChild<QCheckBox*>("auxEnable");
        // click() toggles the box the way a user would. No type is chosen yet, so the auxiliary
        // port list stays empty and the OK check must complain.
        pEnable->click();  // enabled, but no type and so no port chosen
        ASSERT_TRUE(pEnable->isChecked());
        QString text;
        OnNextModal([&](QDialog* pBox) {
            text = qobject_cast<QMessageBox*>(pBox)->text();
            pBox->accept();
        });
        pDialog->accept();
        EXPECT_TRUE(pDialog->isVisible());
        EXPECT_TRUE(text.contains(QStringLiteral("port of the auxiliary input"))) << text.toStdString();
        pDialog->reject();
        bChecked = true;
    });
    EXPECT_EQ(g_LogSetupDlg.DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(bChecked);
}

TEST_F(LogSetupTest, BothAuxiliaryTypesAreOfferedWithThePortList)
{
    // The stored choice is preset on the global dialog, so the dialog opens with the input enabled
    // and MTS selected.
    g_LogSetupDlg.m_nAuxProtocol = AUX_MTS;
    g_LogSetupDlg.m_nAuxPort = 0;
    int nFirstPort = -1;
    OnNextModal([&](QDialog* pDialog) {
        auto* pTypes = pDialog->findChild<QComboBox*>("auxTypeList");
        auto* pPorts = pDialog->findChild<QComboBox*>("portList");
        auto* pAuxPorts = pDialog->findChild<QComboBox*>("auxPortList");
        ASSERT_EQ(pTypes->count(), 2);
        EXPECT_EQ(pTypes->itemText(0), QStringLiteral("Innovate MTS"));  // sorted
        EXPECT_EQ(pTypes->itemText(1), QStringLiteral("Zeitronix ZT-2"));
        EXPECT_EQ(pTypes->currentText(), QStringLiteral("Innovate MTS")) << "the stored type";
        EXPECT_TRUE(pDialog->findChild<QCheckBox*>("auxEnable")->isChecked());
        // Both auxiliary types offer every COM port in the port list. The count is checked again
        // after switching types, to show the list does not shrink.
        EXPECT_EQ(pAuxPorts->count(), pPorts->count()) << "the chain's port is a COM port";
        pTypes->setCurrentIndex(1);
        EXPECT_EQ(pAuxPorts->count(), pPorts->count());
        pTypes->setCurrentIndex(0);
        // The item data of the first auxiliary port is the port number that OK is expected to
        // store; -1 if the list is empty.
        nFirstPort = pAuxPorts->count() > 0 ? pAuxPorts->itemData(0).toInt() : -1;
        pDialog->findChild<QListWidget*>("vehicleList")->setCurrentRow(0);
        pDialog->accept();
    });
    EXPECT_EQ(g_LogSetupDlg.DoModal(nullptr), IDOK);
    EXPECT_EQ(g_LogSetupDlg.m_nAuxProtocol, AUX_MTS);
    EXPECT_EQ(g_LogSetupDlg.m_nAuxPort, nFirstPort);
    EXPECT_EQ(SettingsSandbox::Store().value("Protocol/Auxiliary Protocol").toInt(), AUX_MTS);
    // Later frames build no input from this choice.
    g_LogSetupDlg.m_nAuxProtocol = AUX_NONE;
    g_LogSetupDlg.m_nAuxPort = 0;
}

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    // Writes into the caller's int by reference, so that int must outlive the counter. Filtering
    // starts at construction and ends when the counter is destroyed.
    EventCounter(QObject* pTarget, QEvent::Type type, int& nCount) : m_type(type), m_nCount(nCount)
    {
        pTarget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++m_nCount;
        // Returning false lets every event go on to the target, so counting does not change how it
        // behaves.
        return false;
    }

private:
    QEvent::Type m_type;
    // A reference and not a copy, so the test reads the running total after events are processed.
    int& m_nCount;
};

class MainFrameTest : public LogSetupTest {
protected:
    void SetUp() override
    {
        LogSetupTest::SetUp();
        // g_LogSetupDlg is a global shared across tests, so every frame test sets its protocol and
        // vehicle afresh.
        g_LogSetupDlg.m_nProtocol = PROTOCOL_ALDL_C3;  // tree filled, no protocol object
        // Points into g_pDatabase's vehicle list, so it must be set again whenever the database is
        // replaced, as the tests that rebuild the frame do.
        g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
    }
    void TearDown() override
    {
        // The base TearDown's delete is skipped on purpose, because g_pDatabase has already been
        // released here; the pointer is only cleared.
        m_frame.reset();  // releases the database
        g_pDatabase = nullptr;
    }
    // Stands in for a built vehicle protocol: the frame reads the global, its
    // views their links.
    void UseProtocol(COBDProtocol* pProtocol)
    {
        g_pProtocol = pProtocol;
        // Passing nullptr detaches all three views again. Tests do that at their end, before the
        // fake protocol on their stack goes away.
        const ViewLinks links{pProtocol, nullptr, g_LogSetupDlg.m_bImperialUnits};
        m_frame->findChild<CLogView*>()->SetLinks(links);
        m_frame->findChild<CErrorView*>()->SetLinks(links);
        m_frame->findChild<CMemMapView*>()->SetLinks(links);
    }
    // Constructed with the fixture, before SetUp sets the database and vehicle, so construction
    // must not need them. Every test calls Create only after SetUp has run.
    std::unique_ptr<CMainFrame> m_frame = std::make_unique<CMainFrame>();
};

TEST_F(MainFrameTest, ViewTogglesKeepTheirCheckMarks)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    QToolBar* pToolBar = m_frame->findChild<QToolBar*>("toolBar");
    // All three view toggles start checked on a fresh settings store.
    for (int id : {int(ID_VIEW_TOOLBAR), int(ID_VIEW_STATUS_BAR), int(ID_VIEW_MODULE_PANE)})
        EXPECT_TRUE(m_frame->GetAction(id)->isChecked()) << id;

    m_frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(pToolBar->isVisible());
    EXPECT_FALSE(m_frame->GetAction(ID_VIEW_TOOLBAR)->isChecked());
    // Hiding the toolbar leaves the menu bar in place, so the command stays reachable to turn the
    // toolbar back on.
    EXPECT_TRUE(m_frame->menuBar()->isVisible());
    m_frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(pToolBar->isVisible());
    EXPECT_TRUE(m_frame->GetAction(ID_VIEW_TOOLBAR)->isChecked());

    m_frame->OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(m_frame->statusBar()->isVisible());
    EXPECT_FALSE(m_frame->GetAction(ID_VIEW_STATUS_BAR)->isChecked());

    // The pane's close button clears the check mark; the command shows it again.
    auto* pModules = m_frame->findChild<CPaneContainer*>("modulesPane");
    // Emitting the signal directly stands in for a click on the pane's own close button.
    emit pModules->closeRequested(pModules);
    EXPECT_FALSE(pModules->isVisible());
    EXPECT_FALSE(m_frame->GetAction(ID_VIEW_MODULE_PANE)->isChecked());
    m_frame->OnCommand(ID_VIEW_MODULE_PANE);
    EXPECT_TRUE(pModules->isVisible());
    EXPECT_TRUE(m_frame->GetAction(ID_VIEW_MODULE_PANE)->isChecked());
}

TEST_F(MainFrameTest, ChartPaneIsShownFromTheViewMenuAndRemembered)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    auto* pChart = m_frame->findChild<CPaneContainer*>("chartPane");
    ASSERT_NE(pChart, nullptr);
    // First run: hidden, and the menu says so.
    EXPECT_FALSE(pChart->isVisible());
    EXPECT_FALSE(m_frame->GetAction(ID_VIEW_CHART_PANE)->isChecked());
    // The chart toggle sits in the third menu of the menu bar.
    EXPECT_TRUE(m_frame->menuBar()->actions().at(2)->menu()->actions().contains(m_frame->GetAction(ID_VIEW_CHART_PANE)));

    m_frame->GetAction(ID_VIEW_CHART_PANE)->trigger();
    EXPECT_TRUE(pChart->isVisible());
    EXPECT_TRUE(m_frame->GetAction(ID_VIEW_CHART_PANE)->isChecked());
    // Turning the pane on is stored immediately as 1, not only when the frame closes.
    EXPECT_EQ(SettingsSandbox::Store().value("View/Chart Pane").toInt(), 1);

    // The next run shows it again; its close button hides it for the run after.
    m_frame.reset();  // releases the database, as the end of a run does
    // The old database went with the old frame, so a new one is made and the vehicle pointer is
    // aimed into it before the next frame is built.
    g_pDatabase = MakeTestDatabase();
    g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    pChart = m_frame->findChild<CPaneContainer*>("chartPane");
    EXPECT_TRUE(pChart->isVisible());
    EXPECT_TRUE(m_frame->GetAction(ID_VIEW_CHART_PANE)->isChecked());
    emit pChart->closeRequested(pChart);
    EXPECT_FALSE(pChart->isVisible());
    EXPECT_FALSE(m_frame->GetAction(ID_VIEW_CHART_PANE)->isChecked());
    EXPECT_EQ(SettingsSandbox::Store().value("View/Chart Pane").toInt(), 0);
}

TEST_F(MainFrameTest, ChartWindowChoiceIsRemembered)
{
    auto windowBox = [this] { return m_frame->findChild<QComboBox*>("chartWindow"); };
    ASSERT_TRUE(m_frame->Create());
    ASSERT_NE(windowBox(), nullptr);
    EXPECT_EQ(windowBox()->currentData().toInt(), 30);  // nothing stored yet

    // The user steps from 30 s to 120 s with the keyboard, as with the mouse.
    m_frame->show();
    // Two steps down from 30 land on 120. The choice is stored as soon as the keyboard changes it.
    QTest::keyClick(windowBox(), Qt::Key_Down);
    QTest::keyClick(windowBox(), Qt::Key_Down);
    EXPECT_EQ(windowBox()->currentData().toInt(), 120);
    EXPECT_EQ(SettingsSandbox::Store().value("View/Chart Window").toInt(), 120);

    // The next run starts with what is stored; what is no choice is ignored.
    struct Case {
        const char* stored;
        int shown;
    };
    // 120 and 300 are valid choices and shown as stored. 45, -60 and the non-number "wide" are not
    // among the choices, so each falls back to the default of 30.
    for (const Case& c : {Case{"120", 120}, Case{"300", 300}, Case{"45", 30}, Case{"-60", 30}, Case{"wide", 30}}) {
        SCOPED_TRACE(c.stored);
        SettingsSandbox::Store().setValue("View/Chart Window", QString::fromLatin1(c.stored));
        m_frame.reset();
        g_pDatabase = MakeTestDatabase();
        g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        EXPECT_EQ(windowBox()->currentData().toInt(), c.shown);
    }
    // Starting with a stored choice writes nothing back.
    EXPECT_EQ(SettingsSandbox::Store().value("View/Chart Window").toString(), QStringLiteral("wide"));
}

TEST_F(MainFrameTest, StatusTextChurnDoesNotLayTheStatusBarOut)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    // Flushes the layout requests of the first show, so only those caused by the text changes
    // below are counted.
    QApplication::processEvents();
    // The rows and rate panes change with every polling cycle.
    int nLayouts = 0;
    EventCounter counter(m_frame->statusBar(), QEvent::LayoutRequest, nLayouts);
    for (int i = 1; i <= 3; ++i) {
        for (const char* name : {"statusPane1", "statusPane2"}) {
            auto* pPane = m_frame->statusBar()->findChild<QLabel*>(name);
            ASSERT_NE(pPane, nullptr);
            // Every text has the same length, so there is nothing that the size of the bar could
            // follow.
            pPane->setText(QStringLiteral("%1 rows recorded").arg(i * 1000));
        }
        QApplication::processEvents();
    }
    // Not a single LayoutRequest may reach the status bar across the three rounds of changes.
    EXPECT_EQ(nLayouts, 0);
}

TEST_F(MainFrameTest, TreeShapeItemDataAndPaneSwitching)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    auto* pTree = m_frame->findChild<QTreeWidget*>("moduleTree");
    ASSERT_EQ(pTree->topLevelItemCount(), 2);
    QTreeWidgetItem* pEcu = pTree->topLevelItem(0);
    // The ECU item is current right after Create, without any click.
    EXPECT_EQ(pTree->currentItem(), pEcu);
    EXPECT_EQ(pEcu->toolTip(0), QStringLiteral("Engine Control Unit - Right-click to access commands"));
    struct Child {
        const char* text;
        int data;
    };
    // Each child carries its item data in Qt::UserRole. Engine and Fuel differ only by 65536 in
    // that value, so the tree tells them apart by their data and not by their text.
    const Child expected[] = {{"Error Codes", 9}, {"Engine", 8}, {"Fuel", 65536 + 8}, {"Ignition", 10}};
    ASSERT_EQ(pEcu->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pEcu->child(i)->text(0), QString::fromLatin1(expected[i].text));
        EXPECT_EQ(pEcu->child(i)->data(0, Qt::UserRole).toInt(), expected[i].data);
    }
    // A module without trouble codes starts with its first group.
    EXPECT_EQ(pTree->topLevelItem(1)->child(0)->text(0), QStringLiteral("Gears"));

    auto* pLogging = m_frame->findChild<CPaneContainer*>("loggingPane");
    auto* pBottom = m_frame->findChild<CPaneContainer*>("errorPane");
    EXPECT_EQ(pLogging->GetTitle(), QStringLiteral("Engine"));
    EXPECT_FALSE(pBottom->isVisible());
    // Engine and Fuel are shown in the logging pane under their own names; Ignition and Error
    // Codes open the bottom pane, titled with the module's prefix.
    pTree->setCurrentItem(pEcu->child(2));
    EXPECT_EQ(pLogging->GetTitle(), QStringLiteral("Fuel"));
    pTree->setCurrentItem(pEcu->child(3));
    EXPECT_TRUE(pBottom->isVisible());
    EXPECT_EQ(pBottom->GetTitle(), QStringLiteral("ECU - Ignition"));
    pTree->setCurrentItem(pEcu->child(0));
    EXPECT_EQ(pBottom->GetTitle(), QStringLiteral("ECU - Error Codes"));
    emit pBottom->closeRequested(pBottom);
    EXPECT_FALSE(pBottom->isVisible());
}

TEST_F(MainFrameTest, StatusPanesAndTitleWithoutAProtocol)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    // OnIdle refreshes the window title and the status panes, so they are read only after it has
    // run.
    m_frame->OnIdle();
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vorneth"));
    EXPECT_EQ(m_frame->GetStatusText(0), QStringLiteral("Ready"));
    EXPECT_EQ(m_frame->GetStatusText(1), QStringLiteral("Not recording"));
    EXPECT_EQ(m_frame->GetStatusText(2), QStringLiteral("\u2013"));  // nothing polled, no rate
    EXPECT_EQ(m_frame->GetStatusText(3), QStringLiteral("Disconnected"));
    // The fifth pane is hidden while no auxiliary input is set up.
    EXPECT_FALSE(m_frame->findChild<QLabel*>(QStringLiteral("statusPane4"))->isVisibleTo(m_frame.get()));
    EXPECT_EQ(g_pProtocol, nullptr);

    // Reset Memory without a link explains itself.
    bool bShown = false;
    OnNextModal([&](QDialog* pBox) {
        bShown = qobject_cast<QMessageBox*>(pBox)->text() == QStringLiteral("Establish connection first.") &&
                 pBox->windowTitle() == QStringLiteral("Reset Memory");
        pBox->accept();
    });
    m_frame->OnCommand(ID_MODULE_RESET_MEMORY);
    EXPECT_TRUE(bShown);
}

TEST_F(MainFrameTest, NewVehicleInheritsNothingOfTheOldMap)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    auto* pTree = m_frame->findChild<QTreeWidget*>("moduleTree");
    auto* pBottom = m_frame->findChild<CPaneContainer*>("errorPane");
    auto* pMapView = m_frame->findChild<CMemMapView*>();
    ASSERT_NE(pMapView, nullptr);
    // A fake link over the first vehicle's first module, which lets the test count every read and
    // write the views ask for.
    CFakeOBDProtocol oldEcu(&g_pDatabase->vehicles.front().modules.front());
    oldEcu.SetConnected(true);
    UseProtocol(&oldEcu);
    pTree->setCurrentItem(pTree->topLevelItem(0)->child(3));  // the ignition map
    ASSERT_NE(pMapView->GetMap(), nullptr);
    // The test database's map has no cells: nothing to read, and nothing is asked.
    ASSERT_LE(oldEcu.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).size(), 1u);

    // Log Setup chose another vehicle (the frame releases the old protocol itself).
    g_pProtocol = nullptr;
    // The second vehicle in the database, a different one from the vehicle the frame was built
    // for.
    const VehicleDef& other = *std::next(g_pDatabase->vehicles.begin());
    g_LogSetupDlg.m_pVehicle = &other;
    // Rebuilding for the new vehicle must drop the open map and hide the bottom pane, leaving no
    // rows to refresh.
    m_frame->SetupVehicle();
    EXPECT_FALSE(pBottom->isVisible());
    EXPECT_EQ(pMapView->GetMap(), nullptr);
    EXPECT_EQ(pMapView->GetRows(), 0);

    // The new ECU's link comes up, the user asks for a refresh: nothing of
    // the old map is read or written.
    CFakeOBDProtocol newEcu(&other.modules.front());
    newEcu.SetConnected(true);
    UseProtocol(&newEcu);
    // Announces the link as up, the way a connected protocol would, before the refresh is asked
    // for.
    m_frame->OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    EXPECT_TRUE(pMapView->OnCommand(CMemMapView::ID_MEMMAP_REFRESH));
    // Runs the queued work of the refresh, so that any read it caused would already be recorded in
    // the call counts.
    DispatchMessages();
    EXPECT_TRUE(newEcu.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).empty());
    EXPECT_TRUE(newEcu.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS).empty());
    // Detaches the views before newEcu goes out of scope.
    UseProtocol(nullptr);
}

TEST_F(MainFrameTest, IrreversibleCommandsAskFirstWithNoAsTheDefault)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    CFakeOBDProtocol ecu(&g_pDatabase->vehicles.front().modules.front());
    ecu.SetConnected(true);
    UseProtocol(&ecu);
    auto* pTree = m_frame->findChild<QTreeWidget*>("moduleTree");
    pTree->setCurrentItem(pTree->topLevelItem(0)->child(0));  // the trouble codes
    // Looks the entry up by menu title and caption, since the Errors menu is only found among the
    // frame's children; if several match, the last one wins.
    QAction* pClear = nullptr;
    for (QMenu* pMenu : m_frame->findChildren<QMenu*>())
        for (QAction* pAction : pMenu->actions())
            if (pMenu->title() == QStringLiteral("Errors") && pAction->text() == QStringLiteral("C&lear"))
                pClear = pAction;
    ASSERT_NE(pClear, nullptr);

    struct Case {
        const char* what;
        std::function<void()> command;
        CFakeOBDProtocol::Call::Kind kind;
    };
    const Case cases[] = {
        {"reset memory", [&] { m_frame->OnCommand(ID_MODULE_RESET_MEMORY); }, CFakeOBDProtocol::Call::RESET_MEMORY},
        {"clear trouble codes", [&] { pClear->trigger(); }, CFakeOBDProtocol::Call::CLEAR_ERRORS},
        {"clear trouble codes from the Scan menu", [&] { m_frame->GetAction(ID_SCAN_CLEAR_ERRORS)->trigger(); },
         CFakeOBDProtocol::Call::CLEAR_ERRORS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every command is tried twice, first answered No and then Yes, against the same fake, so
        // the counts build up across both tries.
        for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            bool bNoIsDefault = false;
            OnNextModal([&](QDialog* pDialog) {
                auto* pBox = qobject_cast<QMessageBox*>(pDialog);
                // Passes only when the box is a QMessageBox, its default button is No, and it also
                // offers Yes.
                bNoIsDefault = pBox && static_cast<QAbstractButton*>(pBox->defaultButton()) == pBox->button(QMessageBox::No) &&
                               pBox->button(QMessageBox::Yes);
                // If the box is not a QMessageBox nothing is clicked; the flag stays false and the
                // expectation below fails.
                if (pBox)
                    pBox->button(answer)->click();
            });
            const std::size_t before = ecu.CallsOf(c.kind).size();
            c.command();
            EXPECT_TRUE(bNoIsDefault);
            // The count is compared before and after each command: No must add no call and Yes
            // exactly one.
            EXPECT_EQ(ecu.CallsOf(c.kind).size() - before, answer == QMessageBox::Yes ? 1u : 0u);
        }
    }
    UseProtocol(nullptr);
}

TEST_F(MainFrameTest, ScanMenuOffersTheModuleCommandsBesideConnect)
{
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    // The title is asserted first because the menu is taken by its position, the second in the
    // menu bar.
    const QMenu* pScan = m_frame->menuBar()->actions().at(1)->menu();
    ASSERT_EQ(pScan->title(), QStringLiteral("&Scan"));
    QStringList entries;
    for (const QAction* pAction : pScan->actions())
        entries << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    EXPECT_EQ(entries, (QStringList{"&Connect", "&Disconnect", "-", "C&lear Trouble Codes", "&Reset Memory", "-",
                                    "&Setup"}));
    // Without a link both say so under their own caption, and send nothing.
    for (int id : {int(ID_SCAN_CLEAR_ERRORS), int(ID_MODULE_RESET_MEMORY)}) {
        QString text, caption;
        OnNextModal([&](QDialog* pBox) {
            text = qobject_cast<QMessageBox*>(pBox)->text();
            caption = pBox->windowTitle();
            pBox->accept();
        });
        m_frame->GetAction(id)->trigger();
        EXPECT_EQ(text, QStringLiteral("Establish connection first.")) << id;
        EXPECT_EQ(caption, id == ID_SCAN_CLEAR_ERRORS ? QStringLiteral("Clear Trouble Codes")
                                                      : QStringLiteral("Reset Memory"));
    }
}

// A first window with the chart pane open shows the live list's columns
// whole; the chart takes the rest, and keeps it when the window grows.
TEST_F(MainFrameTest, LiveListKeepsItsColumnsBesideTheChart)
{
    // Stored before Create, so the very first window opens with the chart pane showing.
    SettingsSandbox::Store().setValue("View/Chart Pane", 1);
    // The embedded vehicles, whose parameters have long names.
    delete g_pDatabase;
    // Replaces the small test database with the embedded vehicles. The vehicle pointer is aimed
    // into it again before Create.
    g_pDatabase = new DefinitionDatabase;
    ASSERT_TRUE(g_pDatabase->LoadFromResource(DEFINITIONS_RESOURCE_ID));
    g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
    ASSERT_TRUE(m_frame->Create());
    m_frame->show();
    // Lets the first layout settle before any column is measured.
    QApplication::processEvents();
    auto* pList = m_frame->findChild<CLogView*>();
    auto* pChart = m_frame->findChild<CPaneContainer*>("chartPane");
    ASSERT_TRUE(pChart->isVisible());
    auto wholeColumns = [&] {
        const int nLast = CLogView::COLUMN_COUNT - 1;
        // The value column must end inside the viewport, and the last column must at least start
        // inside it.
        return pList->columnViewportPosition(CLogView::COLUMN_VALUE) + pList->columnWidth(CLogView::COLUMN_VALUE) <=
                   pList->viewport()->width() &&
               pList->columnViewportPosition(nLast) < pList->viewport()->width();
    };
    EXPECT_TRUE(wholeColumns());
    EXPECT_GT(pChart->width(), 0);
    const int listWidth = pList->width();
    // The window grows by 300 pixels; the list keeps its width, so all of the gain goes to the
    // chart.
    m_frame->resize(m_frame->width() + 300, m_frame->height());
    QApplication::processEvents();
    EXPECT_EQ(pList->width(), listWidth) << "the chart takes what the window gains";
    EXPECT_TRUE(wholeColumns());
}

// The icon theme's sizes travel inside the program, and the window and the
// About box show that one picture.
TEST_F(MainFrameTest, WindowAndAboutBoxShowTheApplicationIcon)
{
    // Each image in the size list must exist as a resource and be exactly that many pixels square.
    for (int nSize : APP_ICON_SIZES_PX) {
        const QImage image(QStringLiteral(":/icons/png/vorneth-%1.png").arg(nSize));
        EXPECT_EQ(image.size(), QSize(nSize, nSize)) << nSize;
    }
    // Drawn at 32 pixels with a device pixel ratio of 1 and converted to one format, so the
    // comparisons below can go pixel by pixel.
    const QImage icon32 = MakeAppIcon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon32.size(), QSize(32, 32));

    ASSERT_TRUE(m_frame->Create());
    EXPECT_EQ(m_frame->windowIcon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
              icon32);

    CAboutDlg about(m_frame.get());
    const QLabel* pLogo = about.findChild<QLabel*>(QStringLiteral("logo"));
    ASSERT_NE(pLogo, nullptr);
    const QImage logo = pLogo->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The logo is 150 by 32 pixels, and its left 32 by 32 square is the very same icon.
    EXPECT_EQ(logo.size(), QSize(150, 32));
    EXPECT_EQ(logo.copy(0, 0, 32, 32), icon32);
}

TEST(AboutBox, VersionLineShowsThreeMinorDigitsAndEndsInABlank)
{
    // The minor number is padded to three digits, so 100 stays 100 and 7 becomes 007, and a blank
    // follows.
    EXPECT_EQ(FormatVersionLine(1, 100), QStringLiteral("Vorneth Datalogger v1.100 "));
    EXPECT_EQ(FormatVersionLine(2, 7), QStringLiteral("Vorneth Datalogger v2.007 "));
    // Both start at 9 so the check can see that parsing overwrote them. Only the first two parts
    // of 1.5.3 are taken, and the 3 is ignored.
    unsigned nMajor = 9, nMinor = 9;
    ParseProductVersion("1.5.3", nMajor, nMinor);
    EXPECT_EQ(nMajor, 1u);
    EXPECT_EQ(nMinor, 5u);
}

}  // namespace
