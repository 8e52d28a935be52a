/*
 * Feed sorts each byte by comparing its arrival span with the one before: it is joined to the
 * frame being read, skipped as the rest of a cut frame, or starts a new frame. Expire cuts a frame
 * when time passes with no byte, and Reset clears every state after a purge.
 */
#include "protocols/SSM1Framer.h"

namespace {

constexpr std::uint64_t US_PER_MS = 1000;

// Clamped at zero, so spans that overlap count as no gap: Later(300, 350) is 0.
std::uint64_t Later(std::uint64_t a, std::uint64_t b)
{
    return a > b ? a - b : 0;
}

}  // namespace

// Stored in microseconds to match ByteArrival: a 60 ms gap limit becomes 60000.
CSSM1Framer::CSSM1Framer(std::uint32_t gapLimitMs, std::uint32_t frameRestMs)
    : m_gapLimitUs(gapLimitMs * US_PER_MS), m_frameRestUs(frameRestMs * US_PER_MS)
{
}

void CSSM1Framer::Reset()
{
    m_nHave = 0;
    m_nRest = 0;
    m_bLost = false;
    m_bHaveLast = false;
}

// Two bytes held of three wants 1; a cut with 2 missing wants 2; with no frame known, only 1 byte,
// since only its timing can show whether it starts one.
int CSSM1Framer::BytesWanted() const
{
    if (m_nHave > 0)
        return static_cast<int>(m_frame.size()) - m_nHave;
    if (m_nRest > 0)
        return m_nRest;
    return 1;
}

CSSM1Framer::Step CSSM1Framer::Start(std::uint8_t byte)
{
    m_frame[0] = byte;
    m_nHave = 1;
    return Step::Taken;
}

CSSM1Framer::Step CSSM1Framer::Feed(std::uint8_t byte, const ByteArrival& arrival)
{
    if (!m_bHaveLast) {
        m_bHaveLast = true;
        m_last = arrival;
        return Start(byte);
    }
    // With the previous byte at {100, 300} and this one at {350, 900}, the shortest gap is 50 and
    // the longest 800.
    const std::uint64_t shortestGapUs = Later(arrival.fromUs, m_last.toUs);
    const std::uint64_t longestGapUs = Later(arrival.toUs, m_last.fromUs);
    m_last = arrival;

    // While lost, bytes are skipped until one comes after a silence longer than the frame-rest
    // time.
    if (m_bLost) {
        if (shortestGapUs <= m_frameRestUs)
            return Step::Dropped;
        m_bLost = false;
        return Start(byte);
    }
    if (m_nHave > 0) {
        // Holding 2 of 3 bytes leaves 1 missing; the byte that came after the gap is then judged
        // as that rest or as a new start.
        if (longestGapUs > m_gapLimitUs) {
            m_nRest = static_cast<int>(m_frame.size()) - m_nHave;
            m_nHave = 0;
            AfterCut(byte, arrival, shortestGapUs, longestGapUs);
            return Step::Cut;
        }
        m_frame[static_cast<std::size_t>(m_nHave++)] = byte;
        if (m_nHave < static_cast<int>(m_frame.size()))
            return Step::Taken;
        m_nHave = 0;
        return Step::Frame;
    }
    if (m_nRest > 0)
        return AfterCut(byte, arrival, shortestGapUs, longestGapUs);
    return Start(byte);
}

CSSM1Framer::Step CSSM1Framer::AfterCut(std::uint8_t byte, const ByteArrival& arrival, std::uint64_t shortestGapUs,
                                        std::uint64_t longestGapUs)
{
    if (shortestGapUs > m_frameRestUs) {
        // The ECU left the frame and went on after a silence.
        m_nRest = 0;
        return Start(byte);
    }
    // Even at its latest this byte follows within the rest time, so it is taken as part of the cut
    // frame.
    if (longestGapUs <= m_frameRestUs) {
        --m_nRest;
        return Step::Dropped;
    }
    // Waited too long in the line to say which: the rest or a new start.
    m_nRest = 0;
    m_bLost = true;
    m_lostSinceUs = arrival.toUs;
    return Step::Dropped;
}

// Turns a partly read frame into missing rest, as a gap in Feed does.
bool CSSM1Framer::Expire(std::uint64_t nowUs)
{
    if (m_nHave == 0 || nowUs < JoinDeadlineUs())
        return false;
    m_nRest = static_cast<int>(m_frame.size()) - m_nHave;
    m_nHave = 0;
    return true;
}
