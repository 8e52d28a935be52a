/*
 * Turns the user's Fast, Normal and Slow rates into poll cycles. The constructor fixes the dwell k
 * and the Slow period N once; NextCycle builds each cycle from them, its counter rotating which
 * Slow values are due, and CycleFrames and SamplePeriodSeconds derive the timing from k and N.
 */
#include "protocols/SSM1PollSchedule.h"

#include <algorithm>

#include "definitions/Definitions.h"

CSSM1PollSchedule::CSSM1PollSchedule(std::vector<PollEntry> entries) : m_entries(std::move(entries))
{
    // A lone one-byte value is streamed in requests of ALONE_SAMPLES samples.
    m_bAlone = m_entries.size() == 1 && m_entries.front().pParameter->ReadByteCount() == 1;
    if (m_bAlone) {
        m_nDwell = ALONE_SAMPLES;
        return;
    }
    int nFast = 0, nSlow = 0, normalFrames = 0, slowFrames = 0;
    for (const PollEntry& e : m_entries) {
        const PollRate rate = RateOf(e);
        nFast += rate == PollRate::Fast;
        nSlow += rate == PollRate::Slow;
        if (rate == PollRate::Normal)
            normalFrames += SwitchFrames(e.pParameter);
        else if (rate == PollRate::Slow)
            slowFrames += SwitchFrames(e.pParameter);
    }
    // Slow values only: nothing else wants the line, they are read each cycle.
    if (nSlow == static_cast<int>(m_entries.size()))
        return;
    // N depends on the cycle and the cycle on the Slow values it carries:
    // twice round settles it, as each is at most a few frames.
    int cycleFrames = CYCLE_FRAMES;
    for (int pass = 0; pass < 2; ++pass) {
        // Example: one Fast, two one-byte Normal (6 frames), one one-byte Slow (3): N = 237 / 47 =
        // 5, slowShare = 1, left = 40, k = 38, C = 47, and pass 1 repeats it.
        m_nSlowEvery = std::max(1, SLOW_PERIOD_FRAMES / std::max(1, cycleFrames));
        const int slowShare = nSlow ? (slowFrames + m_nSlowEvery - 1) / m_nSlowEvery : 0;
        if (nFast > 0) {
            const int left = CYCLE_FRAMES - normalFrames - slowShare;
            // MIN_DWELL_SAMPLES holds even when Normal values fill the cycle, so C can then exceed
            // CYCLE_FRAMES.
            m_nDwell = std::max(MIN_DWELL_SAMPLES, left / nFast - (SWITCH_FRAMES - 1));
        }
        cycleFrames = nFast * (m_nDwell + SWITCH_FRAMES - 1) + normalFrames + slowShare;
    }
}

PollRate CSSM1PollSchedule::RateOf(const PollEntry& entry) const
{
    // A Fast value wider than a byte is Normal everywhere rates are used here.
    if (entry.rate == PollRate::Fast && entry.pParameter->ReadByteCount() > 1)
        return PollRate::Normal;
    return entry.rate;
}

int CSSM1PollSchedule::SwitchFrames(const ParameterDef* pParameter) const
{
    // A command per byte: a 2-byte value costs 6 frames.
    return SWITCH_FRAMES * pParameter->ReadByteCount();
}

std::vector<PollStep> CSSM1PollSchedule::NextCycle()
{
    std::vector<PollStep> fast, others;
    // With N = 3 and three Slow values, cycle 0 takes the first, cycle 1 the third, cycle 2 the
    // second: one each cycle.
    int nSlowSeen = 0;
    for (const PollEntry& e : m_entries) {
        const PollRate rate = RateOf(e);
        if (m_bAlone || rate == PollRate::Fast) {
            fast.push_back({e.pParameter, m_nDwell});
        } else if (rate == PollRate::Normal) {
            others.push_back({e.pParameter, 1});
        } else {
            // The i-th Slow value in the cycles where i is due.
            if ((nSlowSeen + m_nCycle) % m_nSlowEvery == 0)
                others.push_back({e.pParameter, 1});
            ++nSlowSeen;
        }
    }
    ++m_nCycle;
    if (fast.empty())
        return others;
    // Each Fast dwell followed by its share of the others, so that the time
    // between two dwells of a Fast value stays even.
    std::vector<PollStep> steps;
    std::size_t next = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        steps.push_back(fast[i]);
        // With 2 Fast values and 5 others, the first dwell is followed by others 0 to 1, the
        // second by 2 to 4.
        const std::size_t until = others.size() * (i + 1) / fast.size();
        for (; next < until; ++next)
            steps.push_back(others[next]);
    }
    return steps;
}

double CSSM1PollSchedule::CycleFrames() const
{
    if (m_bAlone)
        return m_nDwell;
    // Slow values count 1/N of their frames, the average over N cycles.
    double frames = 0;
    for (const PollEntry& e : m_entries) {
        const PollRate rate = RateOf(e);
        if (rate == PollRate::Fast)
            frames += m_nDwell + SWITCH_FRAMES - 1;
        else if (rate == PollRate::Normal)
            frames += SwitchFrames(e.pParameter);
        else
            frames += static_cast<double>(SwitchFrames(e.pParameter)) / m_nSlowEvery;
    }
    return frames;
}

double CSSM1PollSchedule::SamplePeriodSeconds(const ParameterDef* pParameter) const
{
    const double cycleSeconds = CycleFrames() * FRAME_SECONDS;
    for (const PollEntry& e : m_entries) {
        if (e.pParameter != pParameter)
            continue;
        switch (RateOf(e)) {
        case PollRate::Fast:
            // With C = 47 frames (about 0.79 s) and k = 38, a sample every 21 ms. Alone, m_nDwell
            // frames over m_nDwell samples is one frame.
            return cycleSeconds / m_nDwell;
        case PollRate::Normal:
            return m_bAlone ? FRAME_SECONDS : cycleSeconds;
        case PollRate::Slow:
            return m_bAlone ? FRAME_SECONDS : cycleSeconds * m_nSlowEvery;
        }
    }
    return 0;
}
