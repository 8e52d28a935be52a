// The ZT-2 decoder on arbitrary bytes and read boundaries: the first byte of
// each step says how many bytes the next read brings and whether it ends
// early, the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "auxinputs/Zt2Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CZt2Decoder decoder;
    decoder.Reset();
    std::vector<Zt2Reading> readings;
    while (size > 0) {
        const std::uint8_t step = *data++;
        --size;
        const std::size_t count = std::min<std::size_t>(step & 0x1F, size);
        decoder.Feed(data, count, readings);
        data += count;
        size -= count;
        if (step & 0x80)
            decoder.EndRead(readings);
        const int position = decoder.SyncPosition();
        if (position < 0 || position >= CZt2Decoder::FRAME_BYTES)
            std::abort();
        const int length = decoder.ReadLength();
        if (length < 1 || position + length > CZt2Decoder::FRAME_BYTES)
            std::abort();
    }
    for (const Zt2Reading& reading : readings) {
        // Eight-bit channels stay eight bits, sixteen-bit ones sixteen.
        for (int channel : {0, 4, 5})
            if (reading.raw[channel] < 0 || reading.raw[channel] > 0xFF)
                std::abort();
        for (int channel : {1, 2, 3})
            if (reading.raw[channel] < 0 || reading.raw[channel] > 0xFFFF)
                std::abort();
    }
    return 0;
}
