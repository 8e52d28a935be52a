/*
 * Turns the raw values that an auxiliary input's worker stores into channel readings, and tracks
 * that input's link state. The worker writes raw values and stamps under m_hMutex. GetChannelValue
 * and ReadChannels wait for the same mutex for at most AUX_MUTEX_WAIT_MS and convert each value
 * with its channel's ParameterDef. The link state is atomic and the reason has its own mutex, so
 * any thread may read them.
 */
#include "auxinputs/AuxProtocol.h"

#include <utility>

#include "protocols/BoundedLock.h"

UnitDef OwnChannelUnit(const DefString& label)
{
    UnitDef unit;
    unit.metricName = label;
    unit.imperialName = label;
    unit.coefficients[1] = 1.0f;  // scale; offset and reciprocal stay 0
    return unit;
}

float CAuxProtocol::GetChannelValue(int index, bool imperial)
{
    if (index < 0 || index >= m_nChannels)
        return 0.0f;
    std::int32_t raw = 0;
    {
        CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
        if (!lock)
            return 0.0f;
        // Only the copy is made under the lock; the conversion runs after it is released, so the
        // worker is not held up.
        raw = m_pRawValues[index];
    }
    return m_pChannels[index].RawToValue(static_cast<std::uint32_t>(raw), imperial);
}

std::u16string CAuxProtocol::GetChannelStatus(int)
{
    return {};
}

std::vector<AuxChannelReading> CAuxProtocol::ReadChannels(bool imperial)
{
    // Sized before the wait, so a failed wait still returns one default entry per channel: not
    // received, no value.
    std::vector<AuxChannelReading> readings(static_cast<std::size_t>(m_nChannels));
    CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
    if (!lock)
        return readings;
    for (int i = 0; i < m_nChannels; ++i) {
        AuxChannelReading& reading = readings[static_cast<std::size_t>(i)];
        reading.bReceived = m_pStamps[i].bReceived;
        reading.dwReceived = m_pStamps[i].dwTick;
        if (!reading.bReceived)
            continue;
        // The lock is re-entrant: the status is read within the same hold.
        reading.status = GetChannelStatus(i);
        if (reading.status.empty())
            reading.value = m_pChannels[i].RawToValue(static_cast<std::uint32_t>(m_pRawValues[i]), imperial);
    }
    return readings;
}

void CAuxProtocol::StampChannel(int index, std::uint32_t dwTick)
{
    // The index is not checked here; the caller keeps it below m_nChannels.
    m_pStamps[index] = {dwTick, true};
}

bool CAuxProtocol::SetInputState(AuxInputState state)
{
    // The exchange returns the old state, so bChanged is true only on a real change, e.g. Waiting
    // to Live.
    const bool bChanged = m_inputState.exchange(state) != state;
    m_bUnplugged = state == AuxInputState::Unplugged;
    if (state == AuxInputState::Live) {
        m_bConnected = true;
        return bChanged;
    }
    // One wake-up for the owner, whether the link or only the state went.
    if (m_bConnected.exchange(false) || bChanged)
        PostMessage(m_hWndOwner, WM_PROTOCOL_CONNECTED, 0, 0);
    return bChanged;
}

std::string CAuxProtocol::GetInputReason() const
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    return m_strInputReason;
}

void CAuxProtocol::SetInputReason(std::string strReason)
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    m_strInputReason = std::move(strReason);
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
    // Cleared before the thread starts, so WaitWorkerEnded cannot see an earlier worker's end.
    m_workerEnded.Reset();
    m_bRunning = true;
    m_hThread = std::thread([this, body = std::move(body)] {
        body();
        // Every way out of body ends in Stopped, and only then is m_workerEnded set.
        SetInputState(AuxInputState::Stopped);
        m_workerEnded.Set();
    });
}

void CAuxProtocol::JoinWorker()
{
    if (m_hThread.joinable())
        m_hThread.join();
}
