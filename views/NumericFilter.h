// The numeric entry filter shared by the value editors: every character typed
// into a value field passes through it before the field sees it. Digits,
// Backspace and Tab are the field's own; one '.' may be typed; '-' always
// goes to the front, once; anything else is refused with a balloon.
#pragma once

class QKeyEvent;
class QLineEdit;

// What the field should do with a key after the filter has seen it.
enum class NumericFilterResult {
    PassOn,   // the field's default handling
    Consumed  // handled (or refused) here; the field must not see it
};

// Enter and Escape are Consumed without effect: each editor ends its edit on
// them by its own rule, before or after calling this.
NumericFilterResult FilterNumericKey(QLineEdit& edit, const QKeyEvent& event);
