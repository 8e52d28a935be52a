/*
 * Feeds CParityMarkDecoder parity-marked byte streams and checks the data and event bits it
 * returns. 0xFF 0xFF becomes one 0xFF of data. 0xFF 0x00 x keeps x and raises EV_ERR. 0xFF 0x00
 * 0x00 is a break that is dropped and raises EV_BREAK. After 0xFF, any other byte leaves both
 * bytes as data. Each case runs whole, byte by byte and split at every point, so a partial mark
 * must carry across Decode calls; Reset drops it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "serial/ILine.h"
#include "serial/ParityMarks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One stream: the raw bytes as read, the data expected out, and the OR of the expected event bits.
struct MarkCase {
    const char* name;
    Bytes raw;
    Bytes data;
    std::uint32_t events;
};

const MarkCase MARK_CASES[] = {
    {"plain", {0x14, 0x0B, 0x2A}, {0x14, 0x0B, 0x2A}, 0},
    {"escaped 0xFF", {0xFF, 0xFF, 0x01, 0xFF, 0xFF}, {0xFF, 0x01, 0xFF}, 0},
    {"parity error keeps its byte", {0x14, 0xFF, 0x00, 0x0B, 0x2A}, {0x14, 0x0B, 0x2A}, EV_ERR},
    {"error on a 0xFF byte", {0xFF, 0x00, 0xFF}, {0xFF}, EV_ERR},
    {"break", {0x01, 0xFF, 0x00, 0x00, 0x02}, {0x01, 0x02}, EV_BREAK},
    {"break and error", {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x55}, {0x55}, EV_BREAK | EV_ERR},
    {"zero bytes are data", {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, 0},
    {"unknown escape kept", {0xFF, 0x41}, {0xFF, 0x41}, 0},
};

class ParityMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(ParityMarks, WholeStream)
{
    const MarkCase& c = GetParam();
    CParityMarkDecoder decoder;
    Bytes data;
    // Decode appends the data to the vector and returns the events found in this call.
    EXPECT_EQ(decoder.Decode(c.raw.data(), c.raw.size(), data), c.events);
    EXPECT_EQ(data, c.data);
}

TEST_P(ParityMarks, OneByteAtATime)
{
    const MarkCase& c = GetParam();
    CParityMarkDecoder decoder;
    Bytes data;
    std::uint32_t events = 0;
    // Events are ORed together because each call reports only what it saw itself.
    for (std::uint8_t byte : c.raw)
        events |= decoder.Decode(&byte, 1, data);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(data, c.data);
}

TEST_P(ParityMarks, SplitAtEveryBoundary)
{
    const MarkCase& c = GetParam();
    // split runs from 0 to the size inclusive, so both an empty first call and an empty second
    // call are covered.
    for (std::size_t split = 0; split <= c.raw.size(); ++split) {
        CParityMarkDecoder decoder;
        Bytes data;
        std::uint32_t events = decoder.Decode(c.raw.data(), split, data);
        events |= decoder.Decode(c.raw.data() + split, c.raw.size() - split, data);
        EXPECT_EQ(events, c.events) << "split at " << split;
        EXPECT_EQ(data, c.data) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ParityMarks, testing::ValuesIn(MARK_CASES),
                         [](const testing::TestParamInfo<MarkCase>& info) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character in a case name becomes '_'.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(ParityMarksReset, ForgetsAHalfReceivedMark)
{
    CParityMarkDecoder decoder;
    Bytes data;
    const std::uint8_t start[] = {0xFF, 0x00};
    // 0xFF 0x00 on its own is a mark still waiting for its third byte.
    decoder.Decode(start, sizeof start, data);
    decoder.Reset();
    const std::uint8_t next[] = {0x00, 0x07};
    // After Reset, the 0x00 that would have completed a break is plain data, so there is no event
    // and both bytes pass through.
    EXPECT_EQ(decoder.Decode(next, sizeof next, data), 0u);
    EXPECT_EQ(data, (Bytes{0x00, 0x07}));
}

}  // namespace
