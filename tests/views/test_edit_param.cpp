// The parameter value editor, driven as the live data view drives it: the
// view opens it over a Value cell and hands its commands back.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/FakeOBDProtocol.h"
#include "tests/support/ValueEntryCases.h"
#include "views/BalloonTip.h"
#include "views/EditParam.h"

namespace {

// Stands in for the live data view: its window receives the write replies
// and it carries out the editor's commands.
class CViewStandIn : public QWidget, public IMessageReceiver {
public:
    // The editor is a child of this widget, so it shows and hides with it. Its Command signal is
    // fed straight back into OnEditorCommand with this window's handle, which is the handle the
    // tests later find on each recorded write.
    CViewStandIn() : editor(this)
    {
        QObject::connect(&editor, &CEditParam::Command, this,
                         [this](int nCode) { editor.OnEditorCommand(nCode, registration.Handle()); });
    }
    // Write replies are dropped here; the tests check the fake protocol's call log instead.
    void OnMessage(std::uint32_t, WPARAM, LPARAM) override {}

    CEditParam editor;
    // Declared after editor, so it is built after the connect above; the lambda reads Handle()
    // only when a command arrives.
    CWindowRegistration registration{this};
};

class EditParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test edits this parameter; the ASSERT in SetUp stops the test before a null
        // parameter reaches BeginEdit.
        pOctane = FindParameter(FirstEmbeddedModule(), u"Octane Factor");
        ASSERT_NE(pOctane, nullptr);
        view.editor.SetLinks({.pProtocol = &protocol});
        // BeginEdit refuses to open while the protocol is disconnected (see
        // DisconnectedOrNoProtocolOpensNothing), so each test starts connected.
        protocol.SetConnected(true);
        view.resize(400, 200);
        // The view is shown so that isVisible on the child editor can become true and key clicks
        // reach it.
        view.show();
    }

    // Opens the editor, types the text and ends with the key; returns the writes.
    std::vector<CFakeOBDProtocol::Call> Edit(const ParameterDef* p, const QString& text, Qt::Key endKey)
    {
        // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void.
        EXPECT_TRUE(view.editor.BeginEdit(p, QRect(100, 20, 80, 18)));
        QTest::keyClicks(&view.editor, text);
        QTest::keyClick(&view.editor, endKey);
        // The editor posts its commit and cancel codes instead of sending them, so no write is
        // logged until the queue is run.
        QApplication::processEvents();  // the commit and cancel codes are posted
        // The call log is never cleared here, so the result holds every write made so far in the
        // test, not only this edit's.
        return protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
    }

    // Declared before view, so view and its editor are destroyed first, before the protocol whose
    // address SetLinks was given.
    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CViewStandIn view;
    ParameterDef* pOctane = nullptr;
};

}  // namespace

TEST_F(EditParamTest, OpensEmptyOverTheCellWithTheHint)
{
    // Text left over from before must not survive BeginEdit.
    view.editor.setText("old");
    ASSERT_TRUE(view.editor.BeginEdit(pOctane, QRect(100, 20, 80, 18)));
    EXPECT_TRUE(view.editor.isVisible());
    EXPECT_EQ(view.editor.text(), "");
    // The cell rectangle (100, 20, 80, 18) becomes top 21 and height 18 - 2 = 16.
    EXPECT_EQ(view.editor.geometry(), QRect(100, 21, 80, 16));  // one pixel in at top and bottom
    EXPECT_EQ(view.editor.m_pParam, pOctane);
    EXPECT_TRUE(view.editor.alignment() & Qt::AlignRight);
    const CBalloonTip* pTip = CBalloonTip::Find(&view.editor);
    ASSERT_NE(pTip, nullptr);
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Title(), "Edit Parameter");
    EXPECT_EQ(pTip->Text(), "Enter new parameter value here.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconInformation);
}

TEST_F(EditParamTest, EnterWritesTheNearestRawValue)
{
    struct Case {
        const char* typed;
        int raw;
    };
    // Octane Factor has scale 6.25: 52 is nearest 50, 55 nearest 56.25.
    const Case cases[] = {{"100", 16}, {"52", 8}, {"55", 9}, {"50", 8}, {"-0", 0}};
    // Counts the expected writes, since the log Edit returns keeps the writes of the earlier
    // cases.
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto writes = Edit(pOctane, c.typed, Qt::Key_Return);
        ASSERT_EQ(writes.size(), ++n);
        EXPECT_EQ(writes.back().pParameter, pOctane);
        EXPECT_EQ(writes.back().value, c.raw);
        EXPECT_EQ(writes.back().hWnd, view.registration.Handle());
        // A committed edit closes the editor, so the next case's BeginEdit opens it afresh.
        EXPECT_FALSE(view.editor.isVisible());
    }
}

TEST_F(EditParamTest, ImperialEntryIsConvertedBack)
{
    // A writeable temperature in the embedded Celsius/Fahrenheit unit.
    ParameterDef temperature;
    temperature.name = u"Test Temperature";
    temperature.flags = PARAM_WRITEABLE;
    // With offset -50 and scale 1, the raw value for 90 °C is 90 + 50 = 140.
    temperature.coefficients[0] = -50.0f;
    temperature.coefficients[1] = 1.0f;
    temperature.unit = EmbeddedDatabase().FindUnit(u"\u00B0C");
    ASSERT_NE(temperature.unit, nullptr);

    view.editor.SetLinks({.pProtocol = &protocol, .bImperialUnits = true});
    // (194 - 32) × 5 / 9 = 90, the same raw 140 as typing 90 in metric.
    auto writes = Edit(&temperature, "194", Qt::Key_Return);  // 194 F = 90 C
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 140);

    view.editor.SetLinks({.pProtocol = &protocol, .bImperialUnits = false});
    // Key_Enter from the keypad commits just as Key_Return does.
    writes = Edit(&temperature, "90", Qt::Key_Enter);
    // Two, because the imperial write above is still in the log.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].value, 140);
}

// A value the parameter cannot hold is refused with its range and nothing
// is sent; the field stays open for one that fits.
TEST_F(EditParamTest, AValueOutOfRangeIsRefusedWithTheRange)
{
    // The top raw step is 255 × 6.25 = 1593.75; 1600 would be raw 256, one step beyond.
    const auto writes = Edit(pOctane, "1600", Qt::Key_Return);
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(view.editor.isVisible());
    const CBalloonTip* pTip = CBalloonTip::Find(&view.editor);
    ASSERT_NE(pTip, nullptr);
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Title(), "Edit Parameter");
    EXPECT_EQ(pTip->Text(), "Enter a value from 0 to 1593.75.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconError);

    // Corrected in place, it is written.
    view.editor.selectAll();
    QTest::keyClicks(&view.editor, "100");
    QTest::keyClick(&view.editor, Qt::Key_Return);
    QApplication::processEvents();
    const auto corrected = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
    // Exactly one write: the refused 1600 sent nothing.
    ASSERT_EQ(corrected.size(), 1u);
    EXPECT_EQ(corrected[0].value, 16);
    EXPECT_FALSE(view.editor.isVisible());
}

// A write the protocol does not take is said in the balloon; the field stays
// open with the value, and Enter tries again.
TEST_F(EditParamTest, AWriteTheProtocolRefusesIsSaidAndTheFieldStaysOpen)
{
    // The fake protocol turns the write down, which makes the editor report a failure rather than
    // close.
    protocol.bRefuseWrites = true;
    EXPECT_TRUE(Edit(pOctane, "100", Qt::Key_Return).empty());
    EXPECT_TRUE(view.editor.isVisible());
    // The value is kept, so pressing Enter alone is enough to retry.
    EXPECT_EQ(view.editor.text(), QStringLiteral("100"));
    const CBalloonTip* pTip = CBalloonTip::Find(&view.editor);
    ASSERT_NE(pTip, nullptr);
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_EQ(pTip->Title(), "Edit Parameter");
    EXPECT_EQ(pTip->Text(), "The value could not be sent to the ECU. Nothing was written; try again.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconError);

    protocol.bRefuseWrites = false;
    // The retry uses the kept text "100", so raw 16, with nothing typed again.
    QTest::keyClick(&view.editor, Qt::Key_Return);
    QApplication::processEvents();
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 16);
    EXPECT_FALSE(view.editor.isVisible());
}

// Every writeable parameter of the embedded definitions, in both unit
// systems: its ends are written, one step beyond either is refused with the
// range, and halfway between two steps writes the nearer one, which the
// balloon names while typing, before Enter.
TEST_F(EditParamTest, EveryWriteableParameterTakesItsRangeAndNothingBeyond)
{
    // Counts the writeable parameters, so the check at the end notices when the embedded
    // definitions gain or lose one.
    int nParams = 0;
    for (const VehicleDef& vehicle : EmbeddedDatabase().vehicles)
        for (const ModuleDef& module : vehicle.modules)
            for (const ParameterDef& p : module.parameters) {
                if (!(p.flags & PARAM_WRITEABLE))
                    continue;
                ++nParams;
                for (bool bImperial : {false, true}) {
                    view.editor.SetLinks({.pProtocol = &protocol, .bImperialUnits = bImperial});
                    // Each case gives the text to type, the balloon text expected while typing,
                    // whether Enter is refused and, if not, the raw value to write.
                    for (const ValueEntryCase& c : ValueEntryCases(p, bImperial)) {
                        SCOPED_TRACE((QString::fromStdU16String(p.name) + (bImperial ? " imperial: " : " metric: ") +
                                      c.typed).toStdString());
                        // Cleared so that the log shows only this case's write.
                        protocol.calls.clear();
                        ASSERT_TRUE(view.editor.BeginEdit(&p, QRect(100, 20, 80, 18)));
                        QTest::keyClicks(&view.editor, c.typed);
                        const CBalloonTip* pTip = CBalloonTip::Find(&view.editor);
                        // With no balloon, or a hidden one, the expected text is empty; the
                        // nearest value is checked before Enter.
                        EXPECT_EQ(pTip && pTip->isVisible() ? pTip->Text() : QString(), c.balloon);

                        QTest::keyClick(&view.editor, Qt::Key_Return);
                        QApplication::processEvents();
                        const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
                        if (c.bRefused) {
                            EXPECT_TRUE(writes.empty());
                            EXPECT_TRUE(view.editor.isVisible());
                            // After a refusal the balloon still shows the same range text.
                            EXPECT_EQ(pTip && pTip->isVisible() ? pTip->Text() : QString(), c.balloon);
                            // Escape closes the refused editor, so the visibility check below
                            // holds in both branches.
                            QTest::keyClick(&view.editor, Qt::Key_Escape);
                            QApplication::processEvents();
                        } else {
                            ASSERT_EQ(writes.size(), 1u);
                            EXPECT_EQ(writes[0].pParameter, &p);
                            EXPECT_EQ(writes[0].value, c.raw);
                        }
                        EXPECT_FALSE(view.editor.isVisible());
                    }
                }
            }
    EXPECT_EQ(nParams, 3);
}

TEST_F(EditParamTest, EscapeAndFocusLossWriteNothing)
{
    Edit(pOctane, "100", Qt::Key_Escape);
    EXPECT_FALSE(view.editor.isVisible());

    // A second focusable widget in the same window, for the editor to lose focus to.
    QLineEdit elsewhere(&view);
    elsewhere.show();
    ASSERT_TRUE(view.editor.BeginEdit(pOctane, QRect(100, 20, 80, 18)));
    QTest::keyClicks(&view.editor, "75");
    // A FocusOut event is sent straight to the editor; it must cancel, not commit, the typed 75.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(&view.editor, &focusOut);
    QApplication::processEvents();
    EXPECT_FALSE(view.editor.isVisible());
    EXPECT_TRUE(protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER).empty());
}

TEST_F(EditParamTest, DisconnectedOrNoProtocolOpensNothing)
{
    protocol.SetConnected(false);
    EXPECT_FALSE(view.editor.BeginEdit(pOctane, QRect(100, 20, 80, 18)));
    EXPECT_FALSE(view.editor.isVisible());
    // Empty links leave no protocol, and BeginEdit refuses just as it does when disconnected.
    view.editor.SetLinks({});
    EXPECT_FALSE(view.editor.BeginEdit(pOctane, QRect(100, 20, 80, 18)));
    EXPECT_FALSE(view.editor.isVisible());
}

TEST_F(EditParamTest, TypedStartReplacesTheText)
{
    ASSERT_TRUE(view.editor.BeginEdit(pOctane, QRect(100, 20, 80, 18)));
    // The first character replaces the whole text and the cursor is left after it, so the next key
    // appends: "7" then "5" gives 75, and 75 / 6.25 = 12.
    view.editor.StartWithCharacter('7');
    EXPECT_EQ(view.editor.text(), "7");
    EXPECT_EQ(view.editor.cursorPosition(), 1);
    QTest::keyClicks(&view.editor, "5");
    QTest::keyClick(&view.editor, Qt::Key_Return);
    QApplication::processEvents();
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 12);  // 75 / 6.25
}

TEST_F(EditParamTest, TextWithoutANumberWritesNothing)
{
    // None of these holds a digit; each closes the editor without a write, unlike an out-of-range
    // value, which keeps it open.
    for (const char* typed : {"", "-", ".", "-."}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(Edit(pOctane, typed, Qt::Key_Return).empty());
        EXPECT_FALSE(view.editor.isVisible());
    }
}

TEST_F(EditParamTest, PastedTextPassesTheCharacterRule)
{
    ASSERT_TRUE(view.editor.BeginEdit(pOctane, QRect(100, 20, 80, 18)));
    QApplication::clipboard()->setText(QStringLiteral("5O"));  // a letter O, not a zero
    view.editor.paste();
    // The whole paste is refused, not just the letter: the "5" does not get in either.
    EXPECT_EQ(view.editor.text(), "");
    const CBalloonTip* pTip = CBalloonTip::Find(&view.editor);
    ASSERT_NE(pTip, nullptr);
    EXPECT_EQ(pTip->Text(), "Invalid character.");
    EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconError);
    QApplication::clipboard()->setText(QStringLiteral("50"));
    view.editor.paste();
    QTest::keyClick(&view.editor, Qt::Key_Return);
    QApplication::processEvents();
    const auto writes = protocol.CallsOf(CFakeOBDProtocol::Call::WRITE_PARAMETER);
    ASSERT_EQ(writes.size(), 1u);
    // 50 / 6.25 = 8.
    EXPECT_EQ(writes[0].value, 8);
}
