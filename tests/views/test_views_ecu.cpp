// The trouble code and memory map views end to end: the real SSM1 protocol
// over the simulated ECU's pseudo-terminal. A small owner window stands in
// for the frame and forwards the link-up to the view on screen.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/EventLoopWait.h"
#include "tests/support/QtPrinters.h"
#include "tools/ecusim/EcuAddresses.h"
#include "views/BalloonTip.h"
#include "views/ErrorView.h"
#include "views/MemMapView.h"
#include "EcuSimRig.h"

namespace {

// The link start-up alone takes up to two and a half seconds; a whole map
// or every trouble code bit is a few seconds more at the real line speed.
constexpr int LINK_AND_REPLIES_MS = 20000;
// Once the queue is empty, the request taken last is answered within this.
constexpr int LAST_REPLY_MS = 500;

class ViewsEcuTest : public SimulatedEcuTest {
protected:
    bool QueueEmpty() { return pSsm1->PendingRequests().empty(); }
};

// Double-clicks a cell of the map's list (headers at row and column 0).
void OpenCellEditor(CMemMapView& view, int nListRow, int nListCol)
{
    const QPoint pos = view.GetList().visualRect(view.GetList().model()->index(nListRow, nListCol)).center();
    QTest::mousePress(view.GetList().viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(view.GetList().viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(view.GetList().viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

QStringList Lines(const CErrorView& view)
{
    QStringList lines;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        lines << view.topLevelItem(i)->text(0);
    return lines;
}

}  // namespace

TEST_F(ViewsEcuTest, TroubleCodesAreReadOnLinkUpAndClearedOnRequest)
{
    CErrorView view;
    view.SetLinks({.pProtocol = pSsm1.get()});
    view.show();
    frame.pVisibleView = &view;
    view.Refresh();
    EXPECT_EQ(Lines(view), QStringList{"Not connected. Establish connection to read errors."});

    // The simulated ECU holds crank angle (11) and MAF (23) as current and
    // stored faults, and air/fuel learning (41) as a stored one.
    const QStringList expected{"Error 11 - Crank Angle Sensor", "Error 11 - Crank Angle Sensor (History)",
                               "Error 23 - MAF Sensor", "Error 23 - MAF Sensor (History)",
                               "Error 41 - Air/Fuel Learning Control (History)"};
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition([&] { return Lines(view) == expected && QueueEmpty(); }, LINK_AND_REPLIES_MS))
        << Lines(view).join(" | ").toStdString();

    ASSERT_TRUE(view.OnCommand(CErrorView::ID_ERRORS_CLEAR));
    EXPECT_EQ(Lines(view), expected);  // unchanged until the protocol confirms
    ASSERT_TRUE(WaitForCondition([&] { return Lines(view) != expected; }, LINK_AND_REPLIES_MS));
    ASSERT_TRUE(WaitForCondition([&] { return !view.m_bWaiting && QueueEmpty(); }, LINK_AND_REPLIES_MS));
    ASSERT_TRUE(WaitForCondition([&] { return !Lines(view).isEmpty(); }, LINK_AND_REPLIES_MS));
    EXPECT_EQ(Lines(view), QStringList{"No trouble code is set."});
    for (int address : {0x1664, 0x1665, 0x1666, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C})
        EXPECT_EQ(sim.Peek(std::uint16_t(address)), 0) << address;

    // The MAF sensor is still faulty; "Refresh" shows it again.
    sim.Poke(0x0048, 0x04);
    ASSERT_TRUE(view.OnCommand(CErrorView::ID_ERRORS_REFRESH));
    const QStringList remaining{"Error 23 - MAF Sensor"};
    ASSERT_TRUE(WaitForCondition([&] { return Lines(view) == remaining && QueueEmpty(); }, LINK_AND_REPLIES_MS));
    // The last replies bring nothing more.
    WaitForCondition([] { return false; }, LAST_REPLY_MS);
    EXPECT_EQ(Lines(view), remaining);
}

TEST_F(ViewsEcuTest, MapIsReadWholeAndAnEditedCellShowsTheConfirmedByte)
{
    const MemoryMapDef& map = FirstEmbeddedModule().memoryMaps.at(1);
    CMemMapView view;
    view.SetLinks({.pProtocol = pSsm1.get()});
    view.resize(900, 400);
    view.show();
    frame.pVisibleView = &view;
    view.SetMap(&map);
    view.Refresh();  // not connected yet: nothing is asked

    auto cellsFilled = [&] {
        for (int r = 1; r <= EcuAddr::MAP_ROWS; ++r)
            for (int c = 1; c <= EcuAddr::MAP_COLUMNS; ++c)
                if (view.GetListText(r, c).isEmpty())
                    return false;
        return true;
    };
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition(cellsFilled, LINK_AND_REPLIES_MS));
    for (int r = 0; r < EcuAddr::MAP_ROWS; ++r)
        for (int c = 0; c < EcuAddr::MAP_COLUMNS; ++c) {
            const std::uint8_t byte = sim.Peek(std::uint16_t(EcuAddr::MAP_SPARK_TRIMS + r * EcuAddr::MAP_COLUMNS + c));
            const float degrees = static_cast<std::int8_t>(byte) * 0.25f;
            EXPECT_EQ(view.GetListText(r + 1, c + 1), QString::number(degrees, 'f', 1)) << r << "," << c;
        }

    // Data row 2, data column 5: 12.5 degrees is the raw value 50.
    OpenCellEditor(view, 3, 6);
    ASSERT_TRUE(view.GetEdit().isVisible());
    view.GetEdit().selectAll();
    QTest::keyClicks(&view.GetEdit(), "12.5");
    QTest::keyClick(&view.GetEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForCondition([&] { return view.GetListText(3, 6) == "12.5"; }, LINK_AND_REPLIES_MS));
    EXPECT_EQ(sim.Peek(EcuAddr::MAP_SPARK_TRIMS + 37), 50);
}

// Typing 99 into a spark advance trim cell once wrote a byte that read back
// as -29.0. Refused now, it never reaches the ECU; 1.1 arrives as 1.0.
TEST_F(ViewsEcuTest, AMapValueOutOfRangeNeverReachesTheEcu)
{
    CMemMapView view;
    view.SetLinks({.pProtocol = pSsm1.get()});
    view.resize(900, 400);
    view.show();
    frame.pVisibleView = &view;
    view.SetMap(&FirstEmbeddedModule().memoryMaps.at(1));
    sim.Poke(EcuAddr::MAP_SPARK_TRIMS + 37, 0);
    ASSERT_TRUE(pSsm1->Connect());
    ASSERT_TRUE(WaitForCondition([&] { return !view.GetListText(11, 16).isEmpty() && QueueEmpty(); },
                                 LINK_AND_REPLIES_MS));

    OpenCellEditor(view, 3, 6);
    ASSERT_TRUE(view.GetEdit().isVisible());
    view.GetEdit().selectAll();
    QTest::keyClicks(&view.GetEdit(), "99");
    QTest::keyClick(&view.GetEdit(), Qt::Key_Return);
    const CBalloonTip* pTip = CBalloonTip::Find(&view.GetEdit());
    ASSERT_NE(pTip, nullptr);
    EXPECT_EQ(pTip->Text(), "Enter a value from -32.0 to 31.75.");
    EXPECT_TRUE(QueueEmpty());

    view.GetEdit().selectAll();
    QTest::keyClicks(&view.GetEdit(), "1.1");
    EXPECT_EQ(pTip->Text(), "Enter writes 1.0, the nearest value the ECU can hold.");
    QTest::keyClick(&view.GetEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitForCondition([&] { return view.GetListText(3, 6) == "1.0" && QueueEmpty(); }, LINK_AND_REPLIES_MS));
    EXPECT_EQ(sim.Counters().writes, 1u);
    EXPECT_EQ(sim.Peek(EcuAddr::MAP_SPARK_TRIMS + 37), 4);
}
