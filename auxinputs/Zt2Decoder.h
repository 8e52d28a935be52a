// The ZT-2 stream decoder: packets of the synchronisation bytes 00 01 02 and
// ten data bytes, back to back. A packet is accepted only when the
// synchronisation bytes of the packet after it arrive intact, so m_frame holds
// the ten data bytes at 0..9 and the next packet's sync bytes at 10..12.
//
// The decoder works in reads: it says how many bytes the next read should
// fetch (ReadLength) and where to put them (ReadBuffer); Decode takes what the
// read delivered. A packet whose trailing sync bytes come in two reads is
// dropped on purpose, so where a read ends matters. Feed and EndRead model
// that for callers that have bytes rather than reads: Feed completes reads of
// the asked length, EndRead ends one early (a read that timed out).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Raw values of one accepted packet, in channel order.
struct Zt2Reading {
    static constexpr int CHANNELS = 6;
    std::array<std::int32_t, CHANNELS> raw{};
};

class CZt2Decoder {
public:
    static constexpr int DATA_BYTES = 10;
    static constexpr int SYNC_BYTES = 3;
    static constexpr int FRAME_BYTES = DATA_BYTES + SYNC_BYTES;

    // Hunts for the sync bytes from the start; a worker does this when it starts.
    void Reset();

    // The length of the next read and where it goes (m_frame at m_nSync).
    int ReadLength() const;
    std::uint8_t* ReadBuffer() { return m_frame.data() + m_nSync; }

    // A read put n bytes at ReadBuffer(). True when a packet was accepted;
    // its raw values are then in reading.
    bool Decode(int n, Zt2Reading& reading);

    // Bytes as they arrive; every accepted packet is appended to readings.
    void Feed(const std::uint8_t* data, std::size_t size, std::vector<Zt2Reading>& readings);
    // The read in progress ends with what Feed gave it so far.
    void EndRead(std::vector<Zt2Reading>& readings);

    int SyncPosition() const { return m_nSync; }

    // The raw channel values of the ten data bytes of a packet.
    static Zt2Reading RawValues(const std::uint8_t* data);
    // The manifold pressure word: as is when bit 15 is clear; otherwise the
    // low 15 bits scaled into a negative reading, kept as 16-bit two's complement.
    static std::int32_t MapRaw(std::uint16_t word);

private:
    int m_nSync = DATA_BYTES;
    std::array<std::uint8_t, FRAME_BYTES> m_frame{};
    int m_nPending = 0;  // bytes Feed has put into the read in progress
};
