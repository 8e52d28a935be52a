#include "views/NumericFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "views/BalloonTip.h"
#include "views/UiText.h"

NumericFilterResult FilterNumericKey(QLineEdit& edit, const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return NumericFilterResult::Consumed;
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return NumericFilterResult::PassOn;
    default:
        break;
    }
    // Keys that type nothing (arrows, Delete, Home) are not characters.
    const QString typed = event.text();
    if (typed.isEmpty())
        return NumericFilterResult::PassOn;

    const QChar ch = typed.front();
    if (ch.unicode() >= '0' && ch.unicode() <= '9')
        return NumericFilterResult::PassOn;
    if (ch == QLatin1Char('.'))
        return edit.text().contains(QLatin1Char('.')) ? NumericFilterResult::Consumed
                                                      : NumericFilterResult::PassOn;
    if (ch == QLatin1Char('-')) {
        if (!edit.text().contains(QLatin1Char('-'))) {
            edit.setText(QLatin1Char('-') + edit.text());
            edit.setCursorPosition(1);
        }
        return NumericFilterResult::Consumed;
    }
    CBalloonTip::Show(&edit, QString::fromLatin1(UiText::EDIT_BALLOON_TITLE),
                      QString::fromLatin1(UiText::INVALID_CHARACTER), CBalloonTip::IconError);
    return NumericFilterResult::Consumed;
}
