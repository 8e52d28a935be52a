// The polling walk of the live data list: one request at a time over the
// checked parameter rows, the next one sent as soon as a value comes back.
#include "views/LogView.h"

#include <algorithm>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "platform/TickCount.h"
#include "protocols/Protocol.h"
#include "views/ValueText.h"

namespace {

// With only channel rows checked, cycles run at a fixed 10 a second: faster
// than a person reads, slow enough for a long log, and about the rate of
// the serial wideband controllers' own updates.
constexpr int CHANNEL_ONLY_CYCLE_MS = 100;

}  // namespace

void CLogView::RequestNext()
{
    // One request at a time: while one is on its way, its reply sends the next.
    if (m_nChecked == 0 || m_pRequested)
        return;
    // Only parameter rows are visited; when only channel rows are checked the
    // search ends after one lap without a request.
    const int nParams = ParameterRowCount();
    int nRow = m_nCurrent;
    bool bFound = false;
    for (int nStep = 0; nStep <= nParams && !bFound; ++nStep) {
        ++nRow;
        if (nRow >= nParams) {
            m_nCycleStart = -1;
            nRow = 0;
        }
        bFound = nParams > 0 && IsRowChecked(nRow);
    }
    if (!bFound) {
        m_nCurrent = -1;
        return;
    }
    m_nCurrent = nRow;
    if (m_nCycleStart < 0)
        StartCycle();

    const ParameterDef* pParam = GetRowParameter(m_nCurrent);
    if (m_links.pProtocol && pParam && m_links.pProtocol->ReadParameter(pParam, GetHwnd())) {
        m_pRequested = pParam;
        m_nRepliesDue = pParam->ReadByteCount();  // the protocol answers byte by byte
    }
}

void CLogView::StartCycle()
{
    const int nParams = ParameterRowCount();
    CAuxProtocol* pAux = m_links.pAuxProtocol;
    for (int i = 0; i < ChannelRowCount() && pAux && i < pAux->GetChannelCount(); ++i) {
        const ParameterDef& channel = pAux->GetChannel(i);
        if (channel.logged) {
            SetValueText(nParams + i, AuxChannelText(*pAux, i, m_links.bImperialUnits));
            emit ValueShown(&channel, pAux->GetChannelValue(i, m_links.bImperialUnits));
        }
    }
    m_nCycleStart = m_nCurrent;
    const std::uint32_t dwTick = GetTickCount();
    m_dwInterval = dwTick - m_dwLastCycle;  // unsigned: right across the wrap
    m_dwLastCycle = dwTick;
    ++m_nRowsRecorded;
}

void CLogView::RestartWalk()
{
    // From the top: now, or with the reply to the request on its way.
    m_nCurrent = -1;
    RequestNext();
}

void CLogView::OnRequestsDropped()
{
    m_pRequested = nullptr;
    m_nRepliesDue = 0;
    if (PostMessage(GetHwnd(), WM_LOGVIEW_DROP_FENCE, 0, 0))
        ++m_nDropFences;
}

void CLogView::OnDropFence()
{
    if (m_nDropFences > 0)
        --m_nDropFences;
}

void CLogView::OnReadParameter(std::uint32_t raw, const ParameterDef* pParam)
{
    if (!pParam || (pParam->flags & PARAM_AUXILIARY))
        return;
    // Send the next request before this value is handled, so that the
    // protocol never waits for the list. Only the reply to the request on
    // its way advances the walk; one queued before a drop answers a request
    // that is gone, even when it names the same parameter.
    if (m_nDropFences == 0 && pParam == m_pRequested && --m_nRepliesDue <= 0) {
        m_pRequested = nullptr;
        RequestNext();
    }
    UpdateValue(pParam, pParam->RawToValue(raw, m_links.bImperialUnits));
}

void CLogView::UpdateValue(const ParameterDef* pParam, float value)
{
    // A late reply for a row unchecked meanwhile, or for a parameter of the
    // group shown before, is neither shown nor recorded.
    if (!pParam || !pParam->logged)
        return;
    const int nIndex = IndexInGroup(pParam);
    if (nIndex < 0)
        return;
    const QString strText = FormatValueText(value, pParam->decimals);
    ShowValueText(nIndex, strText);
    RecordValue(nIndex, strText);
    emit ValueShown(pParam, value);
}

bool CLogView::HasCheckedParameterRow() const
{
    for (int nRow = 0; nRow < ParameterRowCount(); ++nRow) {
        if (IsRowChecked(nRow))
            return true;
    }
    return false;
}

void CLogView::UpdateChannelCycles()
{
    const bool bChannelsOnly = m_nChecked > 0 && m_links.pAuxProtocol && !HasCheckedParameterRow();
    if (!bChannelsOnly) {
        m_channelCycleTimer.stop();
        return;
    }
    if (!m_channelCycleTimer.isActive()) {
        m_channelCycleTimer.setInterval(CHANNEL_ONLY_CYCLE_MS);
        m_channelCycleTimer.start();
    }
}

void CLogView::OnChannelCycle()
{
    // Cycles run while the sensor delivers; a silent one adds no rows.
    if (!m_links.pAuxProtocol || !m_links.pAuxProtocol->IsConnected())
        return;
    m_nCurrent = -1;
    StartCycle();
    RecordChannelRow();
}
