/*
 * Tells the command kinds apart by first byte and cuts four-byte commands out of the received byte
 * stream. Feed keeps the partial command between calls and returns it, stamped with its first
 * byte's time, once the fourth byte arrives.
 */
#include "tools/ecusim/EcuCommand.h"

#include "tools/ecusim/EcuTiming.h"

EcuCommandKind EcuCommand::Kind() const
{
    switch (bytes[0]) {
    case ECU_CMD_READ:
        return bytes[3] == 0 ? EcuCommandKind::Read : EcuCommandKind::Verify;
    case ECU_CMD_WRITE:
        return EcuCommandKind::Write;
    case ECU_CMD_STOP:
        return EcuCommandKind::Stop;
    default:
        return EcuCommandKind::Probe;
    }
}

bool IsEcuCommandByte(std::uint8_t byte)
{
    return byte == ECU_CMD_READ || byte == ECU_CMD_WRITE || byte == ECU_CMD_STOP ||
           byte == ECU_CMD_PROBE;
}

std::optional<EcuReceivedCommand> CEcuCommandAssembler::Feed(std::uint8_t byte,
                                                             EcuClock::time_point at)
{
    // A pause longer than ECU_COMMAND_BYTE_GAP_MS drops the partial command, so this byte may
    // start a new one.
    if (m_nHave > 0 && at - m_lastByteAt > ECU_COMMAND_BYTE_GAP_MS)
        m_nHave = 0;
    m_lastByteAt = at;
    if (m_nHave == 0) {
        if (!IsEcuCommandByte(byte))
            return std::nullopt;
        m_partial.firstByteAt = at;
    }
    m_partial.command.bytes[m_nHave++] = byte;
    if (m_nHave < 4)
        return std::nullopt;
    m_nHave = 0;
    return m_partial;
}
