// The MTS stream decoder on its own: bytes in, packets out, however the bytes
// are cut into pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "auxinputs/MtsDecoder.h"
#include "tests/auxinputs/MtsPackets.h"

namespace {

// Each call uses a new decoder, so the whole, byte-by-byte and split runs of one case share no
// state. Packets from every piece collect in one vector in the order they are completed.
std::vector<MtsPacket> Decode(const std::vector<MtsBytes>& pieces)
{
    CMtsDecoder decoder;
    // Reset comes before the first Feed, as it does in every test here.
    decoder.Reset();
    std::vector<MtsPacket> packets;
    for (const MtsBytes& piece : pieces)
        decoder.Feed(piece.data(), piece.size(), packets);
    return packets;
}

// Only the fields named here are set, and the rest keep their defaults. Expected channels
// therefore compare equal to decoded ones field by field.
MtsChannel Lambda(int function, int multiplier, int l)
{
    return {.bLambda = true, .function = function, .multiplier = multiplier, .value = l};
}

// Only the sample is set. Every other field, bLambda included, keeps its default, so the
// expectation can be told apart from a lambda channel.
MtsChannel Aux(int sample)
{
    return {.value = sample};
}

// What a test expects of one packet.
struct Expected {
    // Defaults to a data packet. Answer clears it, and ExpectPackets then compares the payload as
    // text.
    bool bData = true;
    std::vector<MtsChannel> channels;
    std::string payload;  // query answers: the payload as text
    bool bRecording = false;
};

Expected Data(std::vector<MtsChannel> channels, bool bRecording = false)
{
    Expected expected;
    expected.channels = std::move(channels);
    expected.bRecording = bRecording;
    return expected;
}

// An answer expects no channels, so the decoder must give a query answer an empty channel list and
// keep its bytes in payload.
Expected Answer(std::string payload)
{
    Expected expected;
    expected.bData = false;
    expected.payload = std::move(payload);
    return expected;
}

// On a count mismatch the ASSERT returns from this helper only. The calling test records the
// failure and goes on to its next way of feeding, and `how` names which one failed.
void ExpectPackets(const std::vector<MtsPacket>& packets, const std::vector<Expected>& expected, const std::string& how)
{
    ASSERT_EQ(packets.size(), expected.size()) << how;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].bData, expected[i].bData) << how << ", packet " << i;
        EXPECT_EQ(packets[i].bRecording, expected[i].bRecording) << how << ", packet " << i;
        EXPECT_EQ(packets[i].channels, expected[i].channels) << how << ", packet " << i;
        // The payload is compared only for query answers. For data packets the decoded channels
        // carry the meaning.
        if (!expected[i].bData) {
            EXPECT_EQ(std::string(packets[i].payload.begin(), packets[i].payload.end()), expected[i].payload)
                << how << ", packet " << i;
        }
    }
}

struct Case {
    const char* what;
    MtsBytes stream;
    std::vector<Expected> packets;
};

// Each case is a stream and the packets it must yield. The cases with broken input must yield only
// the whole packets that follow the damage.
std::vector<Case> Cases()
{
    // The payload is 12 bytes: the lambda channel's 4 bytes plus four auxiliary channels of 2
    // bytes each. That makes 6 words, so the header's second byte is 0x86.
    const MtsBytes chain = MtsDataPacket({MtsLambda(0, 147, 500), MtsAux(0), MtsAux(512), MtsAux(1023), MtsAux(77)});
    const Expected chainPacket = Data({Lambda(0, 147, 500), Aux(0), Aux(512), Aux(1023), Aux(77)});
    // L is 8191, the largest value that fits: 6 high bits plus 7 low bits, 63 × 128 + 127.
    const MtsBytes second = MtsDataPacket({MtsLambda(0, 147, 8191)});
    const Expected secondPacket = Data({Lambda(0, 147, 8191)});

    std::vector<Case> cases = {
        {"an LC-1 and four auxiliary inputs", chain, {chainPacket}},
        {"lambda and auxiliary channels mixed along the chain",
         MtsDataPacket({MtsAux(1), MtsLambda(0, 147, 0), MtsLambda(0, 64, 4096), MtsAux(1000), MtsAux(2)}),
         {Data({Aux(1), Lambda(0, 147, 0), Lambda(0, 64, 4096), Aux(1000), Aux(2)})}},
        {"the multiplier's high bit", MtsDataPacket({MtsLambda(0, 255, 1)}), {Data({Lambda(0, 255, 1)})}},
        {"a recording chain", MtsDataPacket({MtsAux(5)}, true), {Data({Aux(5)}, true)}},
        {"an empty data packet", MtsHeader(0), {Data({})}},
        {"packets back to back", MtsJoin({chain, second, chain}), {chainPacket, secondPacket, chainPacket}},
        {"the answer to the names query", MtsNamesAnswer({"AUX-4", "LC-1"}), {Answer("AUX-4   LC-1    ")}},
        {"garbage before the first header", MtsJoin({{0x00, 0x13, 0x7F, 0xA2, 0x05, 0x80}, chain}), {chainPacket}},
        {"a false header start right before the real one", MtsJoin({{0xB2}, chain}), {chainPacket}},
        {"a packet cut inside its payload, then a whole one",
         MtsJoin({MtsBytes(chain.begin(), chain.begin() + 7), second}), {secondPacket}},
        {"a packet cut inside its header, then a whole one", MtsJoin({{chain[0]}, second}), {secondPacket}},
        {"a length that claims more than was sent",
         MtsJoin({MtsHeader(9), MtsLambda(0, 147, 500), MtsAux(3), second}), {secondPacket}},
        {"a length that ends inside a lambda channel",
         MtsJoin({MtsHeader(1), MtsLambda(0, 147, 500), MtsAux(3), second}), {secondPacket}},
        {"a payload byte with bit 7 set",
         MtsJoin({MtsHeader(2), {0x01, 0x02, 0x83, 0x04}, second}), {secondPacket}},
    };
    // Every function code, with what L then means.
    const int detail[8] = {1000, 209, 0, 0, 35, 12, 9, 4095};
    // Each value of the 3-bit function field is covered. The detail value only has to come back
    // unchanged.
    for (int function = 0; function < 8; ++function) {
        cases.push_back({"function code", MtsDataPacket({MtsLambda(function, 147, detail[function])}),
                         {Data({Lambda(function, 147, detail[function])})}});
    }
    // 129 words need the length's high bit.
    Case longPacket{"129 auxiliary words", MtsHeader(129), {Data({})}};
    // 129 is 0x81, so bit 0 of the first header byte holds the length's high bit and the second
    // byte is 0x81. The largest sample, 128 × 7 = 896, still fits in 10 bits.
    for (int i = 0; i < 129; ++i) {
        const MtsBytes word = MtsAux(i * 7);
        longPacket.stream.insert(longPacket.stream.end(), word.begin(), word.end());
        // The expected channel list grows along with the stream. It starts empty because Data({})
        // was given.
        longPacket.packets[0].channels.push_back(Aux(i * 7));
    }
    cases.push_back(longPacket);
    return cases;
}

}  // namespace

// Each case is fed in three ways: whole, one byte per Feed, and split in two at every position. A
// 14-byte stream, for example, gets 15 splits.
TEST(MtsDecoder, HowTheBytesArriveDoesNotMatter)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        ExpectPackets(Decode({c.stream}), c.packets, "whole");
        std::vector<MtsBytes> oneByOne;
        for (std::uint8_t byte : c.stream)
            oneByOne.push_back({byte});
        ExpectPackets(Decode(oneByOne), c.packets, "byte by byte");
        // The split point runs up to the size itself, so an empty head and an empty tail are both
        // fed.
        for (std::size_t at = 0; at <= c.stream.size(); ++at) {
            const MtsBytes head(c.stream.begin(), c.stream.begin() + at);
            const MtsBytes tail(c.stream.begin() + at, c.stream.end());
            ExpectPackets(Decode({head, tail}), c.packets, "split at " + std::to_string(at));
        }
    }
}

TEST(MtsDecoder, CountsWhatItDrops)
{
    const MtsBytes good = MtsDataPacket({MtsAux(1)});
    CMtsDecoder decoder;
    decoder.Reset();
    std::vector<MtsPacket> packets;
    // The header claiming one word ends inside the lambda channel after it. The header claiming
    // four words runs into the last good packet's header. Both are dropped, and all three good
    // packets still come out.
    const MtsBytes stream = MtsJoin({good, MtsHeader(1), MtsLambda(0, 147, 1), good, MtsHeader(4), good});
    decoder.Feed(stream.data(), stream.size(), packets);
    EXPECT_EQ(packets.size(), 3u);
    EXPECT_EQ(decoder.DroppedPackets(), 2u);
    // Reset also zeroes the drop count.
    decoder.Reset();
    EXPECT_EQ(decoder.DroppedPackets(), 0u);
}

TEST(MtsDecoder, ResetForgetsAPacketInProgress)
{
    const MtsBytes packet = MtsDataPacket({MtsAux(700), MtsAux(701)});
    CMtsDecoder decoder;
    decoder.Reset();
    std::vector<MtsPacket> packets;
    // These 4 bytes are the header and the first auxiliary word.
    decoder.Feed(packet.data(), 4, packets);
    decoder.Reset();
    // The rest of the old packet is payload without a header: skipped.
    decoder.Feed(packet.data() + 4, packet.size() - 4, packets);
    EXPECT_TRUE(packets.empty());
    // The whole packet decodes, and its second channel is 701. Nothing left from the cut packet
    // has mixed into it.
    decoder.Feed(packet.data(), packet.size(), packets);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].channels[1].value, 701);
}
