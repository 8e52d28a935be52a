// The polling walk of the live data list: one request at a time over the
// checked parameter rows, the next one sent as soon as a value comes back.
#include "views/LogView.h"

#include <algorithm>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "platform/TickCount.h"
#include "protocols/Protocol.h"
#include "views/ValueText.h"

namespace {

// How long a request that was on its way when a link came up may take to be
// answered before it counts as lost. A reconnect empties the protocol's queue,
// while a link that merely dropped keeps it; the queued probe and a read take
// well under 100 ms at 1953 baud, so a second is ample for a request that
// survived.
constexpr int REPLY_AFTER_LINKUP_MS = 1000;

int ReplyBytes(const ParameterDef& param)
{
    // The protocol answers a parameter byte by byte.
    return std::max(1, (param.bits + 7) / 8);
}

}  // namespace

void CLogView::RequestNext()
{
    if (m_nChecked == 0)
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
    if (g_pProtocol && pParam && g_pProtocol->ReadParameter(pParam, GetHwnd())) {
        m_pRequested = pParam;
        m_nRepliesDue = ReplyBytes(*pParam);
    }
}

void CLogView::StartCycle()
{
    const int nParams = ParameterRowCount();
    for (int i = 0; i < ChannelRowCount() && g_pAuxProtocol && i < g_pAuxProtocol->GetChannelCount(); ++i) {
        const ParameterDef& channel = g_pAuxProtocol->GetChannel(i);
        if (channel.logged) {
            const float value = g_pAuxProtocol->GetChannelValue(i, g_LogSetupDlg.m_bImperialUnits);
            SetValueText(nParams + i, FormatValueText(value, channel.decimals));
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
    m_nCurrent = -1;
    if (m_pRequested) {
        // Its reply continues the walk from the top; sending now would put a
        // second request into circulation.
        if (!m_replyWait.isActive())
            m_replyWait.start(REPLY_AFTER_LINKUP_MS);
        return;
    }
    RequestNext();
}

void CLogView::OnReplyWaitExpired()
{
    // Answered meanwhile, or the vehicle link is down and keeps the request
    // queued until the next link-up.
    if (!m_pRequested || !g_pProtocol || !g_pProtocol->IsConnected())
        return;
    m_pRequested = nullptr;
    m_nRepliesDue = 0;
    RequestNext();
}

void CLogView::OnReadParameter(std::uint32_t raw, const ParameterDef* pParam)
{
    if (!pParam || (pParam->flags & PARAM_AUXILIARY))
        return;
    // Send the next request before this value is handled, so that the
    // protocol never waits for the list. A reply to a request that was given
    // up does not advance the walk: the request sent in its place does.
    if (pParam == m_pRequested && --m_nRepliesDue <= 0) {
        m_pRequested = nullptr;
        m_replyWait.stop();
        RequestNext();
    }
    UpdateValue(pParam, pParam->RawToValue(raw, g_LogSetupDlg.m_bImperialUnits));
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
    SetValueText(nIndex, strText);
    RecordValue(nIndex, strText);
}
