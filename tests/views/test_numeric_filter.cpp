// The numeric entry filter, driven through both editors that use it.
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"
#include "views/BalloonTip.h"
#include "views/EditParam.h"
#include "views/GridCtrl.h"

namespace {

// One row of the filter table: the edit's text and cursor before a key, the key and the text it
// carries, and the text, cursor and balloon expected after it.
struct FilterCase {
    const char* name;
    QString before;
    int cursor;
    Qt::Key key;
    QString typed;  // the character the key types; empty for a key that types none
    QString after;
    int cursorAfter;
    // True when the key must be refused with the invalid character balloon.
    bool balloon;
};

// Both editors share one filter, so the same rows are run through each of them.
const FilterCase FILTER_CASES[] = {
    {"digit inserted", "12", 2, Qt::Key_3, "3", "123", 3, false},
    {"digit in the middle", "12", 1, Qt::Key_5, "5", "152", 2, false},
    {"minus moved to the front", "12", 2, Qt::Key_Minus, "-", "-12", 1, false},
    {"minus on an empty text", "", 0, Qt::Key_Minus, "-", "-", 1, false},
    {"second minus does nothing", "-12", 3, Qt::Key_Minus, "-", "-12", 3, false},
    {"first point inserted", "15", 2, Qt::Key_Period, ".", "15.", 3, false},
    {"second point ignored silently", "1.5", 3, Qt::Key_Period, ".", "1.5", 3, false},
    {"letter refused with balloon", "12", 2, Qt::Key_A, "a", "12", 2, true},
    {"slash refused with balloon", "12", 2, Qt::Key_Slash, "/", "12", 2, true},
    {"plus refused with balloon", "12", 2, Qt::Key_Plus, "+", "12", 2, true},
    {"comma refused with balloon", "12", 2, Qt::Key_Comma, ",", "12", 2, true},
    {"backspace is the field's own", "12", 2, Qt::Key_Backspace, "\b", "1", 1, false},
    {"enter never inserted", "12", 2, Qt::Key_Return, "\r", "12", 2, false},
};

void TypeKey(QWidget& edit, const FilterCase& c)
{
    // The event carries the key's text itself, so the filter sees exactly the character in the row
    // without going through a keyboard layout.
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.typed);
    QApplication::sendEvent(&edit, &press);
}

void ExpectCase(QLineEdit& edit, const FilterCase& c)
{
    SCOPED_TRACE(c.name);
    // Hiding a balloon left by the previous row keeps it from counting for this one.
    CBalloonTip::Hide(&edit);
    edit.setText(c.before);
    edit.setCursorPosition(c.cursor);
    TypeKey(edit, c);
    EXPECT_EQ(edit.text(), c.after);
    EXPECT_EQ(edit.cursorPosition(), c.cursorAfter);
    // Find looks up the balloon attached to this edit; none or a hidden one both count as not
    // shown.
    const CBalloonTip* pTip = CBalloonTip::Find(&edit);
    const bool bShown = pTip && pTip->isVisible();
    EXPECT_EQ(bShown, c.balloon);
    if (c.balloon && pTip) {
        EXPECT_EQ(pTip->Title(), "Edit Parameter");
        EXPECT_EQ(pTip->Text(), "Invalid character.");
        EXPECT_EQ(pTip->GetIcon(), CBalloonTip::IconError);
    }
}

}  // namespace

TEST(NumericFilter, ValueEditorFollowsTheTable)
{
    QWidget list;
    list.resize(200, 100);
    // The value editor is made a child of a plain widget standing in for the list it edits in.
    CEditParam editor(&list);
    list.show();
    editor.show();
    for (const FilterCase& c : FILTER_CASES)
        ExpectCase(editor, c);
}

TEST(NumericFilter, GridCellEditorFollowsTheTable)
{
    CGridCtrl grid;
    grid.resize(300, 200);
    grid.show();
    CGridCtrl::CGridEdit& edit = grid.GetEdit();
    edit.show();
    for (const FilterCase& c : FILTER_CASES) {
        // Enter ends a grid cell edit, so the row that expects the text to stay in the field would
        // not hold here.
        if (c.key == Qt::Key_Return)
            continue;  // Enter ends the cell edit; the grid tests cover it
        ExpectCase(edit, c);
    }
}

TEST(NumericFilter, NextKeyClosesTheBalloon)
{
    QWidget list;
    CEditParam editor(&list);
    list.show();
    editor.show();
    // X is refused, which raises the balloon and leaves the text empty.
    QTest::keyClick(&editor, Qt::Key_X);
    ASSERT_NE(CBalloonTip::Find(&editor), nullptr);
    EXPECT_TRUE(CBalloonTip::Find(&editor)->isVisible());
    // The accepted digit closes the balloon and becomes the whole text, which shows the refused X
    // was never inserted.
    QTest::keyClick(&editor, Qt::Key_4);
    EXPECT_FALSE(CBalloonTip::Find(&editor)->isVisible());
    EXPECT_EQ(editor.text(), "4");
}
