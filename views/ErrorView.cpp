/*
 * Refresh empties the list, shows a reading line and, when the protocol accepts ReadErrors, counts
 * the replies it will owe. Each reply comes through OnMessage to OnReadParameter. The first reply
 * clears the status line, each set flag adds a row that holds its parameter pointer, and the last
 * reply owed puts a "none set" line in a list left empty. A clear request changes nothing until
 * WM_PROTOCOL_ERRORS_CLEARED arrives, which reads the codes again. Row tooltips come from the
 * stored parameter.
 */
#include "views/ErrorView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "views/UiText.h"

namespace {

// One read per parameter of every trouble code of the module, as the
// protocol queues them for ReadErrors.
int TroubleCodeReads(const ModuleDef* pModule)
{
    int nReads = 0;
    // With no module there are no reads, so the count is zero.
    if (!pModule)
        return nReads;
    for (const TroubleCodeDef& code : pModule->troubleCodes)
        for (const ParameterDef* p : {code.current, code.history, code.extra})
            nReads += p ? 1 : 0;
    return nReads;
}

const ParameterDef* RowParameter(const QTreeWidgetItem* pItem)
{
    if (!pItem)
        return nullptr;
    // The pointer was stored as a quintptr under UserRole. Status lines store none, so they give
    // null.
    return reinterpret_cast<const ParameterDef*>(pItem->data(0, Qt::UserRole).value<quintptr>());
}

}  // namespace

CErrorView::CErrorView(QWidget* pParent) : QTreeWidget(pParent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);  // the one column fills the width
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setMouseTracking(true);  // hot tracking
    setContextMenuPolicy(Qt::CustomContextMenu);
}

CErrorView::~CErrorView() = default;

void CErrorView::Refresh()
{
    clear();
    m_bWaiting = true;
    if (m_links.pProtocol && m_links.pProtocol->IsConnected()) {
        AddStatusLine(UiText::ERRORS_READING);
        if (m_links.pProtocol->ReadErrors(GetHwnd()))
            m_nRepliesDue += TroubleCodeReads(m_links.pProtocol->Module());
    } else {
        AddStatusLine(UiText::ERRORS_NOT_CONNECTED);
    }
}

bool CErrorView::OnCommand(int nId)
{
    switch (nId) {
    case ID_ERRORS_REFRESH:
        Refresh();
        return true;
    case ID_ERRORS_CLEAR:
        // The list stays as it is until the protocol confirms the clearing.
        if (m_links.pProtocol)
            m_links.pProtocol->ClearErrors(GetHwnd());
        return true;
    default:
        return false;
    }
}

QString CErrorView::GetInfoTip(int nRow) const
{
    const ParameterDef* pParam = nRow >= 0 ? RowParameter(topLevelItem(nRow)) : nullptr;
    if (!pParam)
        return QString();
    return QString::fromStdU16String(pParam->name) + QStringLiteral(" - ") +
           QString::fromStdU16String(pParam->description);
}

void CErrorView::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROTOCOL_CONNECTED:
        // After a short blip the read on its way is answered all the same.
        if (wParam != 0 && m_nRepliesDue == 0)
            Refresh();
        break;
    case WM_PROTOCOL_READ_PARAMETER:
        OnReadParameter(static_cast<std::uint32_t>(wParam), reinterpret_cast<const ParameterDef*>(lParam));
        break;
    case WM_PROTOCOL_ERRORS_CLEARED:
        Refresh();
        break;
    default:
        break;
    }
}

void CErrorView::OnReadParameter(std::uint32_t raw, const ParameterDef* pParam)
{
    // The first reply after Refresh removes the reading line, so that line never stands beside
    // codes.
    if (m_bWaiting) {
        clear();
        m_bWaiting = false;
    }
    // Trouble codes are one-bit flags; the unit system plays no part.
    if (pParam && pParam->RawToValue(raw, false) > 0.0f) {
        auto* pItem = new QTreeWidgetItem(this);
        pItem->setText(0, QString::fromStdU16String(pParam->name));
        pItem->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(pParam)));
    }
    // The count goes down only while replies are owed, so replies that arrive after
    // OnRequestsDropped never take it below zero.
    if (m_nRepliesDue > 0 && --m_nRepliesDue == 0 && topLevelItemCount() == 0)
        AddStatusLine(UiText::ERRORS_NONE_SET);  // "none" must not look like "still reading"
}

void CErrorView::AddStatusLine(const char* pszText)
{
    auto* pItem = new QTreeWidgetItem(this);
    pItem->setText(0, QString::fromLatin1(pszText));
}

bool CErrorView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(pHelp->pos());
        const QString strTip = index.isValid() ? GetInfoTip(index.row()) : QString();
        // A row without a parameter, or a point below the rows, hides any tip already shown.
        if (strTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(pHelp->globalPos(), strTip, viewport());
        // The event is taken here in every case, so the tree's own tooltip handling never runs.
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}
