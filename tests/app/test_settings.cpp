/*
 * Checks how the log setup dialog's LoadSettings and SaveSettings read and write the "Protocol"
 * group of the sandboxed settings store against a test database. The parameterised suite first
 * writes COMPLETE, then overlays each case's own values, and compares LoadSettings' result and the
 * vehicle, auxiliary port and units flag it leaves behind. The separate tests cover an empty
 * store, a save followed by a load, and a vehicle whose stored source file no longer serves it.
 * Each test sets g_pDatabase itself and clears it at the end, because LoadSettings resolves the
 * stored names through it.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "tests/app/SettingsSandbox.h"

namespace {

// One key of the Protocol group with the value to store there. An invalid QVariant means the key
// is removed rather than written.
struct StoredValue {
    const char* name;
    QVariant value;
};

// One row of the suite: the keys overlaid on COMPLETE, what LoadSettings should return, and the
// dialog fields it should leave.
struct LoadCase {
    const char* what;
    std::vector<StoredValue> values;  // over the complete, matching set below
    bool expected;
    int expectedVehicle;  // index in the database, -1 for none
    int expectedAuxPort;
    bool expectedImperial;
};

// Matches the test database's first vehicle, so loading these alone succeeds with vehicle 0,
// auxiliary port -1 and metric units, as the first case expects. Changing Protocol to 1 is enough
// to fail the match.
const std::vector<StoredValue> COMPLETE = {
    {"COM Port", 3},          {"Protocol", 4},        {"Imperial Units", 0},       {"Manufacturer", "Subaru"},
    {"Vehicle", "Legacy"},    {"Auxiliary Protocol", 0}, {"Auxiliary Port", -1},
};

class SettingsTest : public ::testing::TestWithParam<LoadCase> {
protected:
    // Each case gets a fresh database, so no vehicle pointer from one case is compared in the
    // next.
    void SetUp() override { g_pDatabase = MakeTestDatabase(); }
    void TearDown() override
    {
        delete g_pDatabase;
        g_pDatabase = nullptr;
    }
    // Walks with std::next, so the lookup does not depend on the vehicle container offering random
    // access.
    const VehicleDef* Vehicle(int index) const { return &*std::next(g_pDatabase->vehicles.begin(), index); }

    SettingsSandbox m_sandbox;
};

TEST_P(SettingsTest, LoadFollowsTheStoredValues)
{
    const LoadCase& c = GetParam();
    {
        // The block ends before LoadSettings is called, so this QSettings object is destroyed and
        // its changes are written back before they are read.
        QSettings store = SettingsSandbox::Store();
        store.beginGroup(QStringLiteral("Protocol"));
        for (const StoredValue& v : COMPLETE)
            store.setValue(v.name, v.value);
        // A valid value replaces the complete one and an invalid value deletes it. For example,
        // "auxiliary port missing" removes the key, so LoadSettings returns false and the port
        // reads 0.
        for (const StoredValue& v : c.values) {
            if (v.value.isValid())
                store.setValue(v.name, v.value);
            else
                store.remove(v.name);
        }
    }
    EXPECT_EQ(g_LogSetupDlg.LoadSettings(), c.expected) << c.what;
    // An expected index of -1 maps to nullptr.
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, c.expectedVehicle < 0 ? nullptr : Vehicle(c.expectedVehicle)) << c.what;
    EXPECT_EQ(g_LogSetupDlg.m_nAuxPort, c.expectedAuxPort) << c.what;
    EXPECT_EQ(g_LogSetupDlg.m_bImperialUnits, c.expectedImperial) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsTest,
    ::testing::Values(
        LoadCase{"all present and matching", {}, true, 0, -1, false},
        LoadCase{"another protocol than the vehicle's", {{"Protocol", 1}}, false, -1, -1, false},
        LoadCase{"manufacturer of 32 characters reads as empty",
                 {{"Manufacturer", QString(32, QLatin1Char('S'))}}, false, -1, -1, false},
        LoadCase{"auxiliary port missing", {{"Auxiliary Port", QVariant()}}, false, 0, 0, false},
        LoadCase{"imperial stored as 7 reads as true", {{"Imperial Units", 7}}, true, 0, -1, true},
        LoadCase{"a number that is not one fails and reads 0", {{"Auxiliary Port", "COM2"}}, false, 0, 0, false},
        LoadCase{"a number past 32 bits fails", {{"Auxiliary Port", "4294967296"}}, false, 0, 0, false},
        LoadCase{"the last of two matching vehicles wins", {{"Vehicle", "Impreza"}}, true, 2, -1, false},
        LoadCase{"a vehicle that is not there", {{"Vehicle", "Brat"}}, false, -1, -1, false},
        LoadCase{"chosen from a definitions file that no longer serves it",
                 {{"Vehicle Source", "/home/driver/.local/share/vorneth/definitions/legacy.txt"}}, false, 0, -1, false},
        LoadCase{"an empty source is the embedded definitions", {{"Vehicle Source", ""}}, true, 0, -1, false}));

// No database is set and nothing is stored. LoadSettings returns false, and the COM port set
// beforehand must survive unchanged.
TEST(SettingsStore, NoKeyLeavesTheSelectionUntouched)
{
    SettingsSandbox sandbox;
    g_LogSetupDlg.m_nComPort = 5;
    EXPECT_FALSE(g_LogSetupDlg.LoadSettings());
    EXPECT_EQ(g_LogSetupDlg.m_nComPort, 5);
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, nullptr);
}

TEST(SettingsStore, SaveWritesAllSevenValuesAndLoadsBack)
{
    SettingsSandbox sandbox;
    // The database is owned here, so g_pDatabase is reset to nullptr at the end instead of being
    // deleted.
    std::unique_ptr<DefinitionDatabase> db(MakeTestDatabase());
    g_pDatabase = db.get();
    const VehicleDef* pLegacy = &db->vehicles.front();
    g_LogSetupDlg.m_nComPort = 7;
    g_LogSetupDlg.m_nProtocol = PROTOCOL_SSM_OBD1;
    g_LogSetupDlg.m_pVehicle = pLegacy;
    g_LogSetupDlg.m_bImperialUnits = true;
    g_LogSetupDlg.m_nAuxProtocol = 1;
    g_LogSetupDlg.m_nAuxPort = 2;
    g_LogSetupDlg.SaveSettings();

    {
        QSettings store = SettingsSandbox::Store();
        store.beginGroup(QStringLiteral("Protocol"));
        EXPECT_EQ(store.value("Imperial Units").toInt(), 1);
        EXPECT_EQ(store.value("Manufacturer").toString(), QStringLiteral("Subaru"));
        EXPECT_EQ(store.value("Vehicle").toString(), QStringLiteral("Legacy"));
    }
    // Resets the dialog to its defaults, so every value checked below can only have come from the
    // store.
    g_LogSetupDlg = CLogSetupDlg{};
    EXPECT_TRUE(g_LogSetupDlg.LoadSettings());
    EXPECT_EQ(g_LogSetupDlg.m_nComPort, 7);
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, pLegacy);
    EXPECT_TRUE(g_LogSetupDlg.m_bImperialUnits);
    EXPECT_EQ(g_LogSetupDlg.m_nAuxProtocol, 1);
    EXPECT_EQ(g_LogSetupDlg.m_nAuxPort, 2);
    g_pDatabase = nullptr;
}

// A vehicle chosen from a definitions file is found again while the file
// serves it; once the embedded one of that name serves instead, start-up
// asks (the dialog opens with it preselected) rather than switching quietly.
TEST(SettingsStore, AVehicleFromAFileIsNeverSwappedQuietly)
{
    SettingsSandbox sandbox;
    std::unique_ptr<DefinitionDatabase> withFile(MakeTestDatabase());
    // Gives the first vehicle a file source, which SaveSettings then stores as "Vehicle Source".
    withFile->vehicles.front().source = "/home/driver/.local/share/vorneth/definitions/legacy.txt";
    g_pDatabase = withFile.get();
    g_LogSetupDlg.m_nComPort = 7;
    g_LogSetupDlg.m_nProtocol = PROTOCOL_SSM_OBD1;
    g_LogSetupDlg.m_pVehicle = &withFile->vehicles.front();
    g_LogSetupDlg.SaveSettings();
    EXPECT_EQ(SettingsSandbox::Store().value("Protocol/Vehicle Source").toString(),
              QStringLiteral("/home/driver/.local/share/vorneth/definitions/legacy.txt"));
    g_LogSetupDlg = CLogSetupDlg{};
    EXPECT_TRUE(g_LogSetupDlg.LoadSettings());
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, &withFile->vehicles.front());

    // A fresh database in which the same vehicle has no file source. LoadSettings fails, yet it
    // still preselects the embedded vehicle of that name.
    std::unique_ptr<DefinitionDatabase> embeddedOnly(MakeTestDatabase());
    g_pDatabase = embeddedOnly.get();
    g_LogSetupDlg = CLogSetupDlg{};
    EXPECT_FALSE(g_LogSetupDlg.LoadSettings());
    EXPECT_EQ(g_LogSetupDlg.m_pVehicle, &embeddedOnly->vehicles.front());
    g_pDatabase = nullptr;
}

}  // namespace
