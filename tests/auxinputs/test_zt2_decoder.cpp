// The ZT-2 decoder on its own: bytes in, readings out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "auxinputs/Zt2Decoder.h"
#include "tests/auxinputs/Zt2Packets.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds chunks; a chunk that ends with a pause ends the read in progress
// there, as a read that times out does.
std::vector<Zt2Reading> Decode(const std::vector<Bytes>& chunks, bool pauseBetween)
{
    // Each call builds and resets its own decoder, so the readings depend only on the chunks given
    // here and never on an earlier call.
    CZt2Decoder decoder;
    decoder.Reset();
    std::vector<Zt2Reading> readings;
    for (const Bytes& chunk : chunks) {
        // Readings from every chunk collect in the one vector, so its size at the end is the
        // number of packets published over the whole stream.
        decoder.Feed(chunk.data(), chunk.size(), readings);
        if (pauseBetween)
            decoder.EndRead(readings);
    }
    return readings;
}

// Splits the stream into two reads at `at`. At 0 or at the stream's size one of them is empty, and
// the callers loop over both ends on purpose.
std::vector<Bytes> SplitAt(const Bytes& stream, std::size_t at)
{
    return {Bytes(stream.begin(), stream.begin() + at), Bytes(stream.begin() + at, stream.end())};
}

}  // namespace

TEST(Zt2Decoder, PacketAt3000RpmGivesItsRawValues)
{
    // One chunk and no pause: sync, ten data bytes and trailing sync all arrive together, so
    // exactly one reading is expected.
    const std::vector<Zt2Reading> readings = Decode({Stream3000Rpm()}, false);
    ASSERT_EQ(readings.size(), 1u);
    // The six raw values are compared as integers, before any scaling to channel units.
    EXPECT_EQ(readings[0].raw, (std::array<std::int32_t, 6>{0x93, 0x012C, 0x0180, 0x0064, 0x40, 0x80}));
}

TEST(Zt2Decoder, HowTheBytesArriveDoesNotMatterWithoutPauses)
{
    const Bytes stream = Stream3000Rpm();
    std::vector<Bytes> oneByOne;
    for (std::uint8_t byte : stream)
        oneByOne.push_back({byte});
    EXPECT_EQ(Decode(oneByOne, false).size(), 1u) << "byte by byte";
    // Every split point from 0 to the full length, both ends included, must give the same single
    // reading when no read ends between the halves.
    for (std::size_t at = 0; at <= stream.size(); ++at) {
        const std::vector<Zt2Reading> readings = Decode(SplitAt(stream, at), false);
        ASSERT_EQ(readings.size(), 1u) << "split at " << at;
        // Checking one word of the reading shows the two halves were joined in order, not just
        // that something was published.
        EXPECT_EQ(readings[0].raw[2], 0x0180) << "split at " << at;
    }
}

TEST(Zt2Decoder, AReadEndingInsideTheTrailingSyncDropsThePacket)
{
    // The stream is 3 sync bytes, 10 data bytes, 3 trailing sync bytes. A
    // read that ends early within the data is completed by the next read; one
    // that ends at or inside the trailing sync leaves it in two reads.
    const Bytes stream = Stream3000Rpm();
    for (std::size_t at = 0; at <= stream.size(); ++at) {
        // Split points 13, 14 and 15 fall after the last data byte (3 + 10 = 13) but before the
        // trailing sync is complete. At 0 the first read is empty, and at 16 the whole stream is
        // in the first read, so both of those publish.
        const bool splitsTrailingSync = at >= 13 && at <= 15;
        EXPECT_EQ(Decode(SplitAt(stream, at), true).size(), splitsTrailingSync ? 0u : 1u) << "read ends at " << at;
    }
}

TEST(Zt2Decoder, TheNextPacketAfterASplitTrailingSyncIsPublished)
{
    Bytes stream = Stream3000Rpm();
    const Bytes next = Zt2Packet({0x88, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    stream.insert(stream.end(), next.begin() + 3, next.end());  // its sync is the first one's trailer
    stream.insert(stream.end(), {0x00, 0x01, 0x02});
    // At 14 the first read ends after the trailer's 00, and the first packet is dropped. The
    // second read starts with 01 02, the rest of that sync, and from there the decoder locks on to
    // the 0x88 packet.
    const std::vector<Zt2Reading> readings = Decode(SplitAt(stream, 14), true);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].raw[0], 0x88);
}

TEST(Zt2Decoder, HuntsPastStrayAndCorruptedBytes)
{
    const Bytes stream3000 = Stream3000Rpm();
    // Sync and data without the trailer: the last three bytes are cut off.
    const Bytes packet = Bytes(stream3000.begin(), stream3000.end() - 3);
    // Data and trailer without the leading sync: the first three bytes are skipped.
    const Bytes dataAndTrailer = Bytes(stream3000.begin() + 3, stream3000.end());
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t published;
    } cases[] = {
        {"stray byte before the first 0x00", Join({{0xFF}, stream3000}), 1},
        {"noise before the stream", Join({{0x01, 0x00, 0x02, 0x07, 0x00}, stream3000}), 1},
        // After a wrong byte the hunt waits for 01 02, not 00 01 02.
        {"stray byte, then 01 02 without the 00", Join({{0xFF, 0x01, 0x02}, dataAndTrailer}), 1},
        {"01 02 at the very start is not a sync", Join({{0x01, 0x02}, dataAndTrailer}), 0},
        {"corrupted trailing sync", Join({packet, {0x00, 0x01, 0x03}}), 0},
        {"missing trailing sync", packet, 0},
        {"corrupted trailing sync, then two good packets", Join({packet, {0x00, 0x05, 0x02}, packet, stream3000}), 2},
    };
    // Each case runs through its own fresh decoder, so the hunt state of one case cannot carry
    // into the next.
    for (const Case& c : cases)
        EXPECT_EQ(Decode({c.stream}, false).size(), c.published) << c.what;
}

TEST(Zt2Decoder, PacketsBackToBackAreEachPublished)
{
    Bytes stream = Zt2Packet({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (std::uint8_t afr = 2; afr <= 5; ++afr) {
        const Bytes packet = Zt2Packet({afr, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    stream.insert(stream.end(), {0x00, 0x01, 0x02});
    const std::vector<Zt2Reading> readings = Decode({stream}, false);
    ASSERT_EQ(readings.size(), 5u);
    // raw[0] carries the first data byte, so the values 1 to 5 prove both the order and that no
    // packet was skipped.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readings[i].raw[0], i + 1);
}

TEST(Zt2Decoder, ManifoldPressureWord)
{
    struct Case {
        std::uint16_t word;
        std::int32_t raw;
    } cases[] = {
        {0x0000, 0},
        {0x0064, 100},
        {0x7FFF, 0x7FFF},
        {0x8000, 0},                       // no vacuum
        {0x8064, (-49) & 0xFFFF},          // 100 x -0.4911541 = -49.1154
        {0x8001, 0},                       // -0.49 truncates to 0
        {0xFFFF, (-16093) & 0xFFFF},       // 32767 x -0.4911541 = -16093.7
    };
    // MapRaw is static and is tested word by word. For example, 0x8064 has the high bit set and
    // low bits 100. 100 x -0.4911541 = -49.1154, which truncates to -49, and the result is masked
    // to 16 bits.
    for (const Case& c : cases)
        EXPECT_EQ(CZt2Decoder::MapRaw(c.word), c.raw) << std::hex << c.word;
}

TEST(Zt2Decoder, ResetStartsTheHuntAgain)
{
    CZt2Decoder decoder;
    decoder.Reset();
    std::vector<Zt2Reading> readings;
    const Bytes stream = Stream3000Rpm();
    // Eight bytes are the three sync bytes and five data bytes, so the decoder is inside a packet
    // when Reset comes.
    decoder.Feed(stream.data(), 8, readings);  // inside the data
    EXPECT_LT(decoder.SyncPosition(), CZt2Decoder::DATA_BYTES);
    decoder.Reset();
    EXPECT_EQ(decoder.SyncPosition(), CZt2Decoder::DATA_BYTES);
    // While hunting, the read length is 1: the sync is looked for one byte at a time.
    EXPECT_EQ(decoder.ReadLength(), 1);
    // Fed again from its first byte, the stream gives exactly one reading, so nothing from before
    // the Reset is kept.
    decoder.Feed(stream.data(), stream.size(), readings);
    EXPECT_EQ(readings.size(), 1u);
}

TEST(Zt2Decoder, ReadLengthFollowsThePosition)
{
    CZt2Decoder decoder;
    decoder.Reset();
    std::vector<Zt2Reading> readings;
    const std::uint8_t sync[] = {0x00, 0x01, 0x02};
    for (std::uint8_t byte : sync) {
        EXPECT_EQ(decoder.ReadLength(), 1);
        decoder.Feed(&byte, 1, readings);
    }
    EXPECT_EQ(decoder.SyncPosition(), 0);
    // Once the sync is found, 13 bytes are still to come: ten data bytes plus the three trailing
    // sync bytes.
    EXPECT_EQ(decoder.ReadLength(), 13);
    const std::uint8_t data[4] = {};
    decoder.Feed(data, sizeof data, readings);
    decoder.EndRead(readings);
    // EndRead inside the data keeps the position: 13 - 4 = 9 bytes remain, and the next read
    // continues the packet.
    EXPECT_EQ(decoder.ReadLength(), 9);
}

TEST(Zt2Decoder, AnEmptyReadChangesNothing)
{
    CZt2Decoder decoder;
    decoder.Reset();
    Zt2Reading reading;
    // A read of length zero publishes nothing and leaves the decoder still hunting.
    EXPECT_FALSE(decoder.Decode(0, reading));
    EXPECT_EQ(decoder.SyncPosition(), CZt2Decoder::DATA_BYTES);
}
