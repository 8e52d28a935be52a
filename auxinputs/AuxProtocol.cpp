#include "auxinputs/AuxProtocol.h"

#include <utility>

#include "protocols/BoundedLock.h"

float CAuxProtocol::GetChannelValue(int index, bool imperial)
{
    if (index < 0 || index >= m_nChannels)
        return 0.0f;
    std::int32_t raw = 0;
    {
        CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
        if (!lock)
            return 0.0f;
        raw = m_pRawValues[index];
    }
    return m_pChannels[index].RawToValue(static_cast<std::uint32_t>(raw), imperial);
}

std::u16string CAuxProtocol::GetChannelStatus(int)
{
    return {};
}

bool CAuxProtocol::IsChannelFresh(int index, std::uint32_t dwNow)
{
    if (index < 0 || index >= m_nChannels)
        return false;
    ChannelStamp stamp;
    {
        CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
        if (!lock)
            return false;
        stamp = m_pStamps[index];
    }
    // Unsigned difference: right across the tick count's wrap.
    return stamp.bReceived && dwNow - stamp.dwTick <= GetStaleLimitMs();
}

void CAuxProtocol::StampChannel(int index, std::uint32_t dwTick)
{
    m_pStamps[index] = {dwTick, true};
}

void CAuxProtocol::AllocateChannels(int nChannels)
{
    m_nChannels = nChannels;
    m_pChannels = std::make_unique<ParameterDef[]>(nChannels);
    m_pRawValues = std::make_unique<std::int32_t[]>(nChannels);  // value-initialised: all 0
    m_pStamps = std::make_unique<ChannelStamp[]>(nChannels);
}

void CAuxProtocol::StartWorker(std::function<void()> body)
{
    m_workerEnded.Reset();
    m_bRunning = true;
    m_hThread = std::thread([this, body = std::move(body)] {
        body();
        MarkLinkDown(m_bConnected, m_hWndOwner);
        m_workerEnded.Set();
    });
}

void CAuxProtocol::JoinWorker()
{
    if (m_hThread.joinable())
        m_hThread.join();
}
