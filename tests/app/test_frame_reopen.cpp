// The window rides through a device that goes and comes back elsewhere, with
// another program on the machine: the simulator stops, a bystander opens the
// next pseudo-terminal (often the very name just freed, which the COM number
// still names, as a killed simulator leaves its alias), the simulator starts
// again on another terminal and its number is pointed there. Values come
// again without a key, and the bystander receives no byte. The status bar
// says at each step what happened.
#include <unistd.h>

#include <QElapsedTimer>

#include <functional>

#include "tests/app/FrameEcuRig.h"

namespace {

// The number is pointed at the new terminal; values follow within this.
constexpr int RESUMED_WITHIN_MS = 5000;
// Long enough for two tries to reopen the port.
constexpr int TWO_TRIES_MS = 2500;

// A wideband input's device on a terminal whose number the test keeps: its
// channel shows before, nothing while it is away, and after the new value.
struct WidebandCase {
    int nAuxProtocol;
    const char* channel;
    const char* before;
    const char* after;
};

class FrameReopenTest : public FrameEcuTest {
protected:
    // The ECU on a terminal whose COM number the test keeps itself.
    void KeepEcuNumber(std::uint8_t engineSpeed)
    {
        m_nEcuPort = m_pEcu->ComPort();
        m_pEcu = StartedEcu(engineSpeed);
        ASSERT_TRUE(m_pEcu);
        ASSERT_TRUE(SetPortAlias(m_nEcuPort, m_pEcu->SlavePath()));
    }
    static std::unique_ptr<CEcuSimulator> StartedEcu(std::uint8_t engineSpeed)
    {
        auto sim = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false});
        sim->SetLiveValues(false);
        sim->Poke(EcuAddr::ENGINE_SPEED, engineSpeed);
        sim->Poke(EcuAddr::COOLANT_TEMPERATURE, 135);
        return sim->Start() ? std::move(sim) : nullptr;
    }

    void ConnectShowing(const QString& name, const QString& value)
    {
        Tick(QStringLiteral("Engine Speed"));
        if (name != QStringLiteral("Engine Speed"))
            Tick(name);
        m_pFrame->OnCommand(ID_SCAN_CONNECT);
        ASSERT_TRUE(StatusShows("Connected"));
        ASSERT_TRUE(WaitForCondition([&] { return Value(name) == value; }, LINK_AND_VALUES_MS));
    }

    // The device stops, a bystander opens a terminal, a while passes; then
    // the device comes back on a new terminal (restart) whose number the
    // test points there. Values must follow and the bystander hear nothing.
    void RideThroughWithABystander(int nPort, const std::function<void()>& stop,
                                   const std::function<std::string()>& restart, const QString& name,
                                   const QString& newValue, const std::function<void()>& whileAway)
    {
        stop();
        CPseudoTerminal bystander;
        ASSERT_TRUE(bystander.Open()) << bystander.Error();
        WaitForCondition([] { return false; }, TWO_TRIES_MS);
        ASSERT_NO_FATAL_FAILURE(whileAway());
        EXPECT_TRUE(m_pFrame->GetAction(ID_SCAN_CONNECT)->isChecked()) << "the user's Connect stands";

        const std::string path = restart();
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(SetPortAlias(nPort, path));
        QElapsedTimer resumed;
        resumed.start();
        EXPECT_TRUE(WaitForCondition([&] { return Value(name) == newValue; }, RESUMED_WITHIN_MS))
            << "after " << resumed.elapsed() << " ms: " << Value(name).toStdString();
        RecordProperty("resumed_after_ms", static_cast<int>(resumed.elapsed()));
        std::uint8_t byte = 0;
        EXPECT_EQ(read(bystander.Master(), &byte, 1), -1) << "a byte was written to the bystander's terminal";
    }

    void WidebandFollowsItsNumber(const WidebandCase& c);

    int m_nEcuPort = 0;
};

}  // namespace

TEST_F(FrameReopenTest, EcuLinkFollowsItsNumberAndSaysWaitingMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(KeepEcuNumber(100));
    StoreSelection(m_nEcuPort, 0, -1);
    OpenFrame();
    ASSERT_NO_FATAL_FAILURE(ConnectShowing(QStringLiteral("Engine Speed"), QStringLiteral("2500")));
    const QString waiting = QStringLiteral("Waiting for COM%1").arg(m_nEcuPort);
    RideThroughWithABystander(
        m_nEcuPort, [&] { m_pEcu->Stop(); },
        [&] {
            m_pEcu = StartedEcu(120);
            return m_pEcu ? m_pEcu->SlavePath() : std::string();
        },
        QStringLiteral("Engine Speed"), QStringLiteral("3000"),
        [&] { EXPECT_TRUE(StatusShows(waiting.toLatin1().constData())); });
    EXPECT_TRUE(StatusShows("Connected"));
}

void FrameReopenTest::WidebandFollowsItsNumber(const WidebandCase& c)
{
    const int nAuxPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
    std::unique_ptr<CStreamingSimulator> device;
    auto start = [&](bool bAgain) -> std::string {
        if (c.nAuxProtocol == AUX_ZT2) {
            auto zt2 = std::make_unique<CZt2Simulator>(Zt2SimulatorOptions{.paced = false});
            zt2->SetData(Zt2DataBytes(Zt2Values{.afr = bAgain ? 12.0 : 14.7, .egtC = 300.0, .rpm = 3000.0}));
            device = std::move(zt2);
        } else {
            auto mts = std::make_unique<CMtsSimulator>(MtsSimulatorOptions{.warmUpMs = 0});
            mts->SetValues(MtsSimValues{.lambda = bAgain ? 0.9 : 1.0, .auxVolts = {1.0, 2.0, 3.0, 4.0}});
            device = std::move(mts);
        }
        return device->Start() ? device->SlavePath() : std::string();
    };
    const std::string first = start(false);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(SetPortAlias(nAuxPort, first));
    StoreSelection(m_pEcu->ComPort(), c.nAuxProtocol, nAuxPort);
    OpenFrame();
    ASSERT_NO_FATAL_FAILURE(ConnectShowing(QString::fromLatin1(c.channel), QString::fromLatin1(c.before)));

    RideThroughWithABystander(
        nAuxPort, [&] { device->Stop(); }, [&] { return start(true); }, QString::fromLatin1(c.channel),
        QString::fromLatin1(c.after), [&] {
            EXPECT_TRUE(WaitForCondition(
                [&] { return m_pFrame->GetStatusText(4) == QStringLiteral("Wideband: unplugged"); },
                LINK_AND_VALUES_MS));
            EXPECT_TRUE(Value(QString::fromLatin1(c.channel)).isEmpty());
        });
    // The ECU's simulator in this process may stumble while the other stops.
    EXPECT_TRUE(StatusShows("Connected"));
    m_pFrame.reset();
    device.reset();
}

TEST_F(FrameReopenTest, Zt2FollowsItsNumber)
{
    WidebandFollowsItsNumber({AUX_ZT2, "ZT-2 AFR", "14.7", "12.0"});
}

TEST_F(FrameReopenTest, MtsFollowsItsNumber)
{
    WidebandFollowsItsNumber({AUX_MTS, "LC-1 AFR", "14.70", "13.23"});
}
