// Vehicles of the user's own definitions files in the window: offered (and
// marked) in Log Setup, chosen, polled through the simulated ECU of that
// vehicle with their trouble codes and maps; a file that was skipped told
// once at start; Help > Vehicle Definitions saying where each came from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "app/Commands.h"
#include "app/MainFrame.h"
#include "app/Run.h"
#include "app/SkippedDefinitions.h"
#include "definitions/UserDefinitions.h"
#include "tests/app/FrameDriver.h"
#include "tests/app/ModalDialogs.h"
#include "tests/app/SettingsSandbox.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/UserDefinitionTexts.h"
#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tools/ecusim/SimCommandLine.h"

namespace fs = std::filesystem;

namespace {

// Item texts of a list widget in row order, used to report what Log Setup offered.
QStringList Texts(const QListWidget* pList)
{
    QStringList texts;
    for (int i = 0; i < pList->count(); ++i)
        texts << pList->item(i)->text();
    return texts;
}

// The frame helpers used unqualified below (OpenFrame, Tick, Value, StatusShows, m_pFrame) come
// from CFrameDriver.
class UserVehiclesTest : public ::testing::Test, protected CFrameDriver {
protected:
    void SetUp() override
    {
        // The process id and test name keep each test's files apart from other runs and from the
        // previous test. TearDown removes the whole folder.
        m_dir = fs::temp_directory_path() / ("vorneth-user-vehicles-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        m_ownFile = WriteDefinitionsFile(m_dir / "user", "legacy-rs.txt", USER_VEHICLE_TEXT);
        m_replacingFile = WriteDefinitionsFile(m_dir / "user", "legacy-ss.txt", REPLACED_VEHICLE_TEXT);
        // An empty system folder still has to exist, since Folders lists it after the user folder.
        fs::create_directories(m_dir / "system");
    }
    void TearDown() override
    {
        // The frame goes first, because it uses the database and the link. Then the database is
        // deleted and the simulator stopped, and pending messages are dispatched before the files
        // are removed.
        m_pFrame.reset();  // disconnects and releases the database
        delete g_pDatabase;
        g_pDatabase = nullptr;
        m_pEcu.reset();
        DispatchMessages();
        fs::remove_all(m_dir);
    }

    // The user folder comes before the system folder. The Help test shows the user's file taking
    // precedence over a system copy of the same vehicle.
    std::vector<std::string> Folders() const { return {(m_dir / "user").string(), (m_dir / "system").string()}; }

    void LoadDefinitions()
    {
        g_pDatabase = new DefinitionDatabase;
        ASSERT_TRUE(LoadProgramDefinitions(*g_pDatabase, Folders()));
    }

    // A simulated ECU that answers as `vehicle` of `file`, values held still.
    void StartEcu(const std::string& file, const char* vehicle)
    {
        std::shared_ptr<const EcuVehicleProfile> profile;
        std::string error;
        ASSERT_TRUE(LoadEcuVehicleProfile(file, vehicle, profile, error)) << error;
        // Takes the first free COM alias in the simulator's range, and Log Setup later selects
        // that same port by its item data.
        const int nPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
        m_pEcu = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false, .comPort = nPort});
        m_pEcu->SetVehicle(profile);
        m_pEcu->SetLiveValues(false);
        ASSERT_TRUE(m_pEcu->Start()) << m_pEcu->LastError();
    }

    // Log Setup as a user fills it: the simulator's port and the vehicle
    // whose entry reads `entry`. What the list offered.
    QStringList ChooseInLogSetup(const QString& entry)
    {
        QStringList offered;
        // Runs when DoModal opens the dialog. If the entry is absent, the current selection stays
        // as it was, and the dialog is accepted either way, so callers check m_pVehicle.
        OnNextModal([&](QDialog* pDialog) {
            auto* pPorts = pDialog->findChild<QComboBox*>("portList");
            auto* pVehicles = pDialog->findChild<QListWidget*>("vehicleList");
            pPorts->setCurrentIndex(pPorts->findData(m_pEcu->ComPort()));
            offered = Texts(pVehicles);
            const QList<QListWidgetItem*> items = pVehicles->findItems(entry, Qt::MatchExactly);
            if (!items.isEmpty())
                pVehicles->setCurrentItem(items.front());
            pDialog->accept();
        });
        EXPECT_EQ(g_LogSetupDlg.DoModal(), IDOK);
        return offered;
    }

    bool Connect()
    {
        m_pFrame->OnCommand(ID_SCAN_CONNECT);
        // True only once the frame's status shows "Connected".
        return StatusShows("Connected");
    }
    // Selects the child of the first module whose text is `text`.
    void SelectInTree(const QString& text)
    {
        auto* pTree = m_pFrame->findChild<QTreeWidget*>("moduleTree");
        QTreeWidgetItem* pModule = pTree->topLevelItem(0);
        // The loop does not stop at the first match, so with duplicate texts the last one is
        // selected. The assertion catches the case where nothing matched.
        for (int i = 0; i < pModule->childCount(); ++i)
            if (pModule->child(i)->text(0) == text)
                pTree->setCurrentItem(pModule->child(i));
        ASSERT_EQ(pTree->currentItem()->text(0), text);
    }

    fs::path m_dir;
    std::string m_ownFile;
    std::string m_replacingFile;
    SettingsSandbox m_sandbox;
    std::unique_ptr<CEcuSimulator> m_pEcu;
};

TEST_F(UserVehiclesTest, AUsersVehicleIsOfferedChosenAndPolledWithItsCodesAndMaps)
{
    LoadDefinitions();
    StartEcu(m_ownFile, "Legacy RS Turbo");
    const QStringList offered = ChooseInLogSetup(QStringLiteral("Legacy RS Turbo (user)"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Legacy RS Turbo (user)"))) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("SVX (Alcyone)")));
    ASSERT_NE(g_LogSetupDlg.m_pVehicle, nullptr);
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle->name, u"Legacy RS Turbo");
    // Found again at the next start while its file serves it.
    g_LogSetupDlg = CLogSetupDlg{};
    EXPECT_TRUE(g_LogSetupDlg.LoadSettings());
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle->source, m_ownFile);

    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    Tick(QStringLiteral("Coolant Temperature"));
    // Raw values poked before connecting, which the user file's parameters must turn into 2500 and
    // 90.
    m_pEcu->Poke(0x2010, 100);
    m_pEcu->Poke(0x2011, 140);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitForCondition(
        [&] { return Value("Engine Speed") == "2500" && Value("Coolant Temperature") == "90"; }, LINK_AND_VALUES_MS))
        << Value("Engine Speed").toStdString() << " " << Value("Coolant Temperature").toStdString();

    // Its trouble code, current and stored, from its own bits.
    SelectInTree(QStringLiteral("Error Codes"));
    auto* pErrors = m_pFrame->findChild<CErrorView*>();
    auto listed = [&](const char* name) {
        return !pErrors->findItems(QString::fromLatin1(name), Qt::MatchExactly).isEmpty();
    };
    ASSERT_TRUE(WaitForCondition(
        [&] { return listed("Error 11 - Crank Angle Sensor") && listed("Error 11 - Crank Angle Sensor (History)"); },
        LINK_AND_VALUES_MS));

    // Its map, read from its own address and converted by its cell parameter,
    // with the digits its steps need: -3.90625 reads -3.906.
    m_pEcu->Poke(0x2101, 0xF6);  // -10 in 0.390625 % steps
    SelectInTree(QStringLiteral("Fuel Trims"));
    auto* pMap = m_pFrame->findChild<CMemMapView*>();
    ASSERT_TRUE(WaitForCondition([&] { return pMap->GetListText(1, 2) == QStringLiteral("-3.906"); }, LINK_AND_VALUES_MS))
        << pMap->GetListText(1, 2).toStdString();
    EXPECT_EQ(pMap->GetListText(0, 4), QStringLiteral("4"));
}

TEST_F(UserVehiclesTest, AReplacedEmbeddedVehicleIsMarkedAndReadAtItsNewAddress)
{
    LoadDefinitions();
    StartEcu(m_replacingFile, "Legacy SS");
    const QStringList offered = ChooseInLogSetup(QStringLiteral("Legacy SS (user)"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Legacy SS (user)")));
    EXPECT_FALSE(offered.contains(QStringLiteral("Legacy SS"))) << "the embedded one is replaced, not listed beside";
    ASSERT_NE(g_LogSetupDlg.m_pVehicle, nullptr);
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle->source, m_replacingFile);

    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    m_pEcu->Poke(0x2050, 80);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitForCondition([&] { return Value("Engine Speed") == "2000"; }, LINK_AND_VALUES_MS));
    // Checks every command the simulator logged, not just the last, so a single read at the
    // replaced address would fail the test.
    for (const EcuCommandRecord& record : m_pEcu->CommandLog())
        EXPECT_NE(record.command.Address(), EcuAddr::ENGINE_SPEED) << "the embedded address is never asked for";
}

TEST_F(UserVehiclesTest, SkippedFilesAreToldOnceAtStartUntilDismissed)
{
    std::string broken = USER_VEHICLE_TEXT;
    // Rewrites the user's legacy-rs.txt with a width outside 1 to 32, so the file is skipped.
    // Seven is the length of "bits=16".
    broken.replace(broken.find("bits=16"), 7, "bits=40");
    WriteDefinitionsFile(m_dir / "user", "legacy-rs.txt", broken);

    // The first start: the reasons, then Log Setup (no stored choice), then the frame.
    QString text;
    bool bSetupShown = false;
    // The message box comes first. Ticking its check box dismisses these reasons, and the nested
    // handler then rejects Log Setup and closes the frame so Run returns, here with 1.
    OnNextModal([&](QDialog* pDialog) {
        auto* pBox = qobject_cast<QMessageBox*>(pDialog);
        ASSERT_NE(pBox, nullptr);
        text = pBox->informativeText();
        pBox->checkBox()->setChecked(true);
        pBox->accept();
        OnNextModal([&](QDialog* pSetup) {
            bSetupShown = pSetup->windowTitle() == QStringLiteral("Log Setup");
            pSetup->reject();
            CloseFrameSoon();
        });
    });
    EXPECT_EQ(::Run(Folders()), 1);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("legacy-rs.txt line 15: parameter 'Boost Pressure' has bits=40; bits is 1 to 32\n\n")))
        << text.toStdString();
    EXPECT_TRUE(bSetupShown);

    // Dismissed: not again for the same reasons; a new reason is news.
    LoadDefinitions();
    // The same reasons were dismissed, so nothing is shown and the call returns false. Replacing
    // "decimals=0" (ten characters) adds a reason, which is shown and returns true.
    EXPECT_FALSE(ShowSkippedDefinitions(nullptr, g_pDatabase->sources));
    broken.replace(broken.find("decimals=0"), 10, "decimals=12");
    WriteDefinitionsFile(m_dir / "user", "legacy-rs.txt", broken);
    delete g_pDatabase;
    LoadDefinitions();
    OnNextModal([](QDialog* pDialog) { pDialog->accept(); });
    EXPECT_TRUE(ShowSkippedDefinitions(nullptr, g_pDatabase->sources));
}

TEST_F(UserVehiclesTest, HelpListsEveryVehicleWithItsSourceAndTheSkippedFiles)
{
    // A copy of the user's vehicle in the system folder, plus a file whose vehicle lacks
    // manufacturer=.
    WriteDefinitionsFile(m_dir / "system", "distributed.txt", USER_VEHICLE_TEXT);
    WriteDefinitionsFile(m_dir / "system", "broken.txt", "vehicle name=\"Brat\"\n");
    LoadDefinitions();
    OpenFrame();
    QStringList vehicles, skipped;
    QString folders;
    OnNextModal([&](QDialog* pDialog) {
        EXPECT_EQ(pDialog->windowTitle(), QStringLiteral("Vehicle Definitions"));
        auto* pVehicles = pDialog->findChild<QTreeWidget*>("vehicleSources");
        for (int i = 0; i < pVehicles->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* pItem = pVehicles->topLevelItem(i);
            // Columns 1 to 3 of each row: name, protocol and source.
            vehicles << pItem->text(1) + " | " + pItem->text(2) + " | " + pItem->text(3);
        }
        auto* pSkipped = pDialog->findChild<QTreeWidget*>("skippedFiles");
        // A missing skipped-files tree yields an empty list, which then fails the comparison
        // below.
        for (int i = 0; pSkipped && i < pSkipped->topLevelItemCount(); ++i)
            skipped << pSkipped->topLevelItem(i)->text(1) + " | " + pSkipped->topLevelItem(i)->text(2);
        folders = pDialog->findChild<QLabel*>("definitionFolders")->text();
        pDialog->reject();
    });
    m_pFrame->OnCommand(ID_HELP_DEFINITIONS);

    // The system copy of Legacy RS Turbo comes last, with an empty protocol column and a note
    // saying which file takes precedence.
    ASSERT_EQ(vehicles.size(), 9);
    EXPECT_EQ(vehicles[0], QString::fromStdString("Legacy SS | SSM OBD1 | " + m_replacingFile +
                                                  " line 2 (replaces the embedded one)"));
    EXPECT_EQ(vehicles[1], QStringLiteral("SVX (Alcyone) | SSM OBD1 | embedded"));
    EXPECT_EQ(vehicles[7], QString::fromStdString("Legacy RS Turbo | SSM OBD1 | " + m_ownFile + " line 8"));
    EXPECT_EQ(vehicles[8], QString::fromStdString("Legacy RS Turbo |  | " + (m_dir / "system/distributed.txt").string() +
                                                  " (not used: " + m_ownFile + " takes precedence)"));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("1 | vehicle 'Brat' lacks manufacturer=, which every vehicle needs")});
    EXPECT_EQ(folders, QString::fromStdString("Definitions files are read from " + (m_dir / "user").string() +
                                              ", then from " + (m_dir / "system").string() + "."));
}

}  // namespace
