#include "views/EditParam.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "views/BalloonTip.h"
#include "views/NumericFilter.h"
#include "views/UiText.h"
#include "views/ValueEntry.h"

namespace {

// The editor leaves the cell's grid lines visible above and below it.
constexpr int EDIT_INSET_PX = 1;

}  // namespace

CEditParam::CEditParam(QWidget* pList) : QLineEdit(pList)
{
    setObjectName(QStringLiteral("CEditParam"));
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InstallNumericPasteRule(*this);
    // setText as well as typing: an edit started by typing gets its first
    // character that way.
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    hide();
}

bool CEditParam::BeginEdit(const ParameterDef* pParam, const QRect& rcValueCell)
{
    if (!m_links.pProtocol || !m_links.pProtocol->IsConnected())
        return false;
    m_pParam = pParam;
    clear();
    setGeometry(rcValueCell.adjusted(0, EDIT_INSET_PX, 0, -EDIT_INSET_PX));
    show();
    raise();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    CBalloonTip::Show(this, QString::fromLatin1(UiText::EDIT_BALLOON_TITLE),
                      QString::fromLatin1(UiText::ENTER_NEW_VALUE), CBalloonTip::IconInformation);
    return true;
}

void CEditParam::StartWithCharacter(QChar ch)
{
    setText(QString(ch));
    setCursorPosition(1);
}

void CEditParam::OnEditorCommand(int nCode, HWND hWndView)
{
    // The editor opens empty: a text without a number was never typed as a value.
    if (nCode == EDIT_COMMIT && m_pParam && m_links.pProtocol && HoldsNumber(text())) {
        const TypedValue typed = FitEnteredText(*m_pParam, m_links.bImperialUnits, text());
        if (typed.fit == TypedValueFit::OutOfRange) {
            // Nothing is sent; the field stays open for a value that fits.
            ShowValueFitBalloon(*this, *m_pParam, m_links.bImperialUnits, typed);
            return;
        }
        if (!m_links.pProtocol->WriteParameter(m_pParam, typed.raw, hWndView)) {
            // The field stays open with the value, so that Enter tries again.
            CBalloonTip::Show(this, QString::fromLatin1(UiText::EDIT_BALLOON_TITLE),
                              QString::fromLatin1(UiText::WRITE_REFUSED), CBalloonTip::IconError);
            return;
        }
    }
    if (nCode == EDIT_COMMIT || nCode == EDIT_CANCEL || nCode == EDIT_KILLFOCUS)
        Close();
}

void CEditParam::OnTextChanged()
{
    // Said while typing, so that the Enter that follows writes what was seen.
    if (isVisible() && m_pParam && HoldsNumber(text()))
        ShowValueFitBalloon(*this, *m_pParam, m_links.bImperialUnits,
                            FitEnteredText(*m_pParam, m_links.bImperialUnits, text()));
}

void CEditParam::Close()
{
    if (QWidget* pList = parentWidget())
        pList->update();
    // A hidden field that kept the focus would go on taking keys, and the
    // next Enter would write what they made of the old text: hand the focus
    // back to the list, as the grid's editor does.
    if (hasFocus()) {
        QWidget* pTaker = parentWidget();
        while (pTaker && pTaker->focusPolicy() == Qt::NoFocus)
            pTaker = pTaker->parentWidget();
        if (pTaker)
            pTaker->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    if (isVisible())
        hide();
}

void CEditParam::PostCommand(int nCode)
{
    // Posted, so that the view acts after this key's handling has ended.
    QMetaObject::invokeMethod(this, [this, nCode] { emit Command(nCode); }, Qt::QueuedConnection);
}

void CEditParam::keyPressEvent(QKeyEvent* event)
{
    // A closed editor takes no keys.
    if (!isVisible()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PostCommand(EDIT_COMMIT);
        return;
    case Qt::Key_Escape:
        PostCommand(EDIT_CANCEL);
        return;
    default:
        break;
    }
    if (FilterNumericKey(*this, *event) == NumericFilterResult::PassOn)
        QLineEdit::keyPressEvent(event);
}

void CEditParam::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu of the field does not end the edit.
    if (event->reason() != Qt::PopupFocusReason)
        emit Command(EDIT_KILLFOCUS);
}
