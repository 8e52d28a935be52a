// The grid's in-place cell editor.
#include <QFocusEvent>
#include <QKeyEvent>

#include "views/GridCtrl.h"
#include "views/NumericFilter.h"

CGridCtrl::CGridEdit::CGridEdit(CGridCtrl& grid, QWidget* pParent) : QLineEdit(pParent), m_grid(grid)
{
    setFrame(false);
    InstallNumericPasteRule(*this);
    hide();
}

void CGridCtrl::CGridEdit::Attach(const QRect& rcEdit, const QString& strText)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(MAX_TEXT);
    // Attached only once the cell's own text is in: putting it in is no edit.
    setText(strText);
    m_strAttachedText = text();
    m_bAttached = true;
    setGeometry(rcEdit);
}

bool CGridCtrl::CGridEdit::HoldsNewNumber() const
{
    // Leaving the cell as it was, or empty, is no new value: rounding the
    // shown text back to raw could change the byte the control unit holds.
    return text() != m_strAttachedText && HoldsNumber(text());
}

void CGridCtrl::CGridEdit::Detach()
{
    m_bAttached = false;
    hide();
}

void CGridCtrl::CGridEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_grid.CommitEdit();
        return;
    case Qt::Key_Escape:
        m_grid.EndEdit(false);
        return;
    default:
        break;
    }
    if (FilterNumericKey(*this, *event) == NumericFilterResult::PassOn)
        QLineEdit::keyPressEvent(event);
}

void CGridCtrl::CGridEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // As the list's label editor does: leaving the field keeps what was typed.
    // A context menu or another application taking the focus for a moment
    // leaves the edit running.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_grid.EndEdit(true);
}

void CGridCtrl::CGridEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    HoldToRect();
}

void CGridCtrl::CGridEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    HoldToRect();
}

void CGridCtrl::CGridEdit::HoldToRect()
{
    // Scrolling the list moves its children; the editor stays over its cell.
    if (m_bAttached && geometry() != m_grid.m_rcEdit)
        setGeometry(m_grid.m_rcEdit);
}
