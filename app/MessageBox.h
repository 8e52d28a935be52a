// A message box with an OK button, owned by a window; an empty caption stays
// empty, as the program's notices are meant to look.
#pragma once

class QString;
class QWidget;

// Asks before something that cannot be undone: Yes or No, No the default
// (Enter and Escape both decline). True for Yes.
bool AskYesNo(QWidget* pOwner, const QString& text, const QString& caption);

void ShowMessageBox(QWidget* pOwner, const QString& text, const QString& caption);
