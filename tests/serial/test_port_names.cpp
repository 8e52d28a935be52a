// Port numbers and the alias table, against a settings store of its own: the
// binary points XDG_CONFIG_HOME at a temporary directory before anything
// opens the store, so the user's real settings are never touched.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "FakeSerialTree.h"
#include "PseudoTerminal.h"
#include "serial/COBDPort.h"
#include "serial/PortList.h"
#include "serial/PortAliases.h"
#include "serial/PortNames.h"

namespace {

// Points at the temporary directory that main owns for the whole run, and is set before any test
// runs. SettingsFile depends on it, and nothing here deletes it.
QTemporaryDir* g_pConfigDir = nullptr;

// Path of the INI file that the settings store writes under the redirected XDG_CONFIG_HOME. Tests
// delete this file, check that it exists, and also open it directly to write tables by hand.
QString SettingsFile()
{
    return g_pConfigDir->filePath(QStringLiteral("Halvernik/Vorneth.conf"));
}

class PortNames : public testing::Test {
protected:
    // Deleting the file before and after each test gives every test an empty alias table, so no
    // alias from one test can shadow a number in another.
    void SetUp() override { QFile::remove(SettingsFile()); }
    void TearDown() override { QFile::remove(SettingsFile()); }
};

// One number and device path that must map to each other in both directions.
struct FamilyCase {
    int nPort;
    const char* path;
};

// Inherits the settings clean-up, so no leftover alias can override the built-in families the
// cases check.
class PortFamilies : public PortNames, public testing::WithParamInterface<FamilyCase> {};

TEST_P(PortFamilies, NumberAndPathMapBothWays)
{
    const FamilyCase& c = GetParam();
    EXPECT_EQ(PortPath(c.nPort), c.path);
    EXPECT_EQ(PortNumberOfPath(c.path), c.nPort);
}

// The cases show the numbering: 1–32 are ttyS0–ttyS31, 33 starts ttyUSB, 65 starts ttyACM, 97
// starts ttyAMA and 129–160 are rfcomm0–rfcomm31. A number maps to its offset from the start of
// its block, so 34 is ttyUSB1.
INSTANTIATE_TEST_SUITE_P(Families, PortFamilies,
                         testing::Values(FamilyCase{1, "/dev/ttyS0"}, FamilyCase{3, "/dev/ttyS2"},
                                         FamilyCase{32, "/dev/ttyS31"}, FamilyCase{33, "/dev/ttyUSB0"},
                                         FamilyCase{34, "/dev/ttyUSB1"}, FamilyCase{65, "/dev/ttyACM0"},
                                         FamilyCase{97, "/dev/ttyAMA0"}, FamilyCase{129, "/dev/rfcomm0"},
                                         FamilyCase{160, "/dev/rfcomm31"}));

TEST_F(PortNames, NumbersAndPathsOutsideTheFamiliesNameNothing)
{
    // Zero, negative numbers and anything past 160 give an empty path, not an error.
    for (int nPort : {-1, 0, 161, 255, 256, 100000})
        EXPECT_EQ(PortPath(nPort), "") << nPort;
    // These are refused: a missing index, an index past 31, leading zeros, non-digits, other
    // directories, relative paths and trailing characters.
    for (const char* path : {"", "/dev/ttyS", "/dev/ttyUSB32", "/dev/ttyUSB007", "/dev/ttyUSBx", "/dev/pts/3",
                             "ttyS0", "/tmp/ttyS0", "/dev/ttyS0x"})
        EXPECT_EQ(PortNumberOfPath(path), 0) << path;
}

TEST_F(PortNames, AliasAddsAndOverridesNumbers)
{
    // 200 lies outside every family, so this alias adds a number. The alias on 1 replaces the
    // built-in ttyS0.
    ASSERT_TRUE(SetPortAlias(200, "/dev/pts/7"));
    ASSERT_TRUE(SetPortAlias(1, "/dev/ttyUSB5"));
    EXPECT_TRUE(QFile::exists(SettingsFile()));
    EXPECT_EQ(PortPath(200), "/dev/pts/7");
    EXPECT_EQ(PortNumberOfPath("/dev/pts/7"), 200);
    EXPECT_EQ(PortPath(1), "/dev/ttyUSB5");
    // ttyUSB5 is also family number 38 (33 + 5). Because aliases are checked before the families,
    // the reverse look-up gives 1.
    EXPECT_EQ(PortNumberOfPath("/dev/ttyUSB5"), 1);  // the alias comes first

    EXPECT_TRUE(RemovePortAlias(1));
    EXPECT_EQ(PortPath(1), "/dev/ttyS0");
    // With the alias gone, both directions fall back to the families: 1 is ttyS0 again and ttyUSB5
    // is 38 again.
    EXPECT_EQ(PortNumberOfPath("/dev/ttyUSB5"), 38);
    // Removing an alias that does not exist still reports success. Only an invalid number is
    // refused.
    EXPECT_TRUE(RemovePortAlias(1));  // already gone: still fine
    EXPECT_EQ(PortPath(200), "/dev/pts/7");
}

TEST_F(PortNames, BadAliasesAreRefused)
{
    // Alias numbers run from 1 to 255, and the path must not be empty. A refused call leaves the
    // table as it was, so 5 still names ttyS4.
    EXPECT_FALSE(SetPortAlias(0, "/dev/pts/1"));
    EXPECT_FALSE(SetPortAlias(256, "/dev/pts/1"));
    EXPECT_FALSE(SetPortAlias(5, ""));
    EXPECT_FALSE(RemovePortAlias(0));
    EXPECT_EQ(PortPath(5), "/dev/ttyS4");
}

TEST_F(PortNames, HandWrittenTableIsReadLeniently)
{
    {
        // Writes the store directly, with COM<n> keys in the Ports group. The inner scope destroys
        // the QSettings object, so the file is written before the code under test reads it.
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.beginGroup("Ports");
        settings.setValue("com7", "/dev/pts/9");   // any letter case
        settings.setValue("COMx", "/dev/pts/10");  // not a number
        settings.setValue("LPT1", "/dev/lp0");
        settings.setValue("COM8", "");              // no path
        settings.setValue("COM999", "/dev/pts/11"); // beyond the port names
    }
    // The lower-case com7 key counts. COM8 has an empty path and is skipped, so 8 falls back to
    // ttyS7. The COMx and COM999 entries are ignored, so their paths map to no number.
    EXPECT_EQ(PortPath(7), "/dev/pts/9");
    EXPECT_EQ(PortPath(8), "/dev/ttyS7");
    EXPECT_EQ(PortNumberOfPath("/dev/pts/10"), 0);
    EXPECT_EQ(PortNumberOfPath("/dev/pts/11"), 0);
    // Removal finds the hand-written lower-case key, and 7 returns to ttyS6.
    EXPECT_TRUE(RemovePortAlias(7));
    EXPECT_EQ(PortPath(7), "/dev/ttyS6");
}

TEST_F(PortNames, EnumerationListsAliasesWhoseDeviceExists)
{
    // A real pseudo-terminal supplies a device path that exists, for the alias that should be
    // listed.
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    ASSERT_TRUE(SetPortAlias(250, pty.SlavePath()));
    ASSERT_TRUE(SetPortAlias(251, "/dev/no-such-adapter"));

    // The outputs start with a stale entry to show that enumeration replaces their contents rather
    // than appending to them.
    std::vector<int> ports{99};
    std::vector<std::u16string> descriptions{u"stale"};
    ASSERT_TRUE(EnumerateSerialPorts(ports, descriptions));
    ASSERT_EQ(ports.size(), descriptions.size());
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    EXPECT_EQ(std::count(ports.begin(), ports.end(), 99), 0);
    // 251 points at a path that does not exist, so it is left out. 250 is listed with a
    // description built from the pseudo-terminal's path.
    EXPECT_EQ(std::count(ports.begin(), ports.end(), 251), 0);
    const auto it = std::find(ports.begin(), ports.end(), 250);
    ASSERT_NE(it, ports.end());
    const QString description = QString::fromStdU16String(descriptions[static_cast<std::size_t>(it - ports.begin())]);
    EXPECT_EQ(description, QStringLiteral("Pseudo-terminal (%1)").arg(QString::fromStdString(pty.SlavePath())));
    for (std::size_t i = 0; i < ports.size(); ++i)
        EXPECT_FALSE(descriptions[i].empty()) << ports[i];
}

TEST_F(PortNames, AliasForANumberHidesItsMissingDevice)
{
    std::vector<int> ports;
    std::vector<std::u16string> descriptions;
    ASSERT_TRUE(SetPortAlias(1, "/dev/no-such-adapter"));
    ASSERT_TRUE(EnumerateSerialPorts(ports, descriptions));
    // The alias replaces ttyS0 for listing as well: 1 is dropped because its aliased device is
    // missing, even if ttyS0 exists.
    EXPECT_EQ(std::count(ports.begin(), ports.end(), 1), 0);
}

TEST_F(PortNames, ListingStoresTheStableAliasOnceAndConnectFollowsIt)
{
    CFakeSerialTree tree;
    tree.AddUsbAdapter("ttyUSB0", "ftdi_sio", "FT232R USB UART", "FTDI", "A50285BI",
                       "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const std::string byId = tree.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // Listing the fake tree gives its one adapter the first ttyUSB number, 33, and stores an alias
    // for 33 that points at the adapter's by-id link.
    const PortListing listing = NumberAndListSerialPorts(tree.Tree());
    ASSERT_EQ(listing.ports.size(), 1u);
    EXPECT_EQ(listing.ports[0].nPort, 33);
    EXPECT_TRUE(listing.notes.empty());
    // The number now leads to the adapter's stable name, wherever it sits,
    // and the day it was seen is kept beside it.
    EXPECT_EQ(PortPath(33), byId);
    // The seen day is stored as today's Julian day number, keyed by port number.
    EXPECT_EQ(ReadPortAliasSeenDays(), (std::map<int, long>{{33, QDate::currentDate().toJulianDay()}}));

    // Listed again: the store is not written at all.
    const auto writtenAt = std::filesystem::last_write_time(SettingsFile().toStdString());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NumberAndListSerialPorts(tree.Tree());
    EXPECT_EQ(std::filesystem::last_write_time(SettingsFile().toStdString()), writtenAt);
    // The organisation and application names reach the same file through the redirected
    // XDG_CONFIG_HOME. COM33 being the only key shows the seen day is not stored as a second key
    // in the Ports group.
    QSettings settings(QStringLiteral("Halvernik"), QStringLiteral("Vorneth"));
    settings.beginGroup(QStringLiteral("Ports"));
    EXPECT_EQ(settings.childKeys(), QStringList{QStringLiteral("COM33")});
}

// What a program set for its own device is its to tidy; the same alias
// written by the user, or changed by the user since, is not.
TEST_F(PortNames, ProgramAliasesAreMarkedUntilChanged)
{
    // Only SetProgramPortAlias marks an alias. The alias set with SetPortAlias and the number with
    // no alias are both unmarked.
    ASSERT_TRUE(SetProgramPortAlias(230, "/dev/pts/3"));
    ASSERT_TRUE(SetPortAlias(231, "/dev/pts/4"));
    EXPECT_TRUE(IsProgramPortAlias(230));
    EXPECT_FALSE(IsProgramPortAlias(231));
    EXPECT_FALSE(IsProgramPortAlias(232));
    {
        // Edited by hand in the settings file.
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        // Changing the value by hand clears the mark, because the program no longer owns that
        // alias.
        settings.setValue("Ports/COM230", "/dev/pts/9");
    }
    EXPECT_FALSE(IsProgramPortAlias(230));
    ASSERT_TRUE(SetProgramPortAlias(230, "/dev/pts/3"));
    // Records a seen day for 230, so the removal below can be shown to clear it too.
    ASSERT_TRUE(SetPortAliasSeen(230, 2'460'463));
    ASSERT_TRUE(RemovePortAlias(230));
    EXPECT_FALSE(IsProgramPortAlias(230));
    // Removing the alias drops its program mark and its seen day together.
    EXPECT_TRUE(ReadPortAliasSeenDays().empty()) << "the number's history goes with it";
}

TEST(PortNumberOfName, ReadsDecimalComNamesOnly)
{
    // "COM" is accepted in any letter case and must be followed by decimal digits only, in the
    // range 1–255. Signs, spaces, trailing characters and digit strings too long for an int all
    // give 0.
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1},     {"COM255", 255}, {"com3", 3},  {"Com12", 12}, {"COM010", 10},  // decimal, never octal
        {"COM0", 0},     {"COM256", 0},   {"COM", 0},   {"COMx", 0},   {"COM1a", 0},
        {"COM-1", 0},    {"COM+1", 0},    {"COM 1", 0}, {"LPT1", 0},   {"/dev/ttyS0", 0},
        {"", 0},         {"COM99999999999", 0},
    };
    for (const auto& [name, nPort] : cases)
        EXPECT_EQ(PortNumberOfName(name), nPort) << name;
}

TEST_F(PortNames, OpenByNumberUsesTheAlias)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    // Open(240) looks up the number through the alias and opens the pseudo-terminal's slave side.
    // Number 0 names no port, so that open fails and the port stays closed.
    ASSERT_TRUE(SetPortAlias(240, pty.SlavePath()));
    COBDPort port;
    EXPECT_TRUE(port.Open(240, true));
    EXPECT_TRUE(port.IsOpen());
    COBDPort missing;
    EXPECT_FALSE(missing.Open(0, true));
    EXPECT_FALSE(missing.IsOpen());
}

}  // namespace

int main(int argc, char** argv)
{
    // The directory lives until RUN_ALL_TESTS returns. If it cannot be created, the binary exits
    // with 1 before any test runs.
    QTemporaryDir configDir;
    if (!configDir.isValid())
        return 1;
    g_pConfigDir = &configDir;
    // Set before InitGoogleTest and before any QSettings object exists, so every settings store
    // opens inside the temporary directory. The last argument, 1, replaces any value already in
    // the environment.
    setenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()).constData(), 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
