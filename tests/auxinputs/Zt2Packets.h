// ZT-2 packets for tests: sync bytes 00 01 02 and ten data bytes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

inline std::vector<std::uint8_t> Zt2Packet(const std::array<std::uint8_t, 10>& data)
{
    std::vector<std::uint8_t> packet = {0x00, 0x01, 0x02};
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

// The data bytes of an engine at 3000 RPM: AFR 14.7, 300 degC, period 384,
// MAP word 100, TPS 64 %, user 2.50 V.
inline constexpr std::array<std::uint8_t, 10> DATA_3000_RPM = {0x93, 0x2C, 0x01, 0x80, 0x01,
                                                               0x64, 0x00, 0x40, 0x80, 0x00};

// The 3000-RPM packet followed by the next packet's sync bytes.
inline std::vector<std::uint8_t> Stream3000Rpm()
{
    std::vector<std::uint8_t> stream = Zt2Packet(DATA_3000_RPM);
    stream.insert(stream.end(), {0x00, 0x01, 0x02});
    return stream;
}

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> joined;
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}
