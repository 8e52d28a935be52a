// The framer alone: bytes with arrival spans in, frames out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocols/SSM1Framer.h"
#include "protocols/SSM1Line.h"

namespace {

constexpr std::uint64_t MS = 1000;
constexpr std::uint64_t BYTE_US = 5632;  // 11 bits at 1953 baud
constexpr std::uint64_t GAP_LIMIT_US = SSM1_BYTE_GAP_LIMIT_MS * MS;
constexpr std::uint64_t REST_US = SSM1_FRAME_REST_MS * MS;

using Step = CSSM1Framer::Step;

struct Fed {
    std::uint8_t byte;
    ByteArrival arrival;
};

// A byte the line watched come at atUs.
Fed At(std::uint64_t atUs, std::uint8_t byte)
{
    return {byte, {atUs, atUs}};
}

// A byte found waiting at toUs that came some time after fromUs.
Fed Waited(std::uint64_t fromUs, std::uint64_t toUs, std::uint8_t byte)
{
    return {byte, {fromUs, toUs}};
}

struct Outcome {
    std::vector<SSM1Frame> frames;
    int cuts = 0;
};

Outcome Feed(CSSM1Framer& framer, const std::vector<Fed>& bytes)
{
    Outcome out;
    for (const Fed& f : bytes) {
        const Step step = framer.Feed(f.byte, f.arrival);
        if (step == Step::Frame)
            out.frames.push_back(framer.Frame());
        if (step == Step::Cut)
            ++out.cuts;
    }
    return out;
}

// A stream of frames (0x14 0x21 data) from startUs, each byte BYTE_US after
// the one before.
std::vector<Fed> Frames(std::uint64_t startUs, int count, std::uint8_t data = 0x50)
{
    std::vector<Fed> out;
    std::uint64_t t = startUs;
    for (int i = 0; i < count; ++i)
        for (std::uint8_t b : {std::uint8_t{0x14}, std::uint8_t{0x21}, data})
            out.push_back(At(t += BYTE_US, b));
    return out;
}

std::vector<Fed> Join(std::vector<Fed> a, const std::vector<Fed>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const SSM1Frame GOOD{0x14, 0x21, 0x50};

TEST(SSM1Framer, BytesBackToBackMakeFrames)
{
    CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
    const Outcome out = Feed(framer, Frames(0, 4));
    EXPECT_EQ(out.frames, std::vector<SSM1Frame>(4, GOOD));
    EXPECT_EQ(out.cuts, 0);
    EXPECT_FALSE(framer.InFrame());
}

// An ECU that stops after two bytes of a frame and goes on with the third:
// a gap up to the limit is a slow adapter, beyond it the frame is cut, its
// third byte dropped, and the frames after it are whole again.
TEST(SSM1Framer, GapInsideAFrameAroundTheLimit)
{
    struct Case {
        std::uint64_t gapUs;
        bool bCut;
    };
    const Case cases[] = {
        {BYTE_US, false},
        {GAP_LIMIT_US - MS, false},
        {GAP_LIMIT_US, false},
        {GAP_LIMIT_US + 1, true},
        {GAP_LIMIT_US + 10 * MS, true},
        {160 * MS, true},
        {180 * MS, true},
        {REST_US, true},
    };
    for (const Case& c : cases) {
        CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
        const std::vector<Fed> bytes =
            Join({At(0, 0x14), At(BYTE_US, 0x21), At(BYTE_US + c.gapUs, 0x50)}, Frames(BYTE_US + c.gapUs, 3));
        const Outcome out = Feed(framer, bytes);
        const std::string name = std::to_string(c.gapUs) + " us";
        EXPECT_EQ(out.cuts, c.bCut ? 1 : 0) << name;
        // Every frame made is a true one: none joins bytes across the gap.
        EXPECT_EQ(out.frames, std::vector<SSM1Frame>(c.bCut ? 3 : 4, GOOD)) << name;
    }
}

// A partial frame, then a silence longer than the frame rest: the ECU left
// the frame, and the next byte starts a new one.
TEST(SSM1Framer, SilenceLongerThanTheRestStartsANewFrame)
{
    struct Case {
        const char* name;
        std::vector<Fed> partial;
    };
    const Case cases[] = {
        {"one byte", {At(0, 0x14)}},
        {"two bytes", {At(0, 0x14), At(BYTE_US, 0x21)}},
    };
    for (const Case& c : cases) {
        CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
        const std::uint64_t lastUs = c.partial.back().arrival.toUs;
        // Told at the limit that nothing came: cut before the next byte.
        Feed(framer, c.partial);
        EXPECT_FALSE(framer.Expire(lastUs + GAP_LIMIT_US - 1)) << c.name;
        EXPECT_TRUE(framer.Expire(lastUs + GAP_LIMIT_US)) << c.name;
        const Outcome out = Feed(framer, Frames(lastUs + 250 * MS, 3));
        EXPECT_EQ(out.frames, std::vector<SSM1Frame>(3, GOOD)) << c.name;
    }
    // Without being told, the late byte itself cuts the frame.
    CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
    const Outcome out = Feed(framer, Join({At(0, 0x14), At(BYTE_US, 0x21)}, Frames(BYTE_US + 250 * MS, 3)));
    EXPECT_EQ(out.cuts, 1);
    EXPECT_EQ(out.frames, std::vector<SSM1Frame>(3, GOOD));
}

// Bytes the line found waiting: they came some time in a span. Within the
// gap limit they join; a longer span may hide a gap, so they are not joined,
// and when it may hide the frame rest too no frame start is known until a
// certain silence.
TEST(SSM1Framer, WaitedBytesAreNeverJoinedAcrossAGapTheyMayHide)
{
    {
        CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
        const Outcome out = Feed(framer, {Waited(0, GAP_LIMIT_US, 0x14), Waited(0, GAP_LIMIT_US, 0x21),
                                          Waited(0, GAP_LIMIT_US, 0x50)});
        EXPECT_EQ(out.frames, std::vector<SSM1Frame>{GOOD});
    }
    {
        // Waited longer than the limit: its frame is dropped whole, the
        // frames after it come whole.
        CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
        const std::uint64_t toUs = 150 * MS;
        const Outcome out =
            Feed(framer, Join({Waited(0, toUs, 0x14), Waited(0, toUs, 0x21), Waited(0, toUs, 0x50)}, Frames(toUs, 2)));
        EXPECT_EQ(out.cuts, 1);
        EXPECT_EQ(out.frames, std::vector<SSM1Frame>(2, GOOD));
        EXPECT_FALSE(framer.IsLost());
    }
    {
        // Two bytes of a frame and the third after 180 ms, all waiting when
        // the line looked 400 ms later: was the ECU silent for 200 ms, and
        // the third byte starts a frame, or not? Nothing is made of them,
        // nor of the stream until a certain silence.
        CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
        const std::uint64_t toUs = 400 * MS;
        Outcome out = Feed(framer, {Waited(0, toUs, 0x14), Waited(0, toUs, 0x21), Waited(0, toUs, 0x50)});
        out = Feed(framer, Frames(toUs, 3));
        EXPECT_TRUE(out.frames.empty());
        EXPECT_TRUE(framer.IsLost());
        EXPECT_EQ(framer.LostSinceUs(), toUs);
        out = Feed(framer, Frames(toUs + 9 * BYTE_US + REST_US + 1, 2));
        EXPECT_FALSE(framer.IsLost());
        EXPECT_EQ(out.frames, std::vector<SSM1Frame>(2, GOOD));
    }
}

TEST(SSM1Framer, ResetStartsAFrameWithTheNextByte)
{
    CSSM1Framer framer(SSM1_BYTE_GAP_LIMIT_MS, SSM1_FRAME_REST_MS);
    Feed(framer, {At(0, 0x00), At(BYTE_US, 0x14)});
    framer.Expire(BYTE_US + GAP_LIMIT_US);  // a cut frame with a byte still missing
    framer.Reset();
    EXPECT_EQ(framer.BytesWanted(), 1);
    const Outcome out = Feed(framer, Frames(BYTE_US + 2 * BYTE_US, 1));
    EXPECT_EQ(out.frames, std::vector<SSM1Frame>{GOOD});
}

}  // namespace
