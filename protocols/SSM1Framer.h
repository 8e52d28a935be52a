// Cuts the received bytes into three-byte frames. A frame has no marker and
// no checksum, so the time between bytes is the only guard: each byte of a
// frame must follow the one before within the gap limit. A longer gap cuts
// the frame; the bytes still missing of it are dropped while they follow
// within the frame-rest time, and a byte after a longer silence starts a new
// frame. Arrivals are spans (ByteArrival): joining is judged by the longest
// gap they allow and a new start by the shortest, so bytes whose arrival the
// line could not see are never joined across a gap that may have been there.
// No line, no clock of its own: the worker feeds it.
#pragma once

#include <cstdint>

#include "protocols/SSM1Messages.h"
#include "serial/ILine.h"

class CSSM1Framer {
public:
    enum class Step {
        Taken,    // the byte belongs to the frame being read
        Frame,    // the byte completed a frame: Frame() holds it
        Dropped,  // the rest of a cut frame, or a byte while no frame start is known
        Cut,      // a gap before the byte cut the frame being read; the byte
                  // itself was then taken as the frame's rest or a new start
    };

    CSSM1Framer(std::uint32_t gapLimitMs, std::uint32_t frameRestMs);

    Step Feed(std::uint8_t byte, const ByteArrival& arrival);
    // No byte came up to nowUs: cuts the frame being read once no byte can
    // join it any more. True when it did.
    bool Expire(std::uint64_t nowUs);
    // After a purge: the next byte starts a frame.
    void Reset();

    const SSM1Frame& Frame() const { return m_frame; }
    bool InFrame() const { return m_nHave > 0; }
    // When the last byte fed (of a whole frame: its last byte) came.
    const ByteArrival& LastArrival() const { return m_last; }
    // A byte that comes later than this cannot join the frame being read.
    std::uint64_t JoinDeadlineUs() const { return m_last.fromUs + m_gapLimitUs; }
    // How many bytes the next read may take without running past a frame.
    int BytesWanted() const;
    // The stream cannot be cut into frames until a silence realigns it.
    bool IsLost() const { return m_bLost; }
    std::uint64_t LostSinceUs() const { return m_lostSinceUs; }

private:
    // The first byte after a cut: the frame's rest, a new start, or unknown.
    Step AfterCut(std::uint8_t byte, const ByteArrival& arrival, std::uint64_t shortestGapUs,
                  std::uint64_t longestGapUs);
    Step Start(std::uint8_t byte);

    const std::uint64_t m_gapLimitUs;
    const std::uint64_t m_frameRestUs;
    SSM1Frame m_frame{};
    int m_nHave = 0;          // bytes of the frame being read
    int m_nRest = 0;          // bytes still missing of a cut frame
    bool m_bLost = false;
    std::uint64_t m_lostSinceUs = 0;
    bool m_bHaveLast = false;  // m_last holds the byte before
    ByteArrival m_last;
};
