// The read of a whole map, a chunk of cells at a time while the live list
// polls. The line serves one request after another, so a whole map queued at
// once would hold the list's polling for ten seconds and let its values go
// stale. Each chunk takes about half a second of the line; the next is queued
// once its bytes came and the list began a polling cycle, so every ticked
// value is read again between two chunks.
#include <algorithm>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "views/LogView.h"
#include "views/MapInfoBar.h"
#include "views/MemMapView.h"

void CMemMapView::Refresh()
{
    if (!IsProtocolConnected() || !m_pMap)
        return;
    KeepPreviousRead();
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col)
            SetCellText(row, col, QString(), true);
    // A read still under way is dropped from its next chunk on.
    m_refreshWaitTimer.stop();
    m_nRefreshCells = m_nRows * m_nCols;
    m_nRefreshQueued = 0;
    m_nRepliesDue = 0;
    // The first chunk too goes at the top of a cycle, or a value read just
    // before it would wait for two chunks.
    if (IsListPolling())
        AwaitListCycle();
    else
        QueueRefreshChunk();
}

void CMemMapView::AwaitListCycle()
{
    m_bRefreshAwaitsCycle = true;
    m_refreshWaitTimer.start();
    ShowRefreshProgress();
}

void CMemMapView::QueueRefreshChunk()
{
    m_bRefreshAwaitsCycle = false;
    m_refreshWaitTimer.stop();
    // With nothing ticked in the list the line has nothing else to serve.
    const int nLeft = m_nRefreshCells - m_nRefreshQueued;
    const int nCells = IsListPolling() ? std::min(REFRESH_CHUNK_CELLS, nLeft) : nLeft;
    if (nCells <= 0 || !m_pMap || !IsProtocolConnected() ||
        !m_links.pProtocol->ReadAddress(m_pMap->baseAddress + m_nRefreshQueued, nCells, GetHwnd())) {
        EndRefresh();
        return;
    }
    m_nRefreshQueued += nCells;
    m_nRepliesDue += nCells;
    ShowRefreshProgress();
}

void CMemMapView::OnRefreshReply()
{
    if (!IsRefreshing())
        return;
    ShowRefreshProgress();
    if (m_nRepliesDue > 0)
        return;
    if (m_nRefreshQueued >= m_nRefreshCells) {
        EndRefresh();
        return;
    }
    // With nothing ticked no cycle comes to wait for.
    if (!IsListPolling()) {
        QueueRefreshChunk();
        return;
    }
    AwaitListCycle();
}

bool CMemMapView::IsListPolling() const
{
    // Cycles run only while the list knows their rate; without them there is
    // nothing to wait for.
    return m_pList && m_pList->GetCheckedCount() > 0 && m_pList->IsRateKnown();
}

void CMemMapView::OnListCycleStarted()
{
    if (m_bRefreshAwaitsCycle)
        QueueRefreshChunk();
}

void CMemMapView::OnRequestsDropped()
{
    m_nRepliesDue = 0;
    EndRefresh();
}

void CMemMapView::EndRefresh()
{
    m_nRefreshCells = 0;
    m_nRefreshQueued = 0;
    m_bRefreshAwaitsCycle = false;
    m_refreshWaitTimer.stop();
    ShowRefreshProgress();
}

void CMemMapView::ShowRefreshProgress()
{
    const bool bWasShown = m_pInfoBar->isVisibleTo(this);
    m_pInfoBar->SetProgress(IsRefreshing()
                                ? tr("Reading %1 of %2 cells...").arg(RefreshCellsRead()).arg(m_nRefreshCells)
                                : QString());
    // The bar that came or went changes the room for the grid.
    if (bWasShown != m_pInfoBar->isVisibleTo(this))
        LayOut();
}
