// The live data list against a fake vehicle protocol and the first embedded
// vehicle's groups: rows, check marks, the polling walk and its timing, the
// auxiliary channel rows and the start of value editing.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <QStyle>

#include "LogViewRig.h"
#include "auxinputs/ProtocolMTS.h"
#include "tests/support/EventLoopWait.h"
#include "views/ValueText.h"

namespace {

// A reply can wait this long and more behind another view's long read.
constexpr int LONG_READ_ELSEWHERE_MS = 1500;

// Lets the event loop run for ms.
void RunEventsFor(int ms)
{
    WaitForCondition([] { return false; }, ms);
}

}  // namespace

TEST_F(LogViewTest, ListsTheGroupWithUnitsOfTheChosenSystem)
{
    struct Case {
        bool bImperial;
        const char16_t* speedUnit;
        const char16_t* coolantUnit;
    };
    for (const Case& c : {Case{false, u"kph", u"°C"}, Case{true, u"mph", u"°F"}}) {
        SCOPED_TRACE(c.bImperial ? "imperial" : "metric");
        view.SetLinks({.pProtocol = &protocol, .bImperialUnits = c.bImperial});
        view.SetGroup(&Group(0));
        ASSERT_EQ(view.rowCount(), FIRST_GROUP_ROWS);
        EXPECT_EQ(view.horizontalHeaderItem(0)->text(), "Parameter");
        EXPECT_EQ(view.horizontalHeaderItem(1)->text(), "Value");
        EXPECT_EQ(view.horizontalHeaderItem(2)->text(), "Units");
        EXPECT_EQ(view.item(ROW_ENGINE_SPEED, 0)->text(), "Engine Speed");
        EXPECT_EQ(view.item(ROW_COOLANT, 0)->text(), "Coolant Temperature");
        EXPECT_EQ(Units(ROW_ENGINE_SPEED), "RPM");
        EXPECT_EQ(Units(ROW_VEHICLE_SPEED), QString::fromStdU16String(c.speedUnit));
        EXPECT_EQ(Units(ROW_COOLANT), QString::fromStdU16String(c.coolantUnit));
        for (int nRow = 0; nRow < FIRST_GROUP_ROWS; ++nRow) {
            EXPECT_EQ(Row(nRow), Group(0).parameters[static_cast<std::size_t>(nRow)]);
            EXPECT_EQ(view.item(nRow, 0)->checkState(), Qt::Unchecked);
            EXPECT_TRUE(Value(nRow).isEmpty());
        }
    }
    EXPECT_EQ(view.GetCheckedCount(), 0);
    view.SetGroup(nullptr);
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(LogViewTest, WriteableRowsAreBlueAndTheirTipSaysSo)
{
    view.SetGroup(&Group(0));
    for (int nColumn = 0; nColumn < CLogView::COLUMN_COUNT; ++nColumn) {
        EXPECT_EQ(view.item(ROW_OCTANE_FACTOR, nColumn)->foreground().color(), QColor(0, 0, 255));
        EXPECT_EQ(view.item(ROW_ENGINE_SPEED, nColumn)->foreground().style(), Qt::NoBrush);
    }
    EXPECT_EQ(view.GetInfoTip(ROW_ENGINE_SPEED), "Engine Speed - Crankshaft rotation speed in revolutions per minute");
    EXPECT_TRUE(view.GetInfoTip(ROW_OCTANE_FACTOR)
                    .startsWith("Octane Factor (Writeable) - This value represents the ECU's detection"));
    EXPECT_EQ(view.GetInfoTip(-1), "");
    EXPECT_EQ(view.GetInfoTip(FIRST_GROUP_ROWS), "");

    ParameterDef bare;
    bare.name = u"Bare";
    ParameterGroup group{u"g", {&bare}};
    view.SetGroup(&group);
    EXPECT_EQ(view.GetInfoTip(0), "Bare - ");
    EXPECT_EQ(Units(0), "");
}

TEST_F(LogViewTest, CheckMarksBelongToTheParameters)
{
    protocol.SetConnected(false);
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_ENGINE_LOAD_STOCK);
    EXPECT_EQ(view.GetCheckedCount(), 2);
    EXPECT_TRUE(Row(ROW_ENGINE_SPEED)->logged);

    // The JECS group lists Engine Speed too, but another load parameter.
    view.SetGroup(&Group(1));
    EXPECT_EQ(view.GetCheckedCount(), 1);
    EXPECT_EQ(view.item(ROW_ENGINE_SPEED, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(view.item(ROW_ENGINE_LOAD_STOCK, 0)->checkState(), Qt::Unchecked);

    view.SetGroup(&Group(0));
    EXPECT_EQ(view.GetCheckedCount(), 2);
    EXPECT_EQ(view.item(ROW_ENGINE_LOAD_STOCK, 0)->checkState(), Qt::Checked);
    Check(ROW_ENGINE_LOAD_STOCK, false);
    EXPECT_FALSE(Row(ROW_ENGINE_LOAD_STOCK)->logged);
    EXPECT_EQ(view.GetCheckedCount(), 1);
    EXPECT_EQ(Requests(), 0u);  // no link: marks are only counted
}

TEST_F(LogViewTest, WalkAsksForCheckedRowsInTurnAndCountsCycles)
{
    protocol.SetConnected(false);
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    LinkUp();

    std::vector<const ParameterDef*> requested;
    std::vector<int> cycles;
    for (int i = 0; i < 5; ++i) {
        requested.push_back(LastRequest());
        cycles.push_back(view.GetCycleCount());
        Reply(100);
    }
    const ParameterDef* speed = Row(ROW_ENGINE_SPEED);
    const ParameterDef* coolant = Row(ROW_COOLANT);
    EXPECT_EQ(requested, (std::vector<const ParameterDef*>{speed, coolant, speed, coolant, speed}));
    EXPECT_EQ(cycles, (std::vector<int>{1, 1, 2, 2, 3}));
    EXPECT_EQ(view.GetCycleStart(), ROW_ENGINE_SPEED);
    for (const auto& call : protocol.calls)
        EXPECT_EQ(call.hWnd, view.GetHwnd());
}

TEST_F(LogViewTest, ValuesFasterThanTheRepaintsShowTheLastOneAndLoseNone)
{
    view.SetGroup(&Group(0));
    Check(ROW_COOLANT);
    LinkUp();
    const ParameterDef* pCoolant = Row(ROW_COOLANT);
    auto text = [&](std::uint8_t raw) { return FormatValueText(pCoolant->RawToValue(raw, false), pCoolant->decimals); };
    std::vector<float> shown;
    QObject::connect(&view, &CLogView::ValueShown, [&](const ParameterDef*, float value) { shown.push_back(value); });
    auto cell = [&] { return view.item(ROW_COOLANT, CLogView::COLUMN_VALUE)->text(); };

    // The first value shows at once; those that follow within the interval
    // wait for the next repaint, and then the last of them shows.
    Reply(40);
    EXPECT_EQ(cell(), text(40));
    Reply(41);
    Reply(42);
    EXPECT_EQ(cell(), text(40));
    EXPECT_TRUE(view.HasPendingValues());
    EXPECT_EQ(Value(ROW_COOLANT), text(42));
    // Every value went on to the chart (and the log) as it came.
    EXPECT_EQ(shown.size(), 3u);

    // A row unticked while its value waits stays empty.
    Reply(43);
    Reply(44);
    Check(ROW_COOLANT, false);
    EXPECT_EQ(cell(), QString());
    WaitForCondition([] { return false; }, 250);
    EXPECT_EQ(cell(), QString());
}

TEST_F(LogViewTest, FirstCheckMarkWhileConnectedStartsTheWalk)
{
    view.SetGroup(&Group(0));
    LinkUp();
    EXPECT_EQ(Requests(), 0u);  // nothing checked, nothing asked
    Check(ROW_COOLANT);
    ASSERT_EQ(Requests(), 1u);
    EXPECT_EQ(LastRequest(), Row(ROW_COOLANT));
    EXPECT_EQ(view.GetCycleCount(), 1);
}

TEST_F(LogViewTest, RepeatedLinkUpsKeepExactlyOneRequestOnItsWay)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    ASSERT_EQ(Requests(), 1u);
    for (int i = 0; i < 5; ++i)
        LinkUp();  // a pausing sensor comes back again and again
    EXPECT_EQ(Requests(), 1u);

    // The reply continues the walk where it was: the link is alive, and a
    // walk started over would begin the log's row twice.
    Reply(100);
    ASSERT_EQ(Requests(), 2u);
    EXPECT_EQ(LastRequest(), Row(ROW_COOLANT));

    for (std::size_t nReplies = 2; nReplies < 30; ++nReplies) {
        LinkUp();
        Reply(100);
        LinkUp();
        LinkUp();
        EXPECT_EQ(Requests(), nReplies + 1);
    }
}

TEST_F(LogViewTest, NoRestartSendsWhileARequestIsOnItsWay)
{
    struct Case {
        const char* what;
        std::function<void()> restart;
        int restartsAt;
    };
    const Case cases[] = {
        {"link-up", [this] { LinkUp(); }, ROW_ENGINE_SPEED},
        {"group change", [this] { view.SetGroup(&Group(1)); }, ROW_ENGINE_SPEED},
        {"another check mark", [this] { Check(ROW_COOLANT); }, ROW_COOLANT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        protocol.calls.clear();
        view.SetGroup(&Group(0));
        Check(ROW_ENGINE_SPEED);
        ASSERT_EQ(Requests(), 1u);
        c.restart();
        EXPECT_EQ(Requests(), 1u);
        Reply(100);
        EXPECT_EQ(Requests(), 2u);
        // The walk goes on with the marks as they are now.
        EXPECT_EQ(LastRequest(), Row(c.restartsAt));
        Reply(100);
        Check(ROW_COOLANT, false);
        Check(ROW_ENGINE_SPEED, false);
        Reply(100);  // ends the walk: nothing is checked
        EXPECT_EQ(Requests(), 3u);
    }
}

TEST_F(LogViewTest, ReplyOtherThanTheRequestedOneDoesNotAdvanceTheWalk)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    ASSERT_EQ(Requests(), 1u);
    Post(WM_PROTOCOL_READ_PARAMETER, 140, reinterpret_cast<LPARAM>(Row(ROW_COOLANT)));
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(Value(ROW_COOLANT), "90");  // still shown
    Reply(100);
    EXPECT_EQ(Requests(), 2u);
}

TEST_F(LogViewTest, RequestDroppedByAReconnectIsSentAgainOnTheLinkUp)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    ASSERT_EQ(Requests(), 1u);

    // Link down: the request stays queued in the protocol, so it is awaited,
    // however often the sensor's link comes up meanwhile.
    protocol.SetConnected(false);
    LinkUp();
    LinkUp();
    EXPECT_EQ(Requests(), 1u);

    // Connect empties the protocol's queue and the frame says so; the walk
    // goes on when the vehicle link is up, with one request.
    view.OnRequestsDropped();
    EXPECT_EQ(Requests(), 1u);
    protocol.SetConnected(true);
    LinkUp();
    LinkUp();
    ASSERT_EQ(Requests(), 2u);
    EXPECT_EQ(LastRequest(), Row(ROW_ENGINE_SPEED));
    for (std::size_t nReplies = 1; nReplies < 10; ++nReplies) {
        Reply(100);
        LinkUp();
        EXPECT_EQ(Requests(), nReplies + 2);
    }
}

TEST_F(LogViewTest, ReplyQueuedBeforeADropDoesNotSendASecondRequest)
{
    // With one parameter checked, the old reply names the parameter of the
    // new request: taken for its answer, it would send a twin.
    struct Case {
        const char* what;
        bool bLinkUpFirst;
    };
    for (const Case& c : {Case{"link-up, then old reply", true}, Case{"old reply, then link-up", false}}) {
        SCOPED_TRACE(c.what);
        protocol.calls.clear();
        view.SetGroup(&Group(0));
        Check(ROW_ENGINE_SPEED);
        ASSERT_EQ(Requests(), 1u);

        // The worker answered just before the reconnect stopped it, and the
        // sensor's link came up: both are still queued when the queue is emptied.
        const auto speed = reinterpret_cast<LPARAM>(Row(ROW_ENGINE_SPEED));
        if (c.bLinkUpFirst)
            PostMessage(view.GetHwnd(), WM_PROTOCOL_CONNECTED, 1, 0);
        PostMessage(view.GetHwnd(), WM_PROTOCOL_READ_PARAMETER, 100, speed);
        if (!c.bLinkUpFirst)
            PostMessage(view.GetHwnd(), WM_PROTOCOL_CONNECTED, 1, 0);
        view.OnRequestsDropped();
        DispatchMessages();
        ASSERT_EQ(Requests(), 2u);
        EXPECT_EQ(Value(ROW_ENGINE_SPEED), "2500");  // the value itself is good

        for (std::size_t nReplies = 1; nReplies < 5; ++nReplies) {
            Reply(100);
            LinkUp();
            EXPECT_EQ(Requests(), nReplies + 2);
        }
        Check(ROW_ENGINE_SPEED, false);
        Reply(100);
    }
}

TEST_F(LogViewTest, RequestHeldBehindALongReadElsewhereStaysTheOnlyOne)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    ASSERT_EQ(Requests(), 1u);
    // Another view's memory map read holds the queue for seconds while the
    // sensor's link comes and goes.
    for (int i = 0; i < 3; ++i) {
        LinkUp();
        RunEventsFor(LONG_READ_ELSEWHERE_MS / 3);
        LinkUp();
    }
    EXPECT_EQ(Requests(), 1u);
    Reply(100);
    ASSERT_EQ(Requests(), 2u);
    RunEventsFor(LONG_READ_ELSEWHERE_MS);
    LinkUp();
    EXPECT_EQ(Requests(), 2u);
}

TEST_F(LogViewTest, DropWithoutARequestOnItsWayChangesNothing)
{
    view.SetGroup(&Group(0));
    view.OnRequestsDropped();
    view.OnRequestsDropped();
    DispatchMessages();
    EXPECT_EQ(Requests(), 0u);
    Check(ROW_COOLANT);
    ASSERT_EQ(Requests(), 1u);
    Reply(140);
    EXPECT_EQ(Requests(), 2u);
}

TEST_F(LogViewTest, RequestThatCouldNotBeQueuedWaitsForTheNextLinkUp)
{
    struct CBusyProtocol : CFakeOBDProtocol {
        using CFakeOBDProtocol::CFakeOBDProtocol;
        bool bBusy = true;
        bool ReadParameter(const ParameterDef* p, HWND hWnd) override
        {
            CFakeOBDProtocol::ReadParameter(p, hWnd);
            return !bBusy;
        }
    } busy{&FirstEmbeddedModule()};
    busy.bRespond = false;
    busy.SetConnected(true);
    view.SetLinks({.pProtocol = &busy});

    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    EXPECT_EQ(busy.calls.size(), 1u);
    busy.bBusy = false;
    LinkUp();
    EXPECT_EQ(busy.calls.size(), 2u);
    view.SetLinks({.pProtocol = &protocol});
}

TEST_F(LogViewTest, ReplacingTheProtocolDropsTheRequestOnItsWay)
{
    view.SetGroup(&Group(0));
    Check(ROW_ENGINE_SPEED);
    ASSERT_EQ(Requests(), 1u);

    // The old protocol will never answer: the next link-up asks the new one.
    CFakeOBDProtocol replacement{&FirstEmbeddedModule()};
    replacement.bRespond = false;
    replacement.SetConnected(true);
    view.SetLinks({.pProtocol = &replacement});
    LinkUp();
    const auto reads = [&] { return replacement.CallsOf(CFakeOBDProtocol::Call::READ_PARAMETER).size(); };
    EXPECT_EQ(reads(), 1u);

    // A change of units alone keeps the request on its way: no twin.
    view.SetLinks({.pProtocol = &replacement, .bImperialUnits = true});
    LinkUp();
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(Requests(), 1u);
}

TEST_F(LogViewTest, ChannelRowsFollowTheGroupAndAreNeverPolled)
{
    CFakeAuxProtocol aux(2);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    ASSERT_EQ(view.rowCount(), FIRST_GROUP_ROWS + 2);
    EXPECT_EQ(view.item(FIRST_GROUP_ROWS, 0)->text(), "Channel A");
    EXPECT_EQ(Row(FIRST_GROUP_ROWS + 1), &aux.GetChannel(1));

    // Only a channel checked: the walk has nothing to ask for, however it
    // is restarted.
    Check(FIRST_GROUP_ROWS);
    LinkUp();
    view.OnRequestsDropped();
    LinkUp();
    LinkUp();
    EXPECT_EQ(view.GetCheckedCount(), 1);
    EXPECT_EQ(Requests(), 0u);
    // A parameter's check mark starts it, though it is not the first mark.
    Check(ROW_ENGINE_SPEED);
    EXPECT_EQ(Requests(), 1u);
    // A reply naming a channel is not the vehicle's and changes nothing.
    Post(WM_PROTOCOL_READ_PARAMETER, 5, reinterpret_cast<LPARAM>(&aux.GetChannel(0)));
    EXPECT_EQ(Requests(), 1u);
}

TEST_F(LogViewTest, ChannelValueChangesOncePerCycleWhileChecked)
{
    CFakeAuxProtocol aux(1);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    aux.SetRaw(0, 147);
    protocol.SetConnected(false);
    view.SetGroup(&Group(0));
    const int nChannelRow = FIRST_GROUP_ROWS;
    Check(nChannelRow);
    Check(ROW_ENGINE_SPEED);
    Check(ROW_COOLANT);
    protocol.SetConnected(true);
    LinkUp();
    EXPECT_EQ(Value(nChannelRow), "14.7");

    aux.SetRaw(0, 150);
    Reply(100);  // engine speed: the cycle goes on
    EXPECT_EQ(Value(nChannelRow), "14.7");
    Reply(140);  // coolant: a new cycle begins
    EXPECT_EQ(Value(nChannelRow), "15.0");

    Check(nChannelRow, false);
    EXPECT_EQ(Value(nChannelRow), "");
    Reply(100);
    Reply(140);
    EXPECT_EQ(Value(nChannelRow), "");
}

// A worker that holds the input's table past the wait: the cycle's channel
// cell is empty and the chart gets no value, never a 0 that was not measured.
TEST_F(LogViewTest, AChannelThatCannotBeReadShowsNoValue)
{
    CFakeAuxProtocol aux(2);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    aux.SetRaw(0, 147);
    aux.SetRaw(1, 50);
    view.SetGroup(&Group(0));
    const int nChannelRow = FIRST_GROUP_ROWS;
    Check(nChannelRow);
    Check(nChannelRow + 1);
    Check(ROW_ENGINE_SPEED);
    LinkUp();
    ASSERT_EQ(Value(nChannelRow), "14.7");
    ASSERT_EQ(Value(nChannelRow + 1), "5.0");

    std::atomic<bool> bHeld{false}, bRelease{false};
    std::thread worker([&] {
        std::lock_guard lock(aux.TableMutex());
        bHeld = true;
        while (!bRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!bHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Reply(100);  // the walk passes the end: a new cycle reads the channels
    bRelease = true;
    worker.join();
    EXPECT_EQ(Value(nChannelRow), "");
    EXPECT_EQ(Value(nChannelRow + 1), "");

    Reply(101);  // the next cycle reads them again
    EXPECT_EQ(Value(nChannelRow), "14.7");
    EXPECT_EQ(Value(nChannelRow + 1), "5.0");
}

TEST_F(LogViewTest, AChannelThatIsNotMeasuringShowsWhatItDoesInFull)
{
    CFakeAuxProtocol aux(1);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    aux.SetRaw(0, 147);
    protocol.SetConnected(false);
    view.SetGroup(&Group(0));
    const int nChannelRow = FIRST_GROUP_ROWS;
    Check(nChannelRow);
    Check(ROW_ENGINE_SPEED);
    protocol.SetConnected(true);
    LinkUp();
    EXPECT_EQ(Value(nChannelRow), "14.7");
    // Every text an MTS lambda channel can show, the widest codes included;
    // each engine speed reply starts the next cycle.
    for (int function = 1; function < 8; ++function) {
        const std::u16string status = MtsStatusText(function, function == 1 ? 209 : 8191);
        aux.SetStatus(0, status);
        Reply(100);
        const QString shown = QString::fromStdU16String(status);
        EXPECT_EQ(Value(nChannelRow), shown);
        // Fits the value column, so that none of it is cut off.
        EXPECT_LE(view.fontMetrics().horizontalAdvance(shown) + 2 * view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin),
                  view.columnWidth(CLogView::COLUMN_VALUE))
            << shown.toStdString();
    }
    aux.SetStatus(0, u"");
    Reply(100);
    EXPECT_EQ(Value(nChannelRow), "14.7");
}

TEST_F(LogViewTest, ValuesUseTheParametersDecimalsAndUnitSystem)
{
    struct Case {
        int nRow;
        std::uint8_t raw;
        bool bImperial;
        const char* text;
    };
    const Case cases[] = {
        {ROW_ENGINE_SPEED, 100, false, "2500"},
        {ROW_COOLANT, 140, false, "90"},
        {ROW_COOLANT, 140, true, "194"},
        {ROW_COOLANT, 50, true, "32"},
        {ROW_TPS_VOLTAGE, 240, false, "4.69"},
        {ROW_TEST_MODE, 0x20, false, "0.00"},  // inverted on/off bit
        {ROW_TEST_MODE, 0x00, false, "1.00"},
    };
    protocol.SetConnected(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        view.SetLinks({.pProtocol = &protocol, .bImperialUnits = c.bImperial});
        view.SetGroup(&Group(0));
        Check(c.nRow);
        Post(WM_PROTOCOL_READ_PARAMETER, c.raw, reinterpret_cast<LPARAM>(Row(c.nRow)));
        EXPECT_EQ(Value(c.nRow), c.text);
        Check(c.nRow, false);
    }
}

// A parameter of two bytes is one value, not two: the list shows and logs
// it joined, high byte first.
TEST_F(LogViewTest, TwoByteValueIsShownWhole)
{
    ParameterDef wide;
    wide.name = u"Wide";
    wide.bits = 16;
    wide.decimals = 0;
    wide.coefficients = {0.0f, 1.0f};
    ParameterGroup wideGroup{u"Wide", {&wide}};
    view.SetGroup(&wideGroup);
    std::vector<float> shown;
    QObject::connect(&view, &CLogView::ValueShown, [&](const ParameterDef*, float value) { shown.push_back(value); });
    Check(0);
    LinkUp();
    ASSERT_EQ(Requests(), 1u);
    Reply(0x12);
    EXPECT_TRUE(shown.empty());  // half a value is none
    EXPECT_EQ(Requests(), 1u);
    Reply(0x34);
    EXPECT_EQ(shown, std::vector<float>{4660.0f});  // 0x1234
    EXPECT_EQ(Value(0), "4660");
    EXPECT_EQ(Requests(), 2u);
    Check(0, false);
    view.SetGroup(nullptr);
}

TEST_F(LogViewTest, UncheckingClearsTheValueAndALateReplyLeavesItEmpty)
{
    view.SetGroup(&Group(0));
    Check(ROW_COOLANT);
    Reply(140);
    EXPECT_EQ(Value(ROW_COOLANT), "90");
    Check(ROW_COOLANT, false);
    EXPECT_EQ(Value(ROW_COOLANT), "");
    Reply(141);  // was already on its way
    EXPECT_EQ(Value(ROW_COOLANT), "");
    EXPECT_EQ(view.GetCheckedCount(), 0);
    // A value for a parameter of another group is dropped as well.
    ParameterDef other = *Row(ROW_COOLANT);
    other.logged = true;
    Post(WM_PROTOCOL_READ_PARAMETER, 140, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(Value(ROW_COOLANT), "");
}

// The rate describes the polling as it is: none before a cycle completed,
// none once polling stopped or the link went, never the 1000 Hz of an
// interval that was not measured.
TEST_F(LogViewTest, RateIsKnownOnlyWhileCyclesComplete)
{
    view.SetGroup(&Group(0));
    EXPECT_FALSE(view.IsRateKnown());
    Check(ROW_ENGINE_SPEED);
    EXPECT_EQ(view.GetCycleCount(), 1);
    EXPECT_FALSE(view.IsRateKnown());  // the first cycle is not over yet
    g_dwRigTick += 250;
    Reply(100);
    ASSERT_TRUE(view.IsRateKnown());
    EXPECT_FLOAT_EQ(view.GetSampleRate(), 4.0f);

    // Silence: the rate goes with the staleness limit (three cycles, at least 1 s).
    g_dwRigTick += 1000;
    EXPECT_TRUE(view.IsRateKnown());
    g_dwRigTick += 1;
    EXPECT_FALSE(view.IsRateKnown());
    Reply(100);  // the walk goes on: one more cycle is measured first
    EXPECT_TRUE(view.IsRateKnown());
    EXPECT_NEAR(view.GetSampleRate(), 1000.0f / 1001.0f, 1e-4f);

    // The link went: no rate until a cycle completes on the new one.
    protocol.SetConnected(false);
    Post(WM_PROTOCOL_CONNECTED, 0, 0);
    EXPECT_FALSE(view.IsRateKnown());
    protocol.SetConnected(true);
    LinkUp();
    g_dwRigTick += 300;
    Reply(100);
    EXPECT_FALSE(view.IsRateKnown());  // the reply only opened the first cycle
    g_dwRigTick += 300;
    Reply(100);
    EXPECT_TRUE(view.IsRateKnown());

    // Nothing polled any more.
    Check(ROW_ENGINE_SPEED, false);
    EXPECT_FALSE(view.IsRateKnown());
    for (const auto& [dwInterval, rate] : {std::pair{250u, 4.0f}, {1000u, 1.0f}, {0u, 1000.0f}, {3u, 333.33334f}})
        EXPECT_FLOAT_EQ(SampleRateForInterval(dwInterval), rate) << dwInterval;
}

class LogViewEditTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        view.resize(400, 900);
        view.show();
        view.SetGroup(&Group(0));
    }
    // Selects nRow, puts the pointer over its cell in nColumn and types ch.
    void TypeOver(int nRow, int nColumn, QChar ch) { TypeOverCell(view, nRow, nColumn, ch); }
};

TEST_F(LogViewEditTest, TypingADigitOverAWriteableValueOpensTheEditor)
{
    TypeOver(ROW_OCTANE_FACTOR, CLogView::COLUMN_VALUE, QLatin1Char('7'));
    ASSERT_TRUE(view.GetEditor().isVisible());
    EXPECT_EQ(view.GetEditor().text(), "7");
    EXPECT_EQ(view.GetEditor().m_pParam, Row(ROW_OCTANE_FACTOR));
    EXPECT_TRUE(Row(ROW_OCTANE_FACTOR)->logged);  // editing a value means watching it
}

TEST_F(LogViewEditTest, OtherCharactersCellsAndRowsDoNotOpenIt)
{
    struct Case {
        const char* what;
        int nRow;
        int nColumn;
        char ch;
    };
    for (const Case& c : {Case{"slash", ROW_OCTANE_FACTOR, CLogView::COLUMN_VALUE, '/'},
                          Case{"name column", ROW_OCTANE_FACTOR, CLogView::COLUMN_PARAMETER, '7'},
                          Case{"read-only parameter", ROW_COOLANT, CLogView::COLUMN_VALUE, '7'}}) {
        SCOPED_TRACE(c.what);
        TypeOver(c.nRow, c.nColumn, QLatin1Char(c.ch));
        EXPECT_FALSE(view.GetEditor().isVisible());
    }
    EXPECT_EQ(view.GetCheckedCount(), 0);
}

TEST_F(LogViewEditTest, WithoutALinkTheRowIsCheckedButTheEditorStaysClosed)
{
    protocol.SetConnected(false);
    TypeOver(ROW_OCTANE_FACTOR, CLogView::COLUMN_VALUE, QLatin1Char('5'));
    EXPECT_FALSE(view.GetEditor().isVisible());
    EXPECT_EQ(view.item(ROW_OCTANE_FACTOR, 0)->checkState(), Qt::Checked);
}

// After Enter the editor is gone, and so is its keyboard focus: further keys
// go to the list and no hidden text is written with the next Enter.
TEST_F(LogViewEditTest, ClosedEditorTakesNoMoreKeys)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    TypeOver(ROW_OCTANE_FACTOR, CLogView::COLUMN_VALUE, QLatin1Char('5'));
    ASSERT_TRUE(view.GetEditor().isVisible());
    QTest::keyClicks(&view.GetEditor(), "0");
    QTest::keyClick(&view.GetEditor(), Qt::Key_Return);
    QApplication::processEvents();  // the commit is posted
    ASSERT_FALSE(view.GetEditor().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &view);

    // Typing 9 over the list starts a new edit with it, as typing does; it
    // does not extend the hidden "50" to "509" (raw 81).
    QWidget* pFocus = QApplication::focusWidget();
    ASSERT_NE(pFocus, nullptr);
    QTest::keyClicks(pFocus, "9");
    pFocus = QApplication::focusWidget();
    QTest::keyClick(pFocus, Qt::Key_Return);
    QApplication::processEvents();
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value, 8);  // 50 / 6.25
    EXPECT_EQ(writes[1].value, 1);  // 9 / 6.25
}
