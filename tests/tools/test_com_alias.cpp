// The simulator's COM number in the per-user alias table.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/EcuSimulator.h"

namespace {

class ComAliasTest : public ::testing::Test {
protected:
    // A private settings store, so that the user's own is never touched.
    static void SetUpTestSuite()
    {
        s_configDir = new QTemporaryDir;
        setenv("XDG_CONFIG_HOME", s_configDir->path().toLocal8Bit().constData(), 1);
    }
    static void TearDownTestSuite() { delete s_configDir; }

    static QString Alias(int nPort)
    {
        QSettings settings("Halvernik", "Vorneth");
        return settings.value(QStringLiteral("Ports/COM%1").arg(nPort)).toString();
    }

    static QTemporaryDir* s_configDir;
};

QTemporaryDir* ComAliasTest::s_configDir = nullptr;

TEST_F(ComAliasTest, RegisteredWhileRunningAndRemovedOnStop)
{
    CEcuSimulator sim({.comPort = 237});
    ASSERT_TRUE(sim.Start()) << sim.LastError();
    EXPECT_EQ(sim.ComPort(), 237);
    EXPECT_EQ(Alias(237).toStdString(), sim.SlavePath());
    sim.Stop();
    EXPECT_TRUE(Alias(237).isEmpty());
    EXPECT_EQ(sim.ComPort(), 0);
}

TEST_F(ComAliasTest, FirstFreeSkipsTakenNumbers)
{
    CComAlias taken200, taken201;
    ASSERT_TRUE(taken200.Register(200, "/dev/null"));
    ASSERT_TRUE(taken201.Register(201, "/dev/null"));
    EXPECT_EQ(CComAlias::FirstFree(200, 255), 202);
    EXPECT_EQ(CComAlias::FirstFree(200, 201), 0);
    taken200.Remove();
    EXPECT_EQ(CComAlias::FirstFree(200, 255), 200);
}

}  // namespace
