// The trouble code view against a fake vehicle protocol with the first
// embedded vehicle's trouble codes.
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/FakeOBDProtocol.h"
#include "views/ErrorView.h"

namespace {

// Delivers messages until none are left, including those that handling posts.
void DispatchAll()
{
    while (DispatchMessages() > 0) {
    }
}

// Crank angle sensor: current bit 0x01 at 0x0047, history bit 0x01 at 0x1664.
constexpr int CURRENT_CODES_ADDR = 0x0047;
constexpr int HISTORY_CODES_ADDR = 0x1664;

class ErrorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(FirstEmbeddedModule().troubleCodes.empty());
        view.SetLinks({.pProtocol = &protocol});
        protocol.SetConnected(true);
    }
    void TearDown() override
    {
        view.SetLinks({});
        DispatchMessages();
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            lines << view.topLevelItem(i)->text(0);
        return lines;
    }

    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CErrorView view;
};

}  // namespace

TEST_F(ErrorViewTest, CurrentAndStoredFaultGiveTwoLinesInOrder)
{
    protocol.memory[CURRENT_CODES_ADDR] = 0x01;
    protocol.memory[HISTORY_CODES_ADDR] = 0x01;
    view.Refresh();
    EXPECT_EQ(Lines(), QStringList{"Connected. Reading errors..."});
    ASSERT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ERRORS).size(), 1u);
    EXPECT_EQ(protocol.calls.back().hWnd, view.GetHwnd());

    DispatchMessages();
    EXPECT_EQ(Lines(), (QStringList{"Error 11 - Crank Angle Sensor", "Error 11 - Crank Angle Sensor (History)"}));
    EXPECT_FALSE(view.m_bWaiting);
}

TEST_F(ErrorViewTest, InfoTipIsNameAndDescription)
{
    protocol.memory[CURRENT_CODES_ADDR] = 0x01;
    view.Refresh();
    EXPECT_EQ(view.GetInfoTip(0), "");  // the status line has none
    DispatchMessages();
    EXPECT_EQ(view.GetInfoTip(0), "Error 11 - Crank Angle Sensor - No signal from crank angle sensor.");
    EXPECT_EQ(view.GetInfoTip(-1), "");
    EXPECT_EQ(view.GetInfoTip(5), "");
}

TEST_F(ErrorViewTest, NoFaultSaysThatNoneIsSet)
{
    protocol.bRespond = false;
    view.Refresh();
    EXPECT_EQ(Lines(), QStringList{"Connected. Reading errors..."});
    // Every reply but the last: still reading, so nothing is claimed yet.
    const auto& codes = FirstEmbeddedModule().troubleCodes;
    std::vector<const ParameterDef*> bits;
    for (const TroubleCodeDef& code : codes)
        for (const ParameterDef* p : {code.current, code.history, code.extra})
            if (p)
                bits.push_back(p);
    ASSERT_GT(bits.size(), 1u);
    for (std::size_t i = 0; i + 1 < bits.size(); ++i)
        view.OnMessage(WM_PROTOCOL_READ_PARAMETER, 0, reinterpret_cast<LPARAM>(bits[i]));
    EXPECT_TRUE(Lines().isEmpty());
    view.OnMessage(WM_PROTOCOL_READ_PARAMETER, 0, reinterpret_cast<LPARAM>(bits.back()));
    EXPECT_EQ(Lines(), QStringList{"No trouble code is set."});
    EXPECT_EQ(view.GetInfoTip(0), "");
}

TEST_F(ErrorViewTest, LinkUpWhileTheReadIsOnItsWayQueuesNoSecondRead)
{
    protocol.bRespond = false;
    view.Refresh();
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);  // a short blip
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    EXPECT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ERRORS).size(), 1u);

    // A reconnect empties the queue: the next link-up reads again.
    view.OnRequestsDropped();
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    EXPECT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ERRORS).size(), 2u);
}

TEST_F(ErrorViewTest, ABitThatConvertsToZeroOrLessAddsNoLine)
{
    // The cam angle sensor's history bit has mask 0: it never reads as set.
    protocol.memory[HISTORY_CODES_ADDR] = 0xFF;
    view.Refresh();
    DispatchMessages();
    const QStringList lines = Lines();
    EXPECT_FALSE(lines.contains("Error 13 - Cam Angle Sensor (History)"));
    EXPECT_TRUE(lines.contains("Error 11 - Crank Angle Sensor (History)"));
    EXPECT_EQ(lines.size(), 6);  // the six other history codes of that byte
}

TEST_F(ErrorViewTest, DisconnectedShowsTheHintAndLinkUpRefreshes)
{
    protocol.SetConnected(false);
    protocol.memory[CURRENT_CODES_ADDR] = 0x01;
    view.Refresh();
    DispatchMessages();
    EXPECT_EQ(Lines(), QStringList{"Not connected. Establish connection to read errors."});
    EXPECT_TRUE(protocol.calls.empty());

    protocol.SetConnected(true);
    view.OnMessage(WM_PROTOCOL_CONNECTED, 0, 0);  // 0: nothing
    EXPECT_TRUE(protocol.calls.empty());
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    DispatchMessages();
    EXPECT_EQ(Lines(), QStringList{"Error 11 - Crank Angle Sensor"});
}

TEST_F(ErrorViewTest, NoProtocolShowsTheHint)
{
    view.SetLinks({});
    view.Refresh();
    EXPECT_EQ(Lines(), QStringList{"Not connected. Establish connection to read errors."});
    EXPECT_TRUE(view.OnCommand(CErrorView::ID_ERRORS_CLEAR));  // nothing to clear with
    EXPECT_FALSE(view.OnCommand(32801));
}

TEST_F(ErrorViewTest, SilentProtocolLeavesTheStatusLine)
{
    protocol.bRespond = false;
    view.Refresh();
    DispatchMessages();
    EXPECT_EQ(Lines(), QStringList{"Connected. Reading errors..."});
}

TEST_F(ErrorViewTest, ClearKeepsTheOldLinesUntilConfirmedThenShowsWhatRemains)
{
    protocol.memory[CURRENT_CODES_ADDR] = 0x01;
    protocol.memory[HISTORY_CODES_ADDR] = 0x01;
    view.Refresh();
    DispatchMessages();
    ASSERT_EQ(Lines().size(), 2);

    // The sensor is still faulty: the current bit comes back at once.
    protocol.afterClear = [](CFakeOBDProtocol& p) { p.memory[CURRENT_CODES_ADDR] = 0x01; };
    EXPECT_TRUE(view.OnCommand(CErrorView::ID_ERRORS_CLEAR));
    ASSERT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::CLEAR_ERRORS).size(), 1u);
    EXPECT_EQ(protocol.calls.back().hWnd, view.GetHwnd());
    EXPECT_EQ(Lines().size(), 2);  // untouched until the confirmation arrives

    DispatchMessages();  // the confirmation: the status line while the codes are read again
    EXPECT_EQ(Lines(), QStringList{"Connected. Reading errors..."});
    DispatchAll();
    EXPECT_EQ(Lines(), QStringList{"Error 11 - Crank Angle Sensor"});
}

TEST_F(ErrorViewTest, RefreshCommandReadsAgain)
{
    view.Refresh();
    DispatchMessages();
    protocol.memory[CURRENT_CODES_ADDR] = 0x02;
    EXPECT_TRUE(view.OnCommand(CErrorView::ID_ERRORS_REFRESH));
    DispatchMessages();
    EXPECT_EQ(Lines(), QStringList{"Error 12 - Starter Switch"});
}

TEST_F(ErrorViewTest, RefreshDuringARunningReadKeepsBothReadsLines)
{
    protocol.memory[CURRENT_CODES_ADDR] = 0x01;
    view.Refresh();
    view.Refresh();  // the first read's replies are still queued
    DispatchMessages();
    EXPECT_EQ(Lines(), (QStringList{"Error 11 - Crank Angle Sensor", "Error 11 - Crank Angle Sensor"}));
}
