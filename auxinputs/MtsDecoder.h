// The MTS serial stream decoder: packets of a header word and payload words,
// 16 bits each, high byte first, no checksum. Both header bytes have bit 7
// set and every payload byte has it clear, which is all there is to find the
// packet boundaries by; a packet broken by a byte with bit 7 set is dropped
// and the hunt for a header starts again from the byte after the false start.
//
// Bytes go in as they arrive, in pieces of any size; whole packets come out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a lambda channel's sensor is doing: the function code of its first word.
enum MtsFunction : int {
    MTS_FUNCTION_LAMBDA = 0,       // a reading: lambda = 0.5 + 0.001 * L
    MTS_FUNCTION_O2 = 1,           // L is the oxygen content in 0.1 %
    MTS_FUNCTION_FREE_AIR_CAL = 2, // free-air calibration in progress
    MTS_FUNCTION_CAL_NEEDED = 3,   // free-air calibration needed
    MTS_FUNCTION_WARM_UP = 4,      // heater warming the sensor up
    MTS_FUNCTION_HEATER_CAL = 5,   // heater calibration
    MTS_FUNCTION_ERROR = 6,        // L is an error code
    MTS_FUNCTION_RESERVED = 7,
};

// One channel of a data packet, in chain order.
struct MtsChannel {
    bool bLambda = false;  // two words: function, multiplier and L; otherwise one auxiliary word
    int function = MTS_FUNCTION_LAMBDA;  // lambda only
    int multiplier = 0;                  // lambda only: the AFR multiplier in tenths (147 is 14.7)
    int value = 0;                       // lambda: L (13 bits); auxiliary: the 10-bit sample

    bool operator==(const MtsChannel&) const = default;
};

struct MtsPacket {
    bool bData = false;       // a data packet; otherwise the answer to a query
    bool bRecording = false;  // the chain is recording
    std::vector<std::uint8_t> payload;  // the payload bytes as received
    std::vector<MtsChannel> channels;   // data packets: the payload read as channels
};

class CMtsDecoder {
public:
    // The length field holds 8 bits: at most 255 payload words.
    static constexpr std::size_t MAX_PACKET_BYTES = 2 + 2 * 255;

    // Forgets a packet in progress and hunts for a header.
    void Reset();

    // Bytes as they arrive; every whole packet is appended to packets. A data
    // packet whose payload does not read as channels (it ends inside a
    // lambda channel) is dropped.
    void Feed(const std::uint8_t* data, std::size_t size, std::vector<MtsPacket>& packets);

    // Packets begun and then dropped since the last Reset.
    std::uint64_t DroppedPackets() const { return m_nDropped; }

    // Reads a data packet's payload as channels; false when it ends inside a
    // lambda channel, or the payload has an odd number of bytes.
    static bool ReadChannels(const std::vector<std::uint8_t>& payload, std::vector<MtsChannel>& channels);

private:
    // False when byte breaks the packet in progress; nothing is kept then.
    bool Accept(std::uint8_t byte, std::vector<MtsPacket>& packets);
    void Finish(std::vector<MtsPacket>& packets);

    std::vector<std::uint8_t> m_packet;  // the packet in progress, from its header on
    std::size_t m_nExpected = 0;         // its whole length, once the header is in
    std::vector<std::uint8_t> m_replay;  // bytes to look at again after a drop, last first
    std::uint64_t m_nDropped = 0;
};
