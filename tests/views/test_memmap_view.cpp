// The memory map view against a fake vehicle protocol with the first
// embedded vehicle's maps.
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/FakeOBDProtocol.h"
#include "tests/support/ValueEntryCases.h"
#include "views/BalloonTip.h"
#include "views/MemMapView.h"

namespace {

constexpr int SPARK_TRIM_BASE = 0x1690;
// The spark advance trim map is 11 rows by 16 columns, 176 bytes with one byte a cell, laid out
// row after row from SPARK_TRIM_BASE, so data row r and column c sit at SPARK_TRIM_BASE + 16 * r +
// c.
constexpr int SPARK_TRIM_CELLS = 11 * 16;

// Picks a map of the first embedded module by position; at() throws for an index past the end, and
// SetUp asserts there are exactly three, so 0 to 2 are valid.
const MemoryMapDef& Map(int index)
{
    return FirstEmbeddedModule().memoryMaps.at(static_cast<std::size_t>(index));
}

class MemMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here stops the test before its body runs, so every test can rely on
        // Map(0) to Map(2).
        ASSERT_EQ(FirstEmbeddedModule().memoryMaps.size(), 3u);
        // The view sends its requests to the fake protocol; connecting it before show lets the
        // view treat the link as up from the start.
        view.SetLinks({.pProtocol = &protocol});
        protocol.SetConnected(true);
        view.resize(900, 400);
        view.show();
    }
    void TearDown() override
    {
        // Detaching the view first and then draining the queued messages leaves nothing addressed
        // to the view when the members are destroyed.
        view.SetLinks({});
        DispatchMessages();
    }

    QWidget* Viewport() { return view.GetList().viewport(); }
    // List row 0 and column 0 hold the axis labels, so data cell (r, c) is list cell (r + 1, c +
    // 1).
    QRect CellRect(int row, int col)
    {
        return view.GetList().visualRect(view.GetList().model()->index(row, col));
    }
    // Double-clicks a data cell (zero-based data coordinates).
    void OpenEditor(int dataRow, int dataCol)
    {
        const QPoint pos = CellRect(dataRow + 1, dataCol + 1).center();
        // A full click comes before the double-click, as from a real mouse, so the cell is current
        // when the double-click opens its editor.
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    }
    void TypeAndEnter(const QString& text)
    {
        // Selecting everything first makes the typed text replace what the editor opened with
        // instead of adding to it.
        CGridCtrl::CGridEdit& edit = view.GetEdit();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    // Declared before the view, the protocol is destroyed after it, so the view's pointer to it
    // stays valid through the view's destruction.
    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CMemMapView view;
};

}  // namespace

TEST_F(MemMapViewTest, SparkTrimMapTitlesAndLabels)
{
    view.SetMap(&Map(1));
    EXPECT_EQ(view.GetTitleX(), "Engine Speed - RPM");
    EXPECT_EQ(view.GetTitleY(), "Engine Load - %");
    EXPECT_EQ(view.GetRows(), 11);
    EXPECT_EQ(view.GetCols(), 16);
    // Row 0 carries the engine speed labels across columns 1 to 16, and column 0 the load labels
    // down rows 1 to 11.
    EXPECT_EQ(view.GetListText(0, 1), "1075");
    EXPECT_EQ(view.GetListText(0, 16), "6375");
    EXPECT_EQ(view.GetListText(1, 0), "42");
    EXPECT_EQ(view.GetListText(11, 0), "100");
}

TEST_F(MemMapViewTest, FuelTrimMapHasNoAxisTitlesAndItsOwnLabels)
{
    view.SetMap(&Map(0));
    EXPECT_EQ(view.GetTitleX(), "");
    EXPECT_EQ(view.GetTitleY(), "");
    EXPECT_EQ(view.GetRows(), 1);
    EXPECT_EQ(view.GetCols(), 9);
    EXPECT_EQ(view.GetListText(1, 0), "%");
    QStringList columns;
    for (int c = 1; c <= 9; ++c)
        columns << view.GetListText(0, c);
    EXPECT_EQ(columns, (QStringList{"1", "2", "3", "4", "5", "6", "7", "Idle", "Idle (A/C on)"}));
}

TEST_F(MemMapViewTest, RefreshReadsTheWholeMapAndFillsEveryCell)
{
    // Each byte 4 is four steps of 0.25, shown as 1.0.
    for (int i = 0; i < SPARK_TRIM_CELLS; ++i)
        protocol.memory[SPARK_TRIM_BASE + i] = 4;  // +1.0 degree
    // Offset 37 is 2 * 16 + 5; 0xFC as a signed byte is -4, four steps of -0.25, so the cell must
    // read -1.0.
    protocol.memory[SPARK_TRIM_BASE + 37] = 0xFC;  // data row 2, data column 5
    view.SetMap(&Map(1));
    view.Refresh();

    // One request covers the whole map: the base address and all 176 bytes, with the view's handle
    // for the replies.
    const auto reads = protocol.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].address, SPARK_TRIM_BASE);
    EXPECT_EQ(reads[0].count, SPARK_TRIM_CELLS);
    EXPECT_EQ(reads[0].hWnd, view.GetHwnd());
    EXPECT_EQ(view.GetListText(1, 1), "");  // empty until its byte arrives

    // The fake answers byte by byte, so dispatching delivers exactly one message per cell.
    EXPECT_EQ(DispatchMessages(), SPARK_TRIM_CELLS);
    int filled = 0;
    for (int r = 1; r <= 11; ++r)
        for (int c = 1; c <= 16; ++c)
            filled += view.GetListText(r, c).isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, SPARK_TRIM_CELLS);
    // List cell (3, 6) is data cell (2, 5), the byte set to 0xFC above.
    EXPECT_EQ(view.GetListText(3, 6), "-1.0");
    EXPECT_EQ(view.GetListText(1, 1), "1.0");
}

TEST_F(MemMapViewTest, RefreshEmptiesEveryCellFirst)
{
    view.SetMap(&Map(1));
    view.Refresh();
    DispatchMessages();
    // With replies held back, the second Refresh gets no bytes back, so any text left in a cell
    // could only come from the first read.
    protocol.bRespond = false;
    view.Refresh();
    for (int r = 1; r <= 11; ++r)
        for (int c = 1; c <= 16; ++c)
            EXPECT_EQ(view.GetListText(r, c), "") << r << "," << c;
}

TEST_F(MemMapViewTest, RepliesOutsideTheMapAreIgnored)
{
    view.SetMap(&Map(1));
    protocol.bRespond = false;
    view.Refresh();
    // The message carries the byte value (8) and then its address; the address just past the last
    // cell must not land in any cell.
    view.OnMessage(WM_PROTOCOL_READ_ADDRESS, 8, SPARK_TRIM_BASE + SPARK_TRIM_CELLS);  // one past the end
    // One byte before the base is outside the map too, and a write confirmation for another map's
    // address must change nothing either.
    view.OnMessage(WM_PROTOCOL_READ_ADDRESS, 8, SPARK_TRIM_BASE - 1);
    view.OnMessage(WM_PROTOCOL_WRITE_ADDRESS, 8, 0x1740);  // the knock count map's first byte
    for (int r = 1; r <= 11; ++r)
        for (int c = 1; c <= 16; ++c)
            EXPECT_EQ(view.GetListText(r, c), "") << r << "," << c;
    EXPECT_EQ(view.GetListText(1, 0), "42");  // headers untouched

    // The last address in the map is data cell (10, 15), list cell (11, 16); 8 steps of 0.25 show
    // as 2.0.
    view.OnMessage(WM_PROTOCOL_READ_ADDRESS, 8, SPARK_TRIM_BASE + SPARK_TRIM_CELLS - 1);
    EXPECT_EQ(view.GetListText(11, 16), "2.0");
}

TEST_F(MemMapViewTest, TypedValueIsWrittenAndShownWhenConfirmed)
{
    view.SetMap(&Map(1));
    view.Refresh();
    DispatchMessages();
    // The fake still records the write but does not send its confirmation, so the test can see the
    // cell before and after it.
    protocol.bRespond = false;  // hold the confirmation back
    OpenEditor(2, 5);
    ASSERT_TRUE(view.GetEdit().isVisible());
    TypeAndEnter("12.5");

    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, SPARK_TRIM_BASE + 37);
    // 12.5 divided by the 0.25 step gives 50, written as one byte to offset 37.
    EXPECT_EQ(writes[0].value, 50);
    EXPECT_EQ(writes[0].count, 1);
    EXPECT_EQ(writes[0].hWnd, view.GetHwnd());
    // The cell keeps the text from the earlier read until the control unit confirms the write.
    EXPECT_EQ(view.GetListText(3, 6), "0.0");  // the old value until confirmed

    // The confirmation carries the byte the fake memory now holds at that address, as the protocol
    // would report it.
    view.OnMessage(WM_PROTOCOL_WRITE_ADDRESS, protocol.memory[SPARK_TRIM_BASE + 37], SPARK_TRIM_BASE + 37);
    EXPECT_EQ(view.GetListText(3, 6), "12.5");
}

TEST_F(MemMapViewTest, AnAlteredWriteShowsWhatTheControlUnitHolds)
{
    view.SetMap(&Map(1));
    view.Refresh();
    DispatchMessages();
    // Whatever is written, the fake keeps 20, which is 20 * 0.25 = 5.0; the cell must show that
    // and not the typed 12.5.
    protocol.alterWrite = [](std::uint8_t) { return std::uint8_t(20); };  // it keeps 5.0
    OpenEditor(0, 0);
    TypeAndEnter("12.5");
    DispatchMessages();
    EXPECT_EQ(view.GetListText(1, 1), "5.0");
}

TEST_F(MemMapViewTest, NegativeValueIsWrittenAsTwosComplement)
{
    view.SetMap(&Map(1));
    OpenEditor(1, 1);
    // -2.5 is -10 steps; as an unsigned byte that is 256 - 10 = 246.
    TypeAndEnter("-2.5");
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS);
    ASSERT_EQ(writes.size(), 1u);
    // Data cell (1, 1) lies one row of 16 plus one column past the base.
    EXPECT_EQ(writes[0].address, SPARK_TRIM_BASE + 16 + 1);
    EXPECT_EQ(writes[0].value, 246);
    DispatchMessages();
    EXPECT_EQ(view.GetListText(2, 2), "-2.5");
}

// Typing 99 into a spark advance trim cell (396 steps of 0.25, more than a
// signed byte holds) is refused with the range, and nothing is sent; a
// value between two steps tells, while typing, which value Enter writes.
TEST_F(MemMapViewTest, AValueTheCellCannotHoldIsRefusedWithTheRange)
{
    // No Refresh runs, so the cell is empty and the typed digits are the editor's whole text.
    view.SetMap(&Map(1));
    OpenEditor(2, 5);
    CGridCtrl::CGridEdit& edit = view.GetEdit();
    QTest::keyClicks(&edit, "99");
    const CBalloonTip* pTip = CBalloonTip::Find(&edit);
    ASSERT_NE(pTip, nullptr);
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Title(), "Edit Parameter");
    // The range is a signed byte times 0.25: -128 * 0.25 = -32.0 and 127 * 0.25 = 31.75.
    EXPECT_EQ(pTip->Text(), "Enter a value from -32.0 to 31.75.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconError);

    // Enter on a value out of range sends nothing and leaves both the editor and its balloon open.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_TRUE(protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS).empty());
    EXPECT_TRUE(edit.isVisible());  // still open for a value that fits
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Text(), "Enter a value from -32.0 to 31.75.");

    // Leaving the cell sends nothing either.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(&edit, &focusOut);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_TRUE(protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS).empty());

    // The same editor object opens again, which is why edit and pTip stay usable after the focus
    // loss closed it.
    OpenEditor(2, 5);
    // 1.1 is 4.4 steps; the nearest whole step is 4, so Enter writes 4, shown as 1.0.
    QTest::keyClicks(&edit, "1.1");
    ASSERT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Text(), "Enter writes 1.0, the nearest value the ECU can hold.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconInformation);
    QTest::keyClick(&edit, Qt::Key_Return);
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, SPARK_TRIM_BASE + 37);
    EXPECT_EQ(writes[0].value, 4);
    DispatchMessages();
    EXPECT_EQ(view.GetListText(3, 6), "1.0");
}

// Every map of the embedded definitions, in both unit systems: its ends are
// written, one step beyond either is refused with the range, and halfway
// between two steps writes the nearer one, as the balloon said.
TEST_F(MemMapViewTest, EveryMapTakesItsRangeAndNothingBeyond)
{
    // ValueEntryCases gives, for each cell definition and unit system, the text to type, the
    // balloon expected while typing, whether Enter refuses it and the byte it writes.
    CGridCtrl::CGridEdit& edit = view.GetEdit();
    for (const VehicleDef& vehicle : EmbeddedDatabase().vehicles)
        for (const ModuleDef& module : vehicle.modules)
            for (const MemoryMapDef& map : module.memoryMaps)
                for (bool bImperial : {false, true}) {
                    ASSERT_NE(map.cell, nullptr);
                    // Both links are set again on each pass so the unit system changes while the
                    // protocol stays the same.
                    view.SetLinks({.pProtocol = &protocol, .bImperialUnits = bImperial});
                    view.SetMap(&map);  // empty cells: every typed text is new
                    for (const ValueEntryCase& c : ValueEntryCases(*map.cell, bImperial)) {
                        SCOPED_TRACE((QString::fromStdU16String(map.name) + (bImperial ? " imperial: " : " metric: ") + c.typed).toStdString());
                        // Clearing the recorded calls makes each case count only the writes its
                        // own Enter caused.
                        protocol.calls.clear();
                        OpenEditor(0, 0);
                        ASSERT_TRUE(edit.isVisible());
                        // Hiding any balloon left from the previous case makes the check below see
                        // only the balloon this text raises.
                        CBalloonTip::Hide(&edit);
                        edit.selectAll();
                        QTest::keyClicks(&edit, c.typed);
                        const CBalloonTip* pTip = CBalloonTip::Find(&edit);
                        // No balloon visible counts as an empty text, so cases that expect no
                        // balloon compare against an empty string.
                        EXPECT_EQ(pTip && pTip->isVisible() ? pTip->Text() : QString(), c.balloon);

                        QTest::keyClick(&edit, Qt::Key_Return);
                        const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS);
                        if (c.bRefused) {
                            EXPECT_TRUE(writes.empty());
                            EXPECT_TRUE(edit.isVisible());
                            EXPECT_EQ(pTip && pTip->isVisible() ? pTip->Text() : QString(), c.balloon);
                            // Escape closes the refused editor without writing, so the next
                            // OpenEditor starts from a closed editor.
                            QTest::keyClick(&edit, Qt::Key_Escape);
                        } else {
                            ASSERT_EQ(writes.size(), 1u);
                            // The editor was opened on data cell (0, 0), so every accepted write
                            // goes to the map's first byte.
                            EXPECT_EQ(writes[0].address, map.baseAddress);
                            EXPECT_EQ(writes[0].value, c.raw);
                        }
                        // Setting the map again empties the cells, so the next case's text differs
                        // from what the cell shows and is not skipped as unchanged.
                        view.SetMap(&map);
                    }
                }
}

TEST_F(MemMapViewTest, DisconnectedOpensNoEditorAndReadsNothing)
{
    // With the link down, neither Refresh nor a double-click may reach the protocol: the call list
    // stays empty.
    protocol.SetConnected(false);
    view.SetMap(&Map(1));
    view.Refresh();
    EXPECT_TRUE(protocol.calls.empty());
    OpenEditor(2, 5);
    EXPECT_FALSE(view.GetEdit().isVisible());
    EXPECT_TRUE(protocol.calls.empty());

    // The link coming up while the view is shown reads the map.
    protocol.SetConnected(true);
    // The connected message with 1 as its first value reports the link coming up while a map is
    // shown, which starts one read of it.
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    EXPECT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).size(), 1u);
}

TEST_F(MemMapViewTest, EscapeWritesNothing)
{
    view.SetMap(&Map(1));
    OpenEditor(2, 5);
    // A digit is typed so the edit holds a changed value that Escape must still discard.
    QTest::keyClicks(&view.GetEdit(), "7");
    QTest::keyClick(&view.GetEdit(), Qt::Key_Escape);
    EXPECT_TRUE(protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS).empty());
}

TEST_F(MemMapViewTest, RefreshCommandAndSwitchingMaps)
{
    view.SetMap(&Map(1));
    // OnCommand returns true for the refresh command it handles and false for a command ID it does
    // not know.
    EXPECT_TRUE(view.OnCommand(CMemMapView::ID_MEMMAP_REFRESH));
    EXPECT_FALSE(view.OnCommand(32789));
    DispatchMessages();

    // A smaller map replaces the larger one; late bytes of the old map are ignored.
    view.SetMap(&Map(0));
    // Nine data columns plus the label column make ten.
    EXPECT_EQ(view.GetList().columnCount(), 10);
    // A byte for the old map's base address arrives after the switch and must not land in the new,
    // smaller map.
    view.OnMessage(WM_PROTOCOL_READ_ADDRESS, 4, SPARK_TRIM_BASE);
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(view.GetListText(1, c), "");
}

// Ending an edit writes only a value the user typed: leaving a cell as it
// was (its shown text rounds away raw bits) or empty writes nothing, however
// the edit ends.
TEST_F(MemMapViewTest, UnchangedOrEmptyEditsWriteNothing)
{
    struct Case {
        const char* what;
        // Byte 1 is 0.25 and byte 5 is 1.25; each shows with one decimal, so the edit's text
        // parses back to a different step than the cell holds.
        std::uint8_t raw;  // the byte the cell shows; none when the cell is still empty
        bool bEmpty;
        bool bByFocusLoss;
    };
    const Case cases[] = {
        {"0.25 shown as 0.2, focus lost", 1, false, true},
        {"1.25 shown as 1.2, focus lost", 5, false, true},
        {"1.25 shown as 1.2, Enter", 5, false, false},
        {"cell still empty during a refresh, focus lost", 0, true, true},
        {"cell still empty during a refresh, Enter", 0, true, false},
    };
    view.SetMap(&Map(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        protocol.memory[SPARK_TRIM_BASE] = c.raw;
        // With replies held back, the Refresh leaves the cell empty and the editor opens on empty
        // text.
        protocol.bRespond = !c.bEmpty;
        view.Refresh();
        DispatchMessages();
        OpenEditor(0, 0);
        ASSERT_TRUE(view.GetEdit().isVisible());
        if (c.bByFocusLoss) {
            QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(&view.GetEdit(), &focusOut);
        } else {
            QTest::keyClick(&view.GetEdit(), Qt::Key_Return);
        }
        EXPECT_FALSE(view.GetEdit().isVisible());
        EXPECT_TRUE(protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS).empty());
    }
}

TEST_F(MemMapViewTest, TypingOverTheOpenedCellReplacesItsValue)
{
    struct Case {
        const char* typed;
        int raw;  // spark advance trim: signed, 0.25 a step
    };
    // The cell shows 1.0; the editor opens with it selected.
    for (const Case& c : {Case{"-2", 248}, Case{"7", 28}, Case{".5", 2}, Case{"-.5", 254}}) {
        SCOPED_TRACE(c.typed);
        protocol.calls.clear();
        // The byte 4 reads back as 1.0, which the two assertions below rely on.
        protocol.memory[SPARK_TRIM_BASE] = 4;
        view.SetMap(&Map(1));
        view.Refresh();
        DispatchMessages();
        OpenEditor(0, 0);
        ASSERT_EQ(view.GetEdit().text(), "1.0");
        ASSERT_EQ(view.GetEdit().selectedText(), "1.0");
        QTest::keyClicks(&view.GetEdit(), c.typed);
        QTest::keyClick(&view.GetEdit(), Qt::Key_Return);
        const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, c.raw);
    }
}

TEST_F(MemMapViewTest, PastedTextPassesTheCharacterRule)
{
    view.SetMap(&Map(1));
    OpenEditor(0, 0);
    CGridCtrl::CGridEdit& edit = view.GetEdit();
    ASSERT_TRUE(edit.isVisible());

    // A refused character refuses the whole piece, with the typing balloon.
    edit.setText(QStringLiteral("7"));
    edit.selectAll();
    // The pasted text holds a letter, so none of it is inserted and the edit keeps 7.
    QApplication::clipboard()->setText(QStringLiteral("12a"));
    edit.paste();
    EXPECT_EQ(edit.text(), "7");
    const CBalloonTip* pTip = CBalloonTip::Find(&edit);
    ASSERT_NE(pTip, nullptr);
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Text(), "Invalid character.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconError);

    // A second point is refused; a sign goes to the front, as when typed.
    edit.setText(QStringLiteral("1.5"));
    // The cursor sits at the end of 1.5, where a pasted point would be a second one.
    edit.setCursorPosition(3);
    QApplication::clipboard()->setText(QStringLiteral(".2"));
    edit.paste();
    EXPECT_EQ(edit.text(), "1.5");
    QApplication::clipboard()->setText(QStringLiteral("-2"));
    // The minus goes to the front and the 2 at the cursor, giving -1.52.
    edit.paste();
    EXPECT_EQ(edit.text(), "-1.52");

    QTest::keyClick(&edit, Qt::Key_Return);
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_ADDRESS);
    ASSERT_EQ(writes.size(), 1u);
    // -1.52 divided by 0.25 is -6.08; the nearest step is -6, and 256 - 6 = 250.
    EXPECT_EQ(writes[0].value, 250);  // -1.52 is nearest -1.5, -6 steps of 0.25
}

TEST_F(MemMapViewTest, LinkUpWhileTheReadIsOnItsWayQueuesNoSecondRead)
{
    view.SetMap(&Map(1));
    protocol.bRespond = false;
    view.Refresh();
    // The read is still waiting for its bytes, so this link-up must not queue a second read of the
    // same map.
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);  // a short blip
    EXPECT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).size(), 1u);

    // Once every byte is in, a link-up reads the map again.
    for (int i = 0; i < SPARK_TRIM_CELLS; ++i)
        view.OnMessage(WM_PROTOCOL_READ_ADDRESS, 0, SPARK_TRIM_BASE + i);
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    EXPECT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).size(), 2u);

    // So does one after the queue was emptied by a reconnect.
    view.OnRequestsDropped();
    view.OnMessage(WM_PROTOCOL_CONNECTED, 1, 0);
    EXPECT_EQ(protocol.CallsOf(CFakeOBDProtocol::Call::READ_ADDRESS).size(), 3u);
}
