/*
 * A three-state machine whose state stays in the decoder between calls, so a mark cut off at the
 * end of one read is finished by the next.
 */
#include "serial/ParityMarks.h"

#include "serial/ILine.h"

namespace {
constexpr std::uint8_t MARK_BYTE = 0xFF;
}

std::uint32_t CParityMarkDecoder::Decode(const std::uint8_t* raw, std::size_t count,
                                         std::vector<std::uint8_t>& data)
{
    std::uint32_t events = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = raw[i];
        switch (m_state) {
        case State::Data:
            if (byte == MARK_BYTE)
                m_state = State::Mark;
            else
                data.push_back(byte);
            break;
        case State::Mark:
            if (byte == 0x00) {
                m_state = State::MarkZero;
                break;
            }
            // 0xFF 0xFF is an escaped 0xFF; anything else cannot come from
            // the driver, so both bytes are kept rather than lost.
            data.push_back(MARK_BYTE);
            if (byte != MARK_BYTE)
                data.push_back(byte);
            m_state = State::Data;
            break;
        case State::MarkZero:
            // Third byte of a mark: 0x00 is a break and adds no data; anything else is an errored
            // byte, so FF 00 41 gives EV_ERR and keeps 0x41.
            if (byte == 0x00) {
                events |= EV_BREAK;
            } else {
                events |= EV_ERR;
                data.push_back(byte);
            }
            m_state = State::Data;
            break;
        }
    }
    return events;
}
