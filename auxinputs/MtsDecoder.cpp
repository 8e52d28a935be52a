#include "auxinputs/MtsDecoder.h"

namespace {

// The first header byte has these bits set; the second has bit 7 set.
constexpr std::uint8_t HEADER_FIRST_BITS = 0xA2;
constexpr std::uint8_t HIGH_BIT = 0x80;
// In the first header byte: a data packet (bit 12 of the word), recording
// (bit 14) and the high bit of the payload length (bit 8).
constexpr std::uint8_t HEADER_DATA = 0x10;
constexpr std::uint8_t HEADER_RECORDING = 0x40;
constexpr std::uint8_t HEADER_LENGTH_HIGH = 0x01;
// In a channel's first byte: a lambda channel of two words (bit 14).
constexpr std::uint8_t CHANNEL_LAMBDA = 0x40;

bool IsHeaderStart(std::uint8_t byte)
{
    return (byte & HEADER_FIRST_BITS) == HEADER_FIRST_BITS;
}

// The low seven bits of a byte, and a word's 7-bit halves joined.
int Low7(std::uint8_t byte)
{
    return byte & 0x7F;
}

}  // namespace

void CMtsDecoder::Reset()
{
    m_packet.clear();
    m_nExpected = 0;
    m_replay.clear();
    m_nDropped = 0;
}

void CMtsDecoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<MtsPacket>& packets)
{
    for (std::size_t i = 0; i < size; ++i) {
        m_replay.push_back(data[i]);
        while (!m_replay.empty()) {
            const std::uint8_t byte = m_replay.back();
            m_replay.pop_back();
            if (Accept(byte, packets))
                continue;
            // The packet broke at this byte: a header may start anywhere after
            // the false one, this byte included, so look at them all again.
            m_replay.push_back(byte);
            for (std::size_t k = m_packet.size(); k-- > 1;)
                m_replay.push_back(m_packet[k]);
            m_packet.clear();
            m_nExpected = 0;
            ++m_nDropped;
        }
    }
}

bool CMtsDecoder::Accept(std::uint8_t byte, std::vector<MtsPacket>& packets)
{
    if (m_packet.empty()) {
        if (IsHeaderStart(byte))
            m_packet.push_back(byte);
        return true;  // anything else is skipped while hunting
    }
    if (m_packet.size() == 1) {
        if ((byte & HIGH_BIT) == 0)
            return false;
        m_packet.push_back(byte);
        const std::size_t words = static_cast<std::size_t>(((m_packet[0] & HEADER_LENGTH_HIGH) << 7) | Low7(byte));
        m_nExpected = 2 + 2 * words;
    } else {
        if (byte & HIGH_BIT)
            return false;
        m_packet.push_back(byte);
    }
    if (m_packet.size() == m_nExpected)
        Finish(packets);
    return true;
}

void CMtsDecoder::Finish(std::vector<MtsPacket>& packets)
{
    MtsPacket packet;
    packet.bData = (m_packet[0] & HEADER_DATA) != 0;
    packet.bRecording = (m_packet[0] & HEADER_RECORDING) != 0;
    packet.payload.assign(m_packet.begin() + 2, m_packet.end());
    m_packet.clear();
    m_nExpected = 0;
    if (packet.bData && !ReadChannels(packet.payload, packet.channels)) {
        ++m_nDropped;
        return;
    }
    packets.push_back(std::move(packet));
}

bool CMtsDecoder::ReadChannels(const std::vector<std::uint8_t>& payload, std::vector<MtsChannel>& channels)
{
    channels.clear();
    if (payload.size() % 2 != 0)
        return false;
    for (std::size_t at = 0; at < payload.size(); at += 2) {
        const std::uint8_t b0 = payload[at];
        const std::uint8_t b1 = payload[at + 1];
        MtsChannel channel;
        if (b0 & CHANNEL_LAMBDA) {
            if (at + 4 > payload.size())
                return false;  // its second word is missing
            channel.bLambda = true;
            channel.function = (b0 >> 2) & 0x07;
            channel.multiplier = ((b0 & 0x01) << 7) | Low7(b1);
            at += 2;
            channel.value = ((payload[at] & 0x3F) << 7) | Low7(payload[at + 1]);
        } else {
            channel.value = ((b0 & 0x07) << 7) | Low7(b1);
        }
        channels.push_back(channel);
    }
    return true;
}
