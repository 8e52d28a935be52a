// Feeds a poll schedule to the SSM1 protocol: keeps the queue one cycle
// ahead, so that no frame goes by unasked between two cycles, while a write
// or any other request still waits one poll request at most (the worker
// serves it before the next one starts). The owner tells it of every sample
// byte that comes back.
#pragma once

#include <deque>

#include "platform/Window.h"
#include "protocols/SSM1PollSchedule.h"

class CProtocolSSM1;
struct ParameterDef;

class CSSM1PollFeeder {
public:
    CSSM1PollFeeder(CProtocolSSM1& protocol, HWND hWndTarget, CSSM1PollSchedule& schedule);

    // Queues cycles until two are queued or running; false when the
    // protocol refused a request (its queue stayed busy), which then gets no
    // answer and is named by RefusedParameter.
    bool Fill();
    // A poll notification came back: one byte of a sample. Fills on.
    bool Received();
    const ParameterDef* RefusedParameter() const { return m_pRefused; }

private:
    CProtocolSSM1& m_protocol;
    HWND m_hWndTarget;
    CSSM1PollSchedule& m_schedule;
    long m_nQueued = 0;    // bytes asked for so far
    long m_nReceived = 0;  // bytes answered so far
    std::deque<long> m_cycleEnds;
    const ParameterDef* m_pRefused = nullptr;  // m_nQueued at the end of each cycle not yet done
};
