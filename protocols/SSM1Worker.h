// The SSM1 worker cycle: wait for line events, read a frame, match it to the
// head of the request queue, post the answer and send the next command; when
// the line falls silent, run the link start-up. One object per worker run;
// the thread just loops RunCycle, and tests or a fuzzer can step it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/Window.h"
#include "protocols/ProtocolRequest.h"
#include "protocols/SSM1Framer.h"
#include "protocols/SSM1Messages.h"
#include "serial/ILine.h"


// What the worker shares with its protocol object; everything here outlives it.
struct SSM1WorkerShared {
    std::atomic<bool>& bRunning;
    std::atomic<bool>& bConnected;
    std::recursive_timed_mutex& mutex;
    std::deque<ProtocolRequest>& requests;  // guarded by mutex
    HWND hWndOwner;                         // receives WM_PROTOCOL_CONNECTED
    SSM1Frame& rx;                          // the last frame read
    SSM1Command& tx;                        // the command being sent or last sent
    int sampleBatch = 1;                    // poll samples posted together, at most
};

class CSSM1Worker {
public:
    CSSM1Worker(ILine& line, const SSM1WorkerShared& shared);

    // Begin, cycles until m_bRunning is found clear or the line hangs up, End.
    void Run();

    // The link is down when the worker starts.
    void Begin();
    // One cycle; false when the worker is to end.
    bool RunCycle();
    // Tells a streaming ECU to stop and marks the link down.
    void End();
    // On a port opened again: unless a frame answers a command within ms of
    // the first byte received, the worker ends and FoundForeign holds.
    void RequireAnswerWithin(std::uint32_t ms) { m_proofWithinMs = ms; }
    bool FoundForeign() const { return m_bForeign; }

private:
    void ReceiveCycle();
    // Reads bytes into the framer until a whole frame is in m_shared.rx;
    // false when none is, within the frame wait.
    bool ReadFrame();
    // No frame start could be told for too long: only the start-up realigns.
    bool LostTooLong() const;
    // Matches the frame to the head request. False when the request has
    // awaited its answer past the bound while frames kept coming.
    bool Answer();
    // The frame against the head request, whose command is outstanding;
    // true when it answered a byte of it. Under the queue mutex.
    bool AnswerHead();
    // The frame carries the head's address but was seen too soon after its
    // command to have begun after it.
    bool BeganBeforeCommand(const ProtocolRequest& head) const;
    // A request other than the probe waits in the queue. Under the mutex.
    bool RequestAwaited() const;
    // The link is up: said to the owner once per link-up.
    void MarkLinkUp();
    // An answer came (or none is awaited) after the link went down for want
    // of answers: it is up again.
    void ProveLink();
    void Send();
    // A nudge: sends the head's command at once when the link is up, the
    // line is free and that command has not gone out yet.
    void SendQueued();
    void Idle();
    // The line-event wait of a cycle; nudges are served without ending it.
    std::uint32_t WaitLineEvents();
    // Whether the last command has left so that another may go; one that
    // failed to leave marks the link down.
    bool LineFree();
    // The head's command went out whole and is awaiting its answer.
    bool CommandOnItsWay(const ProtocolRequest& head) const;
    void SendCommandFor(const ProtocolRequest& head);
    // A poll request for the address the ECU streams needs no command: the
    // next frame is its sample. True when the head was taken so.
    bool TakeStreamedHead(const ProtocolRequest& head);
    // Once a request is done: a request of another kind waiting behind poll
    // requests goes first, so a write waits at most one poll request.
    void PromoteWaiting();
    // Hands on the poll samples held back for a batch. Notifications other
    // than samples first flush, so that the order is kept.
    void FlushSamples();
    void Post(HWND hWnd, const SSM1Notification& note, bool bSample);
    void LinkStartUp();
    // A pause of the start-up; on probation it notes the first byte and ends
    // when the proof falls due. False when woken or overdue.
    bool StartUpPause(std::uint32_t ms);
    // On probation, since the first byte, and nothing answered in time.
    bool ProofOverdue() const;
    void AddProbe();
    bool WriteCommand(const SSM1Command& command);
    // Where the last command write is; a finished or failed one is taken
    // once and counts as Done afterwards.
    WriteState TakeWriteState();

    ILine& m_line;
    SSM1WorkerShared m_shared;
    std::uint32_t m_events = 0;     // line events of the last wait
    bool m_bOutstanding = false;    // a command awaits its answering frame
    bool m_bCommandLost = false;    // the last command was refused or failed to leave
    int m_nFramesSinceSent = 0;     // frames read since the last command left
    bool m_bVerify = false;         // the head write is re-sent as a read
    bool m_bWriteInFlight = false;  // a write whose outcome is not yet taken
    bool m_bStreaming = false;      // the ECU was last told to answer, not to stop
    // The address whose frames the ECU streams since it answered our read of
    // it with no command after; -1: none known.
    int m_nStreamedAddress = -1;
    // A poll request takes that stream as it comes, with no command between.
    bool m_bDwelling = false;
    // A read's answer must begin after its command is complete, so it ends a
    // command and a frame (at 1953 baud) after the command started at the
    // earliest. When the ECU streamed the address already, a frame of it seen
    // before then was in progress: it does not count.
    std::uint64_t m_answerNotBeforeUs = 0;
    HWND m_hWndBatch{};             // receiver of the samples held back
    std::vector<PostedMessage> m_batch;
    std::uint64_t m_awaitedSinceUs = 0;  // when the command outstanding first went out
    // The link went down because frames came and none answered: it counts as
    // up again only once one does, not with the first frame.
    bool m_bAnswerOwed = false;
    CSSM1Framer m_framer;
    std::uint32_t m_proofWithinMs = 0;  // 0: nothing to prove
    std::uint64_t m_proofDueUs = 0;     // set by the first byte received
    bool m_bForeign = false;
};
