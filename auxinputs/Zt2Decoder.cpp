#include "auxinputs/Zt2Decoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Boost arrives in tenths of psi, vacuum (bit 15 set) in tenths of inHg; one
// inHg is 0.4911541 psi, and the sign makes it a pressure below atmosphere.
constexpr double VACUUM_INHG_TO_PSI = -0.4911541;

std::uint16_t Word(const std::uint8_t* low)
{
    return static_cast<std::uint16_t>(low[0] | (low[1] << 8));
}

}  // namespace

void CZt2Decoder::Reset()
{
    m_frame[DATA_BYTES] = 0;
    m_frame[DATA_BYTES + 1] = 0;
    m_frame[DATA_BYTES + 2] = 0;
    m_nSync = DATA_BYTES;
    m_nPending = 0;
}

int CZt2Decoder::ReadLength() const
{
    // While hunting, one byte at a time; within a packet, the rest of the data
    // and the next packet's sync bytes in one read.
    return m_nSync >= DATA_BYTES ? 1 : FRAME_BYTES - m_nSync;
}

bool CZt2Decoder::Decode(int n, Zt2Reading& reading)
{
    n = std::min(n, ReadLength());
    if (n <= 0)
        return false;

    if (m_nSync >= DATA_BYTES) {
        if (m_frame[m_nSync] == m_nSync - DATA_BYTES) {
            if (++m_nSync == FRAME_BYTES)
                m_nSync = 0;
        } else {
            // Keep hunting from the 0x01: a data byte of 0x00 is common, the
            // pair 01 02 much less so.
            m_nSync = DATA_BYTES + 1;
        }
        return false;
    }

    m_nSync += n;
    if (m_nSync < DATA_BYTES)
        return false;
    for (int position = DATA_BYTES; position < m_nSync; ++position) {
        if (m_frame[position] != position - DATA_BYTES) {
            m_nSync = DATA_BYTES;
            return false;
        }
    }
    if (m_nSync < FRAME_BYTES)
        return false;  // trailing sync incomplete: hunt on, drop this packet
    m_nSync = 0;
    reading = RawValues(m_frame.data());
    return true;
}

void CZt2Decoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<Zt2Reading>& readings)
{
    while (size > 0) {
        const std::size_t room = static_cast<std::size_t>(ReadLength() - m_nPending);
        const std::size_t count = std::min(room, size);
        std::memcpy(ReadBuffer() + m_nPending, data, count);
        m_nPending += static_cast<int>(count);
        data += count;
        size -= count;
        if (m_nPending == ReadLength())
            EndRead(readings);
    }
}

void CZt2Decoder::EndRead(std::vector<Zt2Reading>& readings)
{
    const int n = m_nPending;
    m_nPending = 0;
    Zt2Reading reading;
    if (Decode(n, reading))
        readings.push_back(reading);
}

Zt2Reading CZt2Decoder::RawValues(const std::uint8_t* data)
{
    Zt2Reading reading;
    reading.raw[0] = data[0];
    reading.raw[1] = Word(data + 1);
    reading.raw[2] = Word(data + 3);
    reading.raw[3] = MapRaw(Word(data + 5));
    reading.raw[4] = data[7];
    reading.raw[5] = data[8];
    return reading;
}

std::int32_t CZt2Decoder::MapRaw(std::uint16_t word)
{
    if ((word & 0x8000) == 0)
        return word;
    // Truncated toward zero, then its 16-bit two's complement form.
    const auto vacuum = static_cast<std::int32_t>((word & 0x7FFF) * VACUUM_INHG_TO_PSI);
    return vacuum & 0xFFFF;
}
