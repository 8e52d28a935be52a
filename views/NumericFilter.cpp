#include "views/NumericFilter.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include "views/BalloonTip.h"
#include "views/UiText.h"

namespace {

bool IsDigit(QChar ch)
{
    return ch.unicode() >= '0' && ch.unicode() <= '9';
}

void ShowInvalidCharacter(QLineEdit& edit)
{
    CBalloonTip::Show(&edit, QString::fromLatin1(UiText::EDIT_BALLOON_TITLE),
                      QString::fromLatin1(UiText::INVALID_CHARACTER), CBalloonTip::IconError);
}

// The text as it will be once the typed character has replaced the selection.
QString TextWithoutSelection(const QLineEdit& edit)
{
    QString strText = edit.text();
    if (edit.hasSelectedText())
        strText.remove(edit.selectionStart(), edit.selectedText().size());
    return strText;
}

class CNumericPasteValidator : public QValidator {
public:
    explicit CNumericPasteValidator(QLineEdit& edit) : QValidator(&edit), m_edit(edit) {}

    State validate(QString& input, int& pos) const override
    {
        int nPoints = 0;
        int nSigns = 0;
        int nSignsBeforeCaret = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar ch = input.at(i);
            if (ch == QLatin1Char('.')) {
                ++nPoints;
            } else if (ch == QLatin1Char('-')) {
                ++nSigns;
                if (i < pos)
                    ++nSignsBeforeCaret;
            } else if (!IsDigit(ch)) {
                // Only text the user brought in gets the balloon, not a text
                // the program sets while the field is hidden.
                if (m_edit.isVisible())
                    ShowInvalidCharacter(m_edit);
                return Invalid;
            }
        }
        if (nPoints > 1)
            return Invalid;
        if (nSigns > 0 && !(nSigns == 1 && input.startsWith(QLatin1Char('-')))) {
            input.remove(QLatin1Char('-'));
            input.prepend(QLatin1Char('-'));
            pos = pos - nSignsBeforeCaret + 1;
        }
        return Acceptable;
    }

private:
    QLineEdit& m_edit;
};

}  // namespace

void InstallNumericPasteRule(QLineEdit& edit)
{
    edit.setValidator(new CNumericPasteValidator(edit));
}

bool HoldsNumber(const QString& strText)
{
    return std::any_of(strText.begin(), strText.end(), IsDigit);
}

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
    if (IsDigit(ch))
        return NumericFilterResult::PassOn;
    if (ch == QLatin1Char('.'))
        return TextWithoutSelection(edit).contains(QLatin1Char('.')) ? NumericFilterResult::Consumed
                                                                     : NumericFilterResult::PassOn;
    if (ch == QLatin1Char('-')) {
        // Over a selection (the old value when the editor has just opened)
        // the sign starts a new number instead of going before the old one.
        const QString strRest = TextWithoutSelection(edit);
        if (!strRest.contains(QLatin1Char('-'))) {
            edit.setText(QLatin1Char('-') + strRest);
            edit.setCursorPosition(1);
        } else if (edit.hasSelectedText()) {
            edit.setText(strRest);
        }
        return NumericFilterResult::Consumed;
    }
    ShowInvalidCharacter(edit);
    return NumericFilterResult::Consumed;
}
