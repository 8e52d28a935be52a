// The auxiliary input base: channels described as ParameterDef records and a
// table of the latest raw value of each, written by the input's worker and read
// and converted by the GUI thread, both under m_hMutex.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auxinputs/WorkerEvent.h"
#include "definitions/Definitions.h"
#include "protocols/Protocol.h"

// Auxiliary input types, as stored in the settings.
enum : int {
    AUX_NONE = 0,
    AUX_ZT2 = 1,
    AUX_MTS = 2,
    AUX_AEM_UEGO = 3,
};

// The longest either side holds the raw value table up: a reading that cannot
// get it in time is dropped, a value read gives 0.0.
constexpr std::uint32_t AUX_MUTEX_WAIT_MS = 200;
// The longest single wait of a serial input's worker: a second without any
// line event is silence, and the worker looks at its stop flag that often.
constexpr std::uint32_t AUX_LINE_EVENT_WAIT_MS = 1000;
// How long Disconnect waits for a worker at each step: one full line-event
// wait plus a margin.
constexpr std::uint32_t AUX_STOP_MARGIN_MS = 100;
constexpr std::uint32_t AUX_STOP_WAIT_MS = AUX_LINE_EVENT_WAIT_MS + AUX_STOP_MARGIN_MS;
// What an auxiliary input's link does now, for the status bar.
enum class AuxInputState {
    Stopped,    // not connected, or asked to stop
    Waiting,    // the port is open, but no packet arrives
    Live,       // readings arrive
    Unplugged,  // the port is gone or cannot be opened; the input tries again every second
};

// One channel as it stood at one moment, read together with the others.
// Whether it is still fresh is not the input's to say (live/FreshnessRule.h).
struct AuxChannelReading {
    bool bReceived = false;      // it received a reading or a status since connected
    std::uint32_t dwReceived = 0;  // when (GetTickCount), while bReceived
    std::optional<float> value;  // none before the first reading, for a state word, or when nothing could be read
    std::u16string status;       // what the sensor does instead of measuring ("Heating"); empty for a reading
};

// A unit that a channel carries itself, for what the definitions do not
// know: the same label in both unit systems, the value unchanged.
UnitDef OwnChannelUnit(const DefString& label);

class CAuxProtocol : public CProtocol {
public:
    CAuxProtocol(HWND hWndOwner, int nType) : CProtocol(hWndOwner), m_nType(nType) {}

    int GetType() const { return m_nType; }
    int GetChannelCount() const { return m_nChannels; }
    ParameterDef& GetChannel(int index) { return m_pChannels[index]; }
    const ParameterDef& GetChannel(int index) const { return m_pChannels[index]; }
    // 0.0 when the worker holds the table for more than 200 ms.
    float GetChannelValue(int index, bool imperial);
    // Empty while the channel gives readings; otherwise what its sensor does
    // instead ("Heating", "Err 3"), which is shown in place of the value.
    virtual std::u16string GetChannelStatus(int index);
    // Every channel, taken together under one wait for the table, so that a
    // cycle's values belong to one moment. When the worker holds the table
    // past the wait nothing was read: no channel was received or has a
    // value, never a made-up 0.
    std::vector<AuxChannelReading> ReadChannels(bool imperial);
    // How often the controller sends a reading of each channel; 0 when not
    // known. Its readings age by it (live/FreshnessRule.h).
    virtual std::uint32_t GetPacketPeriodMs() const { return 0; }
    AuxInputState GetInputState() const { return m_inputState.load(); }
    // Any thread: why the port cannot be opened while the input is
    // Unplugged (PortFailure.h: missing, denied with the group, busy with its
    // holder, not a serial device); empty when there is nothing to say.
    std::string GetInputReason() const;

protected:
    // Channel records and a zeroed raw value table for nChannels channels.
    void AllocateChannels(int nChannels);

    // Connect on an input that runs (or was asked to stop and has not yet):
    // it keeps running, and Connect reports success.
    bool KeepRunning()
    {
        if (!m_bConnected && !m_bRunning)
            return false;
        m_bRunning = true;
        return true;
    }
    // Notes that channel index received a reading or a status at dwTick;
    // m_hMutex held, beside the write of its raw value.
    void StampChannel(int index, std::uint32_t dwTick);
    // Worker: what the link does now. m_bConnected is set only while Live and
    // IsUnplugged holds only while Unplugged. Every change to a state other
    // than Live posts WM_PROTOCOL_CONNECTED with 0, so that the owner shows it
    // at once; whether going Live is announced is the input's own rule.
    // True when the state changed.
    bool SetInputState(AuxInputState state);
    void SetInputReason(std::string strReason);

    // Runs body on the worker thread; m_bRunning is raised here, before the
    // thread exists, so a Disconnect right after Connect cannot be undone by a
    // worker that starts late.
    void StartWorker(std::function<void()> body);
    bool HasWorker() const { return m_hThread.joinable(); }
    // True when the worker has ended, now or within timeoutMs.
    bool WaitWorkerEnded(std::uint32_t timeoutMs) { return m_workerEnded.Wait(timeoutMs); }
    // Joins the worker; every wait it makes is bounded and woken by the stop.
    void JoinWorker();

    int m_nType;
    int m_nChannels = 0;
    std::unique_ptr<ParameterDef[]> m_pChannels;
    std::unique_ptr<std::int32_t[]> m_pRawValues;

private:
    // When each channel last received something, beside m_pRawValues under
    // m_hMutex; never received until the first reading.
    struct ChannelStamp {
        std::uint32_t dwTick = 0;
        bool bReceived = false;
    };
    std::unique_ptr<ChannelStamp[]> m_pStamps;
    std::atomic<AuxInputState> m_inputState{AuxInputState::Stopped};
    mutable std::mutex m_reasonMutex;  // a short lock of its own: the GUI never waits on a reading
    std::string m_strInputReason;

    CWorkerEvent m_workerEnded;
};
