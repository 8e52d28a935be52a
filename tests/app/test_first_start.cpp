// A first start that leads: the port box proposes the likely port (a USB
// adapter, else the newest simulator's number, else the first) on a fake
// port list and elides a long entry with a tip; without a vehicle the empty
// list says where to choose one and Connect opens Log Setup; file dialogs
// open in the folder last used for their kind, also in a later run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>

#include "app/Commands.h"
#include "app/LogSetupWindow.h"
#include "app/MainFrame.h"
#include "tests/app/ModalDialogs.h"
#include "tests/app/SettingsSandbox.h"
#include "views/ElidedComboBox.h"
#include "views/LogView.h"

namespace {

// Builds a fake port entry; bSimulator sets bProgramAlias, which the cases treat as a simulator's
// alias, while USER_PTY has the same product and stays a plain port.
SerialPortInfo Port(int nPort, const char* device, const char* product = "", const char* vendor = "",
                    bool bSimulator = false)
{
    SerialPortInfo port;
    port.nPort = nPort;
    port.device = device;
    port.adapter.product = product;
    port.adapter.vendorId = vendor;
    port.bProgramAlias = bSimulator;
    return port;
}

const SerialPortInfo UART = Port(1, "/dev/ttyS0", "Serial port");
const SerialPortInfo UART2 = Port(2, "/dev/ttyS1", "Serial port");
const SerialPortInfo FTDI = Port(33, "/dev/ttyUSB0", "FT232R USB UART", "0403");
// ACM has neither product nor vendor id, yet the cases expect it chosen as a USB device, so its
// device path alone must mark it.
const SerialPortInfo ACM = Port(65, "/dev/ttyACM0");
const SerialPortInfo SIM_ECU = Port(200, "/dev/pts/5", "Pseudo-terminal", "", true);
const SerialPortInfo SIM_ZT2 = Port(201, "/dev/pts/6", "Pseudo-terminal", "", true);
const SerialPortInfo USER_PTY = Port(210, "/dev/pts/7", "Pseudo-terminal");

}  // namespace

TEST(PortChoice, TheMostLikelyPortOfAList)
{
    struct Case {
        const char* name;
        std::vector<SerialPortInfo> ports;
        int expected;
    };
    // Worked case: {UART, SIM_ECU, SIM_ZT2, USER_PTY} has no USB port, so 201 (SIM_ZT2) is
    // expected over 200, and USER_PTY's higher 210 is passed over; an empty list expects 0.
    const Case cases[] = {
        {"a USB adapter before all", {UART, SIM_ECU, FTDI}, 33},
        {"a USB device of the ACM family", {UART, ACM, SIM_ECU}, 65},
        {"else the newest simulator's number", {UART, SIM_ECU, SIM_ZT2, USER_PTY}, 201},
        {"an alias of the user's own is no simulator", {UART, USER_PTY}, 1},
        {"else the first", {UART2, UART}, 2},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MostLikelyPort(c.ports), c.expected);
    }
}

class FirstStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pDatabase = new DefinitionDatabase;
        // The frame reads g_pDatabase, so it must be loaded before any OpenFrame.
        ASSERT_TRUE(g_pDatabase->LoadFromResource(206));
    }
    void TearDown() override
    {
        m_pFrame.reset();  // releases the database
        // Runs after the frame is gone; deleting a null pointer does nothing, so this also holds
        // when the database was already released.
        delete g_pDatabase;
        g_pDatabase = nullptr;
    }
    void OpenFrame()
    {
        // An ASSERT here returns only from this helper, so a caller goes on with a frame that
        // failed to create.
        m_pFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_pFrame->Create());
        m_pFrame->show();
    }
    // Declared before m_pFrame, so it is destroyed after the frame and outlives any settings the
    // frame writes on the way out.
    SettingsSandbox m_sandbox;
    std::unique_ptr<CMainFrame> m_pFrame;
};

TEST_F(FirstStartTest, ThePortBoxProposesTheLikelyPortAndElidesIt)
{
    // The lambda stands in for port enumeration; the list has no USB port, so the newest
    // simulator, 201, is expected.
    CLogSetupWindow window(g_LogSetupDlg, nullptr, [] { return std::vector<SerialPortInfo>{UART, SIM_ECU, SIM_ZT2}; });
    window.show();
    auto* pPorts = window.findChild<CElidedComboBox*>("portList");
    ASSERT_NE(pPorts, nullptr);
    EXPECT_EQ(pPorts->currentData().toInt(), 201);
    EXPECT_EQ(pPorts->currentText(), "COM201 Pseudo-terminal (/dev/pts/6)");
    // Longer than the box: elided in the middle, whole in the tip.
    EXPECT_NE(pPorts->ShownText(), pPorts->currentText());
    EXPECT_TRUE(pPorts->ShownText().startsWith("COM201")) << pPorts->ShownText().toStdString();
    // U+2026 is the ellipsis put where text was cut.
    EXPECT_TRUE(pPorts->ShownText().contains(QChar(0x2026)));
    EXPECT_EQ(pPorts->toolTip(), pPorts->currentText());

    // A port already chosen stays chosen.
    g_LogSetupDlg.m_nComPort = 1;
    // FTDI would win as a USB adapter, yet the stored port 1 is expected to stay selected.
    CLogSetupWindow again(g_LogSetupDlg, nullptr, [] { return std::vector<SerialPortInfo>{UART, FTDI}; });
    EXPECT_EQ(again.findChild<QComboBox*>("portList")->currentData().toInt(), 1);
}

TEST_F(FirstStartTest, WithoutAVehicleTheListSaysWhereToChooseOne)
{
    OpenFrame();
    auto* pHint = m_pFrame->findChild<QLabel*>("emptyHint");
    ASSERT_NE(pHint, nullptr);
    EXPECT_TRUE(pHint->isVisible());
    EXPECT_EQ(pHint->text(), "Choose Scan > Setup to pick the port and vehicle");

    g_LogSetupDlg.m_nProtocol = PROTOCOL_SSM_OBD1;
    g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
    // Only after a protocol and a vehicle are set does SetupVehicle hide the hint.
    m_pFrame->SetupVehicle();
    EXPECT_FALSE(pHint->isVisible());
}

TEST_F(FirstStartTest, ConnectWithoutAVehicleOpensLogSetup)
{
    OpenFrame();
    QString title;
    // Registered before the command, because the command blocks inside the dialog's own event loop
    // until the handler closes it.
    OnNextModal([&](QDialog* pDialog) {
        title = pDialog->windowTitle();
        pDialog->reject();
    });
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    EXPECT_EQ(title, "Log Setup");
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, nullptr);  // cancelled: nothing changed
}

TEST_F(FirstStartTest, TheLogDialogStartsInTheFolderLastUsedAlsoAfterARestart)
{
    QTemporaryDir first, second;
    // The stored folder is seeded before the frame opens, so the dialog must start in first.
    SettingsSandbox::Store().setValue("Folders/Log", first.path());
    g_LogSetupDlg.m_nProtocol = PROTOCOL_ALDL_C3;
    g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
    OpenFrame();
    QString opened;
    OnNextModal([&](QDialog* pDialog) {
        auto* pFiles = qobject_cast<QFileDialog*>(pDialog);
        ASSERT_NE(pFiles, nullptr);
        opened = pFiles->directory().absolutePath();
        // Picking a file in second must move the stored folder there once accepted.
        pFiles->selectFile(QDir(second.path()).filePath("drive.csv"));
        pDialog->accept();
    });
    m_pFrame->OnCommand(ID_LOG_NEW);
    EXPECT_EQ(opened, QDir(first.path()).absolutePath());
    EXPECT_EQ(SettingsSandbox::Store().value("Folders/Log").toString(), QDir(second.path()).absolutePath());

    // The next run's Open Log starts there.
    m_pFrame.reset();
    // m_pVehicle still points into the old database's vehicles, so it is set again from the fresh
    // database before the frame opens.
    g_pDatabase = new DefinitionDatabase;
    ASSERT_TRUE(g_pDatabase->LoadFromResource(206));
    g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
    OpenFrame();
    opened.clear();
    OnNextModal([&](QDialog* pDialog) {
        // Any other modal leaves opened empty, so the check below fails rather than hangs.
        if (auto* pFiles = qobject_cast<QFileDialog*>(pDialog))
            opened = pFiles->directory().absolutePath();
        pDialog->reject();
    });
    m_pFrame->OnCommand(ID_LOG_OPEN);
    EXPECT_EQ(opened, QDir(second.path()).absolutePath());
}
