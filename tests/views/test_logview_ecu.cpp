// The live data list end to end: the real SSM1 protocol over the simulated
// ECU's pseudo-terminal, at the real line speed. The view is the protocol's
// owner here, standing in for the frame that forwards link-ups to it.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "protocols/ProtocolSSM1.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/MessageLog.h"
#include "LogViewSimRig.h"

namespace {

// The link start-up alone takes up to two and a half seconds.
constexpr int LINK_AND_VALUES_MS = 10000;

class LogViewEcuTest : public LogViewSimulatorTest {
protected:
    void PrepareSimulator() override
    {
        sim.SetLiveValues(false);
        sim.Poke(EcuAddr::ENGINE_SPEED, 100);
        sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 135);
    }
    // Reads queued for the view: never more than the one of the walk.
    std::size_t QueuedReads()
    {
        std::size_t n = 0;
        for (const ProtocolRequest& request : pSsm1->PendingRequests())
            n += request.kind == REQUEST_READ && request.hWndTarget == view.GetHwnd() ? 1 : 0;
        return n;
    }
    // A wait condition: the two ticked rows show these texts. Counts the
    // view's queued reads at every check on the way.
    std::function<bool()> Showing(const char* speed, const char* coolant)
    {
        return [this, speed, coolant] {
            nMostQueued = std::max(nMostQueued, QueuedReads());
            return Value(ROW_ENGINE_SPEED) == speed && Value(ROW_COOLANT) == coolant;
        };
    }
    // The auxiliary input posts this to the view each time its link comes up.
    void SensorLinkUp() { PostMessage(view.GetHwnd(), WM_PROTOCOL_CONNECTED, 1, 0); }

    std::size_t nMostQueued = 0;
};

}  // namespace

TEST_F(LogViewEcuTest, TickedValuesAppearAndFollowTheEngine)
{
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition(Showing("2500", "85"), LINK_AND_VALUES_MS));
    sim.Poke(EcuAddr::ENGINE_SPEED, 120);
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 140);
    ASSERT_TRUE(WaitForCondition(Showing("3000", "90"), LINK_AND_VALUES_MS));
    EXPECT_LE(nMostQueued, 1u);
    EXPECT_GE(view.GetCycleCount(), 2);
}

TEST_F(LogViewEcuTest, ReconnectResumesPollingWithOneRequest)
{
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition(Showing("2500", "85"), LINK_AND_VALUES_MS));

    // As the frame's Connect command does: Connect empties the queue, and
    // the view is told so.
    pSsm1->Disconnect();
    ASSERT_TRUE(pSsm1->Connect());
    view.OnRequestsDropped();
    SensorLinkUp();
    SensorLinkUp();
    sim.Poke(EcuAddr::ENGINE_SPEED, 120);
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 140);
    ASSERT_TRUE(WaitForCondition(Showing("3000", "90"), LINK_AND_VALUES_MS));
    EXPECT_LE(nMostQueued, 1u);
}

TEST_F(LogViewEcuTest, LongReadElsewhereAndSensorLinkUpsLeaveOneRequest)
{
    // Long enough to hold the view's request for a few seconds.
    constexpr int OTHER_READ_BYTES = 48;
    constexpr int OTHER_READ_MS = 20000;
    constexpr int LINK_UP_EVERY_MS = 200;
    CMessageLog otherView;
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition(Showing("2500", "85"), LINK_AND_VALUES_MS));

    ASSERT_TRUE(pSsm1->ReadAddress(EcuAddr::MAF_VOLTAGE, OTHER_READ_BYTES, otherView.Handle()));
    QTimer linkUps;
    QObject::connect(&linkUps, &QTimer::timeout, [this] { SensorLinkUp(); });
    linkUps.start(LINK_UP_EVERY_MS);
    ASSERT_TRUE(WaitForCondition(
        [&] {
            nMostQueued = std::max(nMostQueued, QueuedReads());
            return otherView.Messages().size() >= static_cast<std::size_t>(OTHER_READ_BYTES);
        },
        OTHER_READ_MS));
    // Each link-up restarts the walk from the top; let it reach every row.
    linkUps.stop();
    sim.Poke(EcuAddr::ENGINE_SPEED, 120);
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 140);
    ASSERT_TRUE(WaitForCondition(Showing("3000", "90"), LINK_AND_VALUES_MS));
    EXPECT_LE(nMostQueued, 1u);
}

TEST_F(LogViewEcuTest, ImperialUnits)
{
    view.SetLinks({.pProtocol = pSsm1.get(), .bImperialUnits = true});
    view.SetGroup(&Group(0));
    EXPECT_EQ(Units(ROW_COOLANT), "°F");
    sim.Poke(EcuAddr::COOLANT_TEMPERATURE, 140);
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition([&] { return Value(ROW_COOLANT) == "194"; }, LINK_AND_VALUES_MS));
}

TEST_F(LogViewEcuTest, VanishingDeviceLeavesTheWindowResponsiveAndTheRowsIntact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    view.strPromptAnswer = dir.filePath("drive.csv");
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition([&] { return view.GetRowCount() >= 4; }, LINK_AND_VALUES_MS));

    sim.Stop();
    // The event loop keeps turning: a short timer fires on time.
    bool bFired = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] { bFired = true; });
    probe.start(50);
    EXPECT_TRUE(WaitForCondition([&] { return bFired; }, 1000));
    EXPECT_TRUE(WaitForCondition([&] { return !pSsm1->IsConnected(); }, LINK_AND_VALUES_MS));
    view.StopRecording();

    std::ifstream in(view.GetLogPath().toStdString(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "\r\n\r\nTime,\"Engine Speed\",\"Coolant Temperature\"\r\nhh:mm:ss.sss,\"RPM\",\"\xB0"
                               "C\"";
    ASSERT_EQ(file.substr(0, header.size()), header);
    // Every row but perhaps the last is whole: time, speed, coolant.
    std::size_t nRows = 0;
    for (std::size_t pos = file.find("\r\n", header.size()); pos != std::string::npos; ++nRows) {
        const std::size_t next = file.find("\r\n", pos + 2);
        const std::string row = file.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        if (next != std::string::npos) {
            EXPECT_EQ(row.substr(12), ",2500,85") << row;
        }
        pos = next;
    }
    EXPECT_GE(nRows, 3u);
}

// The live list's value editor against the simulated ECU: a value the
// Octane Factor cannot hold never reaches it; one between two steps arrives
// as the nearer step.
TEST_F(LogViewEcuTest, AValueOutOfRangeNeverReachesTheEcu)
{
    view.resize(400, 900);
    view.show();
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition(Showing("2500", "85"), LINK_AND_VALUES_MS));
    const std::uint8_t before = sim.Peek(EcuAddr::OCTANE_FACTOR);

    auto typeOverOctane = [this](const QString& text) {
        TypeOverCell(view, ROW_OCTANE_FACTOR, CLogView::COLUMN_VALUE, text.front());
        QTest::keyClicks(&view.GetEditor(), text.mid(1));
        QTest::keyClick(&view.GetEditor(), Qt::Key_Return);
        QApplication::processEvents();  // the commit is posted
    };
    typeOverOctane("1600");
    EXPECT_TRUE(view.GetEditor().isVisible());
    QTest::keyClick(&view.GetEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(view.GetEditor().isVisible());

    typeOverOctane("55");  // between 50 and 56.25
    ASSERT_NE(before, 9);
    ASSERT_TRUE(WaitForCondition([&] { return sim.Peek(EcuAddr::OCTANE_FACTOR) == 9; }, LINK_AND_VALUES_MS));
    // The only write is the second: the refused one was never queued before it.
    EXPECT_EQ(sim.Counters().writes, 1u);
    ASSERT_TRUE(WaitForCondition([&] { return Value(ROW_OCTANE_FACTOR) == "56"; }, LINK_AND_VALUES_MS));
}
