// The numeric entry filter shared by the value editors: every character typed
// into a value field passes through it before the field sees it. Digits,
// Backspace and Tab are the field's own; one '.' may be typed; '-' always
// goes to the front, once; anything else is refused with a balloon. A
// selection is replaced by what is typed, as in any edit field, so typing
// over the selected old value starts a new one.
#pragma once

class QKeyEvent;
class QLineEdit;
class QString;

// What the field should do with a key after the filter has seen it.
enum class NumericFilterResult {
    PassOn,   // the field's default handling
    Consumed  // handled (or refused) here; the field must not see it
};

// Enter and Escape are Consumed without effect: each editor ends its edit on
// them by its own rule, before or after calling this.
NumericFilterResult FilterNumericKey(QLineEdit& edit, const QKeyEvent& event);

// Text that arrives in one piece (paste, middle-click, drop) passes the same
// rule: a character the filter refuses refuses the whole piece with the same
// balloon, a second '.' refuses it silently, and a '-' goes to the front.
// Installs a validator owned by the field.
void InstallNumericPasteRule(QLineEdit& edit);

// Whether an editor's text is a number worth writing: an empty text, or one
// of only a sign or a point, means the user typed no value.
bool HoldsNumber(const QString& strText);
