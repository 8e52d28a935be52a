#include "views/LogWalk.h"

#include <algorithm>
#include <utility>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "live/FreshnessRule.h"

float SampleRateForInterval(std::uint32_t dwIntervalMs)
{
    if (dwIntervalMs == 0)
        return 1000.0f;
    return static_cast<float>(1000.0 / static_cast<double>(dwIntervalMs));
}

CLogWalk::CLogWalk(HWND hWndReplies, std::function<std::uint32_t()> readTick)
    : m_hWndReplies(hWndReplies), m_readTick(std::move(readTick))
{
    m_channelCycleTimer.setInterval(CHANNEL_ONLY_CYCLE_MS);
    connect(&m_channelCycleTimer, &QTimer::timeout, this, &CLogWalk::OnChannelCycle);
}

void CLogWalk::SetLinks(COBDProtocol* pProtocol, CAuxProtocol* pAux)
{
    const bool bGone = m_pProtocol && pProtocol != m_pProtocol;
    m_pProtocol = pProtocol;
    m_pAux = pAux;
    if (bGone) {
        OnRequestsDropped();
        OnLinkDown();
    } else {
        UpdateChannelCycles();
    }
}

void CLogWalk::SetGroup(const ParameterGroup* pGroup)
{
    m_pGroup = pGroup;
    m_nCurrent = 0;
    UpdateChannelCycles();
}

void CLogWalk::OnMarkChanged(bool bChecked)
{
    if (!m_pRequested) {
        m_nCurrent = -1;
        m_nCycleStart = -1;
        if (bChecked && m_pProtocol && m_pProtocol->IsConnected())
            RequestNext();
    }
    UpdateChannelCycles();
    // Nothing polled, no rate: the last one would describe a walk that is over.
    if (!HasLoggedParameter() && !m_channelCycleTimer.isActive())
        OnLinkDown();
}

void CLogWalk::Restart()
{
    if (!m_pRequested)
        StartOver();
    UpdateChannelCycles();
}

void CLogWalk::StartOver()
{
    // The next request opens a cycle of its own, the first one timed on this link.
    m_nCurrent = -1;
    m_nCycleStart = -1;
    RequestNext();
}

void CLogWalk::OnLinkDown()
{
    m_bCycleStarted = false;
    m_bIntervalMeasured = false;
    UpdateChannelCycles();
}

bool CLogWalk::IsVehicleLinkUp() const
{
    return m_pProtocol && m_pProtocol->IsConnected();
}

void CLogWalk::RequestNext()
{
    // One request at a time: while one is on its way, its reply sends the next.
    if (m_pRequested)
        return;
    // Only parameter rows are visited; when only channel rows are checked the
    // search ends after one lap without a request.
    const int nParams = ParameterCount();
    int nRow = m_nCurrent;
    bool bFound = false;
    for (int nStep = 0; nStep <= nParams && !bFound; ++nStep) {
        ++nRow;
        if (nRow >= nParams) {
            m_nCycleStart = -1;
            nRow = 0;
        }
        bFound = nParams > 0 && m_pGroup->parameters[static_cast<std::size_t>(nRow)]->logged;
    }
    if (!bFound) {
        m_nCurrent = -1;
        return;
    }
    m_nCurrent = nRow;
    const bool bOpensCycle = m_nCycleStart < 0;
    if (bOpensCycle) {
        m_nCycleStart = m_nCurrent;
        StartCycle(false, true);
    }
    const ParameterDef* pParam = m_pGroup->parameters[static_cast<std::size_t>(m_nCurrent)];
    if (m_pProtocol && m_pProtocol->ReadParameter(pParam, m_hWndReplies)) {
        m_pRequested = pParam;
        m_nRepliesDue = pParam->ReadByteCount();  // the protocol answers byte by byte
        m_dwRawSoFar = 0;
        m_bOpeningReplyDue = bOpensCycle;
    }
}

void CLogWalk::StartCycle(bool bChannelsOnly, bool bTimed)
{
    if (bTimed) {
        const std::uint32_t dwTick = m_readTick();
        if (m_bCycleStarted) {
            m_dwInterval = dwTick - m_dwLastCycle;  // unsigned: right across the wrap
            m_bIntervalMeasured = true;
        }
        m_dwLastCycle = dwTick;
        m_bCycleStarted = true;
    }
    ++m_nCycles;
    emit CycleStarted(bChannelsOnly);
}

void CLogWalk::OnRequestsDropped()
{
    m_pRequested = nullptr;
    m_nRepliesDue = 0;
    m_bOpeningReplyDue = false;
    if (PostMessage(m_hWndReplies, WM_LOGVIEW_DROP_FENCE, 0, 0))
        ++m_nDropFences;
}

void CLogWalk::OnDropFence()
{
    if (m_nDropFences > 0)
        --m_nDropFences;
}

CLogWalk::Reply CLogWalk::OnReply(const ParameterDef* pParam, std::uint32_t byte)
{
    // Only the reply to the request on its way advances the walk; one queued
    // before a drop answers a request that is gone, even when it names the
    // same parameter. Such a late byte is still a true value when it is the
    // whole of one; a part of a wider value cannot be told from the rest.
    if (m_nDropFences != 0 || !pParam || pParam != m_pRequested)
        return {pParam && pParam->ReadByteCount() == 1, false, byte};
    m_dwRawSoFar = m_dwRawSoFar << 8 | (byte & 0xFFu);
    if (--m_nRepliesDue > 0)
        return {};
    const Reply reply{true, std::exchange(m_bOpeningReplyDue, false), std::exchange(m_dwRawSoFar, 0u)};
    m_pRequested = nullptr;
    RequestNext();
    return reply;
}

bool CLogWalk::IsRateKnown() const
{
    return m_bIntervalMeasured && CFreshnessRule::IsFresh(ValueSource::EcuParameter, GetSamplingPeriodMs(nullptr),
                                                          m_dwLastCycle, m_readTick());
}

std::uint32_t CLogWalk::GetCycleTimeMs() const
{
    return m_bIntervalMeasured ? m_dwInterval : CFreshnessRule::PARAMETER_FLOOR_MS;
}

std::uint32_t CLogWalk::GetSamplingPeriodMs(const ParameterDef*) const
{
    // Every polled parameter is asked once a cycle.
    return m_bIntervalMeasured ? m_dwInterval : 0;
}

int CLogWalk::ParameterCount() const
{
    return m_pGroup ? static_cast<int>(m_pGroup->parameters.size()) : 0;
}

bool CLogWalk::HasLoggedParameter() const
{
    return m_pGroup && std::any_of(m_pGroup->parameters.begin(), m_pGroup->parameters.end(),
                                   [](const ParameterDef* pParam) { return pParam->logged; });
}

bool CLogWalk::HasLoggedChannel() const
{
    for (int i = 0; m_pAux && i < m_pAux->GetChannelCount(); ++i) {
        if (m_pAux->GetChannel(i).logged)
            return true;
    }
    return false;
}

void CLogWalk::UpdateChannelCycles()
{
    // The channel rows show only with a group, as the list fills them. While
    // the vehicle link is down, the channels go on by the clock.
    if (!m_pGroup || !HasLoggedChannel() || (HasLoggedParameter() && IsVehicleLinkUp())) {
        m_channelCycleTimer.stop();
        return;
    }
    if (!m_channelCycleTimer.isActive())
        m_channelCycleTimer.start();
}

void CLogWalk::OnChannelCycle()
{
    const bool bParameters = HasLoggedParameter();
    if (bParameters && IsVehicleLinkUp()) {
        // The vehicle is back: its replies drive the cycles again.
        m_channelCycleTimer.stop();
        return;
    }
    // Cycles run while the sensor delivers; a silent one adds no rows.
    if (!m_pAux || !m_pAux->IsConnected()) {
        if (!bParameters) {
            m_bCycleStarted = false;
            m_bIntervalMeasured = false;
        }
        return;
    }
    if (!bParameters) {
        m_nCurrent = -1;
        m_nCycleStart = -1;
    }
    StartCycle(true, !bParameters);
}
