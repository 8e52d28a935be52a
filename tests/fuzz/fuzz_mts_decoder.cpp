// The MTS decoder on arbitrary bytes cut into arbitrary pieces: the first
// byte of each step says how many stream bytes the piece holds. Whatever comes
// out must be a packet the stream could have carried.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "auxinputs/MtsDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMtsDecoder decoder;
    decoder.Reset();
    std::vector<MtsPacket> packets;
    std::size_t fed = 0;
    while (size > 0) {
        const std::size_t count = std::min<std::size_t>(*data++, --size);
        decoder.Feed(data, count, packets);
        data += count;
        size -= count;
        fed += count;
    }
    std::size_t out = 0;
    for (const MtsPacket& packet : packets) {
        out += 2 + packet.payload.size();
        if (packet.payload.size() % 2 != 0 || packet.payload.size() > CMtsDecoder::MAX_PACKET_BYTES - 2)
            std::abort();
        for (std::uint8_t byte : packet.payload)
            if (byte & 0x80)
                std::abort();
        if (!packet.bData && !packet.channels.empty())
            std::abort();
        for (const MtsChannel& channel : packet.channels) {
            const int limit = channel.bLambda ? 8191 : 1023;
            if (channel.value < 0 || channel.value > limit || channel.function < 0 || channel.function > 7 ||
                channel.multiplier < 0 || channel.multiplier > 255)
                std::abort();
        }
    }
    if (out > fed)
        std::abort();
    return 0;
}
