// A message box with an OK button, owned by a window; an empty caption stays
// empty, as the program's notices are meant to look.
#pragma once

class QString;
class QWidget;

void ShowMessageBox(QWidget* pOwner, const QString& text, const QString& caption);
