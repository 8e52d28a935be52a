/*
 * Keeps the protocol's queue two poll cycles deep: Fill queues whole cycles from the schedule,
 * noting each cycle's end as a running count of bytes asked for; Received counts answered bytes,
 * drops cycles it has reached the end of, and fills again.
 */
#include "protocols/SSM1PollFeeder.h"

#include "definitions/Definitions.h"
#include "protocols/ProtocolSSM1.h"

namespace {

// The cycle running and the next one.
constexpr std::size_t CYCLES_AHEAD = 2;

}  // namespace

CSSM1PollFeeder::CSSM1PollFeeder(CProtocolSSM1& protocol, HWND hWndTarget, CSSM1PollSchedule& schedule)
    : m_protocol(protocol), m_hWndTarget(hWndTarget), m_schedule(schedule)
{
}

bool CSSM1PollFeeder::Fill()
{
    bool bAll = true;
    while (m_cycleEnds.size() < CYCLES_AHEAD) {
        for (const PollStep& step : m_schedule.NextCycle()) {
            if (m_protocol.StreamParameter(step.pParameter, step.nSamples, m_hWndTarget)) {
                // Only queued steps count: 5 samples of a 2-byte value add 10.
                m_nQueued += static_cast<long>(step.nSamples) * step.pParameter->ReadByteCount();
            } else {
                m_pRefused = step.pParameter;
                bAll = false;
            }
        }
        m_cycleEnds.push_back(m_nQueued);
    }
    return bAll;
}

bool CSSM1PollFeeder::Received()
{
    ++m_nReceived;
    while (!m_cycleEnds.empty() && m_nReceived >= m_cycleEnds.front())
        m_cycleEnds.pop_front();
    return Fill();
}
