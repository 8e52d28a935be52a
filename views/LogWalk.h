// The polling walk of the live data list: one request at a time over the
// logged parameters of the shown group, the next one sent as soon as a value
// comes back. It opens the cycles (one per pass over the group) and measures
// them; the list shows the values and the recorder writes a row per cycle.
// It knows parameters, not rows: row i of the list is parameter i of the
// group, and a parameter is visited while its `logged` mark is set.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "platform/Window.h"
#include "protocols/Protocol.h"

class CAuxProtocol;
struct ParameterDef;
struct ParameterGroup;

// The rate shown for a polling cycle that took dwIntervalMs: cycles per
// second, 1000 for a cycle of no measurable length.
float SampleRateForInterval(std::uint32_t dwIntervalMs);

class CLogWalk : public QObject {
    Q_OBJECT
public:
    // With only channel rows logged, or while the vehicle link is down, no
    // reply drives the cycles; a clock does, at 10 a second: faster than a
    // person reads, slow enough for a long log, and about the rate of the
    // serial wideband controllers' own updates.
    static constexpr int CHANNEL_ONLY_CYCLE_MS = 100;

    // hWndReplies: where the protocol posts its replies (the list). readTick:
    // the millisecond clock (GetTickCount; tests give their own).
    CLogWalk(HWND hWndReplies, std::function<std::uint32_t()> readTick);

    // The protocol it asks, and the auxiliary input whose logged channels
    // make a cycle without parameters. A protocol that is replaced or
    // unlinked will never answer the request on its way, which is then
    // dropped. Both are taken before either is looked at: what was linked
    // before may be gone already.
    void SetLinks(COBDProtocol* pProtocol, CAuxProtocol* pAux);
    void SetProtocol(COBDProtocol* pProtocol) { SetLinks(pProtocol, m_pAux); }
    void SetAuxInput(CAuxProtocol* pAux) { SetLinks(m_pProtocol, pAux); }
    // The group whose parameters it visits; the next request is for the first.
    void SetGroup(const ParameterGroup* pGroup);

    // A mark was set (bChecked) or cleared. A walk that stands still starts
    // again from the top, at once when a mark was set and the link is up; one
    // with a request on its way goes on with the new marks.
    void OnMarkChanged(bool bChecked);
    // A link came up: a walk that stands still starts from the top. One with
    // a request on its way goes on where it is, so that no row of the log is
    // begun twice.
    void Restart();
    // The vehicle link went: no cycle completes until it is back.
    void OnLinkDown();
    // The protocol's queue was emptied (Connect) or the protocol went: the
    // request on its way will never be answered, and replies to it that are
    // still queued for the list must not move the walk.
    void OnRequestsDropped();
    // The list received the fence that OnRequestsDropped posted to it.
    void OnDropFence();
    // A byte reply for pParam arrived. Wider values come a byte at a time,
    // high byte first: the walk joins them, and once the last one came it
    // sends the next request before the value is handled.
    struct Reply {
        bool bWhole = false;     // raw holds a whole value to show
        bool bOpensRow = false;  // it answers the request that opened a cycle
        std::uint32_t raw = 0;
    };
    Reply OnReply(const ParameterDef* pParam, std::uint32_t byte);

    // Row index of the parameter last requested, and of the first of the
    // cycle (-1 while none is open).
    std::int32_t GetCurrent() const { return m_nCurrent; }
    std::int32_t GetCycleStart() const { return m_nCycleStart; }
    // Cycles begun since the walk was made.
    std::int32_t GetCycleCount() const { return m_nCycles; }
    // Whether a cycle completed since the link came up and the last one
    // started within the staleness limit: only then does the rate describe
    // the polling as it is.
    bool IsRateKnown() const;
    float GetSampleRate() const { return SampleRateForInterval(m_dwInterval); }
    std::uint32_t GetInterval() const { return m_dwInterval; }
    // How long a cycle takes now: the last one measured, or the freshness
    // rule's floor while none is.
    std::uint32_t GetCycleTimeMs() const;
    // How often pParam is sampled now, by which its values age: the measured
    // cycle; 0 while none is.
    std::uint32_t GetSamplingPeriodMs(const ParameterDef* pParam) const;
    std::uint32_t ReadTick() const { return m_readTick(); }

    // The custom message that fences off dropped replies.
    static constexpr std::uint32_t WM_LOGVIEW_DROP_FENCE = WM_APP + 0x40;

signals:
    // A cycle began: the channel rows take fresh values, and the log a new
    // row; bChannelsOnly when no parameter is polled (the row then holds the
    // channels' values, nothing for the parameters, and is whole at once).
    void CycleStarted(bool bChannelsOnly);

private:
    void RequestNext();
    // From the top, the next request opening a cycle; only while none is on its way.
    void StartOver();
    // bTimed: the cycle counts for the rate, which describes the vehicle's
    // polling whenever parameters are logged.
    void StartCycle(bool bChannelsOnly, bool bTimed);
    bool IsVehicleLinkUp() const;
    bool HasLoggedParameter() const;
    bool HasLoggedChannel() const;
    int ParameterCount() const;
    void UpdateChannelCycles();
    void OnChannelCycle();

    HWND m_hWndReplies;
    std::function<std::uint32_t()> m_readTick;
    COBDProtocol* m_pProtocol = nullptr;
    CAuxProtocol* m_pAux = nullptr;
    const ParameterGroup* m_pGroup = nullptr;

    std::int32_t m_nCurrent = 0;
    std::int32_t m_nCycleStart = -1;
    std::uint32_t m_dwLastCycle = 0;
    std::uint32_t m_dwInterval = 0;
    // m_dwLastCycle holds the start of a cycle of this link; m_dwInterval
    // a whole cycle of it.
    bool m_bCycleStarted = false;
    bool m_bIntervalMeasured = false;
    std::int32_t m_nCycles = 0;

    // The one request on its way: the parameter asked for and how many byte
    // replies it still owes. The walk sends only while none is on its way,
    // and a restart only moves its position, so never more than one circulates.
    const ParameterDef* m_pRequested = nullptr;
    int m_nRepliesDue = 0;
    std::uint32_t m_dwRawSoFar = 0;  // its bytes so far, high byte first
    // The request on its way opened a cycle, and no reply to it came yet.
    bool m_bOpeningReplyDue = false;
    // Replies of dropped requests may still be queued for the list. Each drop
    // posts a fence to the list; until the last one is delivered, a reply
    // answers a dropped request and must not advance the walk, or a request
    // sent meanwhile would gain a twin.
    int m_nDropFences = 0;

    QTimer m_channelCycleTimer;
};
