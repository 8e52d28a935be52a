// Takes the driver's input marks out of received bytes. With PARMRK the tty
// layer sends a byte received with a parity or framing error as 0xFF 0x00 x,
// a break as 0xFF 0x00 0x00, and a real 0xFF as 0xFF 0xFF. Incremental: a
// mark split across reads is carried over to the next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CParityMarkDecoder {
public:
    // Appends the data bytes of raw to data and returns the EV_ERR/EV_BREAK
    // events found. The byte of a parity or framing error stays in the data,
    // as the platform delivers it, so that frames keep their length.
    std::uint32_t Decode(const std::uint8_t* raw, std::size_t count, std::vector<std::uint8_t>& data);
    // Forgets a half-received mark (after a purge).
    void Reset() { m_state = State::Data; }

private:
    enum class State { Data, Mark, MarkZero };
    State m_state = State::Data;
};
