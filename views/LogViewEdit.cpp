// Starting the value editor from the live data list: the list's slow second
// click (or F2) on a row, or typing a digit, a point or a minus sign over it.
// Only the Value cell of a writeable parameter opens it; the name is never
// edited.
#include "views/LogView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include "definitions/Definitions.h"

namespace {

bool StartsEditing(QChar ch)
{
    return ch.isDigit() || ch == QLatin1Char('-') || ch == QLatin1Char('.');
}

}  // namespace

bool CLogView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Clicks and keys reach the check boxes through the delegate here; without
    // it a parameter could not be ticked by hand. No trigger: no label editor.
    if (event && index.column() == COLUMN_PARAMETER && QTableWidget::edit(index, NoEditTriggers, event))
        return true;
    if ((trigger & editTriggers()) == 0 || !index.isValid())
        return false;
    QPoint ptPointer = viewport()->mapFromGlobal(QCursor::pos());
    if (event && event->type() == QEvent::MouseButtonRelease)
        ptPointer = static_cast<QMouseEvent*>(event)->position().toPoint();
    OnBeginLabelEdit(index.row(), ptPointer);
    return false;
}

void CLogView::OnBeginLabelEdit(int nRow, QPoint ptPointer)
{
    const QModelIndex hit = indexAt(ptPointer);
    if (!hit.isValid())
        return;
    ParameterDef* pParam = GetRowParameter(nRow);
    if (hit.column() != COLUMN_VALUE || !pParam || !(pParam->flags & PARAM_WRITEABLE))
        return;
    // Editing a value means watching it: the row joins the walk and the log,
    // even when the editor then stays closed for want of a link.
    if (!pParam->logged) {
        if (QTableWidgetItem* pName = item(nRow, COLUMN_PARAMETER))
            pName->setCheckState(Qt::Checked);
    }
    m_editor.BeginEdit(pParam, visualRect(model()->index(nRow, COLUMN_VALUE)));
}

void CLogView::OnCharTyped(QChar ch)
{
    OnBeginLabelEdit(currentRow(), viewport()->mapFromGlobal(QCursor::pos()));
    if (m_editor.isVisible())
        m_editor.StartWithCharacter(ch);
}

void CLogView::keyPressEvent(QKeyEvent* event)
{
    const QString strText = event->text();
    const bool bPlain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (bPlain && strText.size() == 1 && StartsEditing(strText.front())) {
        OnCharTyped(strText.front());
        return;
    }
    QTableWidget::keyPressEvent(event);
}
