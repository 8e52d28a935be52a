// Which device an input opens at each reopening: the COM number looked up
// afresh in the settings file (another process may have re-pointed it), a
// path the number moved away from, or whose terminal ended, left alone until
// the number is written anew. Built into the port names' binary, whose main
// points the settings store at a temporary directory.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "PseudoTerminal.h"
#include "serial/PortBinding.h"
#include "serial/PortNames.h"

namespace {

constexpr int COM_PORT = 250;

QString SettingsFile()
{
    return QSettings(QStringLiteral("Halvernik"), QStringLiteral("Vorneth")).fileName();
}

// The settings file as another process writes it, past this process's own
// settings objects, with a later modification time than the last write.
void WriteTableAsAnotherProcess(const std::string& path)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    std::ofstream file(QFile::encodeName(SettingsFile()).constData(), std::ios::trunc);
    file << "[Ports]\nCOM" << COM_PORT << "=" << path << "\n";
}

class PortBindingTest : public testing::Test {
protected:
    void SetUp() override { QFile::remove(SettingsFile()); }
    void TearDown() override { QFile::remove(SettingsFile()); }
};

TEST_F(PortBindingTest, ANumberIsLookedUpInTheFileAsItIsNowAndAMovedAwayPathIsNotNamedAnyMore)
{
    CPseudoTerminal first, second;
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    CPortBinding binding = CPortBinding::OfComPort(COM_PORT);
    EXPECT_EQ(binding.Name(), "COM250");
    EXPECT_EQ(binding.PathToOpen(), "");

    WriteTableAsAnotherProcess(first.SlavePath());
    EXPECT_EQ(binding.PathToOpen(), first.SlavePath());
    EXPECT_TRUE(binding.StillNames(first.SlavePath()));

    // Re-pointed by another process while the first was open.
    WriteTableAsAnotherProcess(second.SlavePath());
    EXPECT_FALSE(binding.StillNames(first.SlavePath()));
    EXPECT_EQ(binding.PathToOpen(), second.SlavePath());
    EXPECT_TRUE(binding.IsRetired(first.SlavePath()));
}

TEST_F(PortBindingTest, ATerminalThatEndedIsNotOpenedUnderItsNameUntilTheNumberIsWrittenAnew)
{
    struct Case {
        const char* what;
        bool bForeign;  // retired for what it answered rather than for hanging up
    } cases[] = {{"hung up", false}, {"answered as no device does", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto terminal = std::make_unique<CPseudoTerminal>();
        ASSERT_TRUE(terminal->IsValid());
        const std::string path = terminal->SlavePath();
        ASSERT_TRUE(SetPortAlias(COM_PORT, path));
        CPortBinding binding = CPortBinding::OfComPort(COM_PORT);
        ASSERT_EQ(binding.PathToOpen(), path);

        if (c.bForeign) {
            binding.Retire(path);
        } else {
            EXPECT_TRUE(binding.LineHungUp());
        }
        // The number still names the path, and whoever sits there now is left alone.
        EXPECT_EQ(PortPath(COM_PORT), path);
        EXPECT_EQ(binding.PathToOpen(), "");
        EXPECT_FALSE(binding.StillNames(path));

        // Pointed at it again (a simulator back on the same name): opened.
        WriteTableAsAnotherProcess(path);
        EXPECT_EQ(binding.PathToOpen(), path);
        EXPECT_FALSE(binding.IsRetired(path));
    }
}

TEST_F(PortBindingTest, APathTheUserGaveIsAlwaysOpenedAndANumberedAdapterIsNotRetiredForAnUnplug)
{
    CPseudoTerminal terminal;
    ASSERT_TRUE(terminal.IsValid());
    CPortBinding given = CPortBinding::OfPath(terminal.SlavePath());
    EXPECT_EQ(given.Name(), terminal.SlavePath());
    EXPECT_EQ(given.PathToOpen(), terminal.SlavePath());
    EXPECT_FALSE(given.LineHungUp());
    given.Retire(terminal.SlavePath());
    EXPECT_EQ(given.PathToOpen(), terminal.SlavePath());
    EXPECT_TRUE(given.StillNames(terminal.SlavePath()));

    // A device that is no pseudo-terminal comes back under its name (a USB
    // adapter): its identity, not the table, decides.
    ASSERT_TRUE(SetPortAlias(COM_PORT, "/dev/null"));
    CPortBinding numbered = CPortBinding::OfComPort(COM_PORT);
    ASSERT_EQ(numbered.PathToOpen(), "/dev/null");
    EXPECT_FALSE(numbered.LineHungUp());
    EXPECT_EQ(numbered.PathToOpen(), "/dev/null");
}

}  // namespace
