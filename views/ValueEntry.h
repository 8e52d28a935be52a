// What the value editors (the live list's and the map grid's) make of a typed
// value before anything is written: the nearest value the parameter's raw
// can hold, or a refusal. The editor's balloon tells the user which: the
// range for a value outside it, the value that will be written for one
// between two steps.
#pragma once

#include "definitions/ValueRange.h"

class QLineEdit;
class QString;
struct ParameterDef;

// The typed text as a number (the lenient parser of typed values), fitted.
TypedValue FitEnteredText(const ParameterDef& param, bool bImperial, const QString& strText);

// Shows in the editor's balloon why the value is refused, or which value a
// rounded one becomes; an exact value shows nothing.
void ShowValueFitBalloon(QLineEdit& edit, const ParameterDef& param, bool bImperial, const TypedValue& typed);
