/*
 * Supplies the real poll timer: the tick count for time, and a rest on an event that Stop sets,
 * ending it at once.
 */
#include "auxinputs/PollTimer.h"

#include "auxinputs/WorkerEvent.h"
#include "platform/TickCount.h"

namespace {

class CTickPollTimer final : public IPollTimer {
public:
    std::uint32_t NowMs() override { return GetTickCount(); }
    bool Rest(std::uint32_t ms) override { return m_stop.Wait(ms); }
    // The event stays set, so every later Rest also ends at once until Reset clears it.
    void Stop() override { m_stop.Set(); }
    void Reset() override { m_stop.Reset(); }

private:
    CWorkerEvent m_stop;
};

}  // namespace

std::unique_ptr<IPollTimer> CreatePollTimer()
{
    return std::make_unique<CTickPollTimer>();
}
