// MTS packets for tests, built from the stream's description: a header word
// and payload words, high byte first, 7 bits of each byte used.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using MtsBytes = std::vector<std::uint8_t>;

// A header for a payload of words words; data packet or query answer.
inline MtsBytes MtsHeader(int words, bool bData = true, bool bRecording = false)
{
    const std::uint8_t b0 = static_cast<std::uint8_t>(0xA2 | (bData ? 0x10 : 0) | (bRecording ? 0x40 : 0) |
                                                      ((words >> 7) & 0x01));
    return {b0, static_cast<std::uint8_t>(0x80 | (words & 0x7F))};
}

// A lambda channel: function, AFR multiplier in tenths, L.
inline MtsBytes MtsLambda(int function, int multiplier, int l)
{
    return {static_cast<std::uint8_t>(0x40 | ((function & 0x07) << 2) | ((multiplier >> 7) & 0x01)),
            static_cast<std::uint8_t>(multiplier & 0x7F),
            static_cast<std::uint8_t>((l >> 7) & 0x3F), static_cast<std::uint8_t>(l & 0x7F)};
}

// An auxiliary channel: a 10-bit sample.
inline MtsBytes MtsAux(int sample)
{
    return {static_cast<std::uint8_t>((sample >> 7) & 0x07), static_cast<std::uint8_t>(sample & 0x7F)};
}

inline MtsBytes MtsJoin(std::initializer_list<MtsBytes> parts)
{
    MtsBytes joined;
    for (const MtsBytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A data packet of the given channels (their words counted from their bytes).
inline MtsBytes MtsDataPacket(std::initializer_list<MtsBytes> channels, bool bRecording = false)
{
    MtsBytes payload = MtsJoin(channels);
    MtsBytes packet = MtsHeader(static_cast<int>(payload.size() / 2), true, bRecording);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// The answer to the names query: 8 characters a device, padded with blanks.
inline MtsBytes MtsNamesAnswer(std::initializer_list<std::string> names)
{
    MtsBytes payload;
    for (const std::string& name : names) {
        std::string padded = name;
        padded.resize(8, ' ');
        payload.insert(payload.end(), padded.begin(), padded.end());
    }
    MtsBytes packet = MtsHeader(static_cast<int>(payload.size() / 2), false);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}
