/*
 * Plays the ECU side of SSM1 on a FakeLine. Each 4-byte write seen through the write hook is
 * decoded as a command. The reply is scheduled onto the line as paced 3-byte frames: address high,
 * address low, data. m_mutex guards all state; the setters, queries and hook take it, and the
 * Locked helpers expect it held. A command first cuts the running stream after its current frame.
 * It then schedules the lag frames and m_nFramesPerCommand frames of the new address.
 */
#include "tests/protocols/SSM1TestEcu.h"

#include <algorithm>
#include <utility>

CSSM1TestEcu::CSSM1TestEcu(FakeLine& line) : m_line(line)
{
    m_line.SetWriteHook([this](FakeLine&, const FakeLine::WriteRecord& write) { OnWrite(write); });
}

CSSM1TestEcu::~CSSM1TestEcu()
{
    // Clears the hook so the line cannot call OnWrite on a destroyed object.
    m_line.SetWriteHook(nullptr);
}

void CSSM1TestEcu::SetByte(int address, std::uint8_t value)
{
    std::lock_guard lock(m_mutex);
    // Addresses wrap to 16 bits, so 0x12345 stores at 0x2345.
    m_memory[address & 0xFFFF] = value;
}

std::uint8_t CSSM1TestEcu::Byte(int address) const
{
    std::lock_guard lock(m_mutex);
    return m_memory[address & 0xFFFF];
}

void CSSM1TestEcu::SetCountingAddress(int address)
{
    std::lock_guard lock(m_mutex);
    m_nCountingAddress = address;
}

std::uint64_t CSSM1TestEcu::CountingFrameStartUs(std::uint8_t data, std::uint64_t notBeforeUs) const
{
    std::lock_guard lock(m_mutex);
    // Entry i was sent with data i & 0xFF, so stepping by 256 visits only frames that carried
    // data; data 5 checks entries 5, 261, 517.
    for (std::size_t i = data; i < m_countingStartsUs.size(); i += 256)
        if (m_countingStartsUs[i] >= notBeforeUs)
            return m_countingStartsUs[i];
    return 0;
}

void CSSM1TestEcu::SetLagFrames(int frames)
{
    std::lock_guard lock(m_mutex);
    m_nLagFrames = frames;
}

void CSSM1TestEcu::SetFramesPerCommand(int frames)
{
    std::lock_guard lock(m_mutex);
    m_nFramesPerCommand = frames;
}

void CSSM1TestEcu::SetSilent(bool bSilent)
{
    std::lock_guard lock(m_mutex);
    m_bSilent = bSilent;
}

void CSSM1TestEcu::IgnoreCommands(int count)
{
    std::lock_guard lock(m_mutex);
    m_nIgnore = count;
}

void CSSM1TestEcu::SetStallInFrames(int everyFrames, int afterBytes, std::uint64_t stallUs)
{
    std::lock_guard lock(m_mutex);
    m_nStallEvery = everyFrames;
    m_nStallAfter = afterBytes;
    m_stallUs = stallUs;
}

void CSSM1TestEcu::LoseBytes(int count)
{
    std::lock_guard lock(m_mutex);
    m_nLose = count;
}

void CSSM1TestEcu::SetWrongAddress(bool bWrong)
{
    std::lock_guard lock(m_mutex);
    m_bWrongAddress = bWrong;
}

void CSSM1TestEcu::StreamFrom(std::uint64_t startUs, int address)
{
    std::lock_guard lock(m_mutex);
    m_nAddress = address;
    ScheduleLocked(startUs, address, address);
}

std::uint64_t CSSM1TestEcu::CutStreamLocked(std::uint64_t atUs)
{
    // Nothing to cut when no stream was started or its last frame has ended by atUs; the line is
    // then free at atUs.
    if (!m_bStreaming || m_frameEndsUs.empty() || atUs >= m_frameEndsUs.back())
        return atUs;
    // The frame in progress at atUs is finished; what would follow is not
    // sent, nothing of a stream that has not begun.
    const std::uint64_t freeAt = atUs <= m_streamStartUs
                                     ? m_streamStartUs
                                     : *std::upper_bound(m_frameEndsUs.begin(), m_frameEndsUs.end(), atUs);
    // upper_bound gives the end of the frame in progress (ends 300, 600, 900 and atUs 450 give
    // 600); bytes scheduled after it are removed.
    m_line.DropBytesAfter(freeAt);
    return freeAt;
}

void CSSM1TestEcu::ScheduleLocked(std::uint64_t startUs, int lagAddress, int address)
{
    m_frameEndsUs.clear();
    m_streamStartUs = startUs;
    std::uint64_t at = startUs;
    // A pending loss applies to this stream only and is then cleared.
    int lose = std::exchange(m_nLose, 0);
    auto addFrame = [&](int asked) {
        // Flipping the top bit turns an asked 0x1234 into 0x9234.
        const int a = m_bWrongAddress ? asked ^ 0x8000 : asked;
        // Frames are counted from 1: with every 3, frames 3, 6 and 9 stall.
        const bool bStall = m_nStallEvery > 0 && (m_frameEndsUs.size() + 1) % m_nStallEvery == 0;
        std::uint8_t data = m_memory[a & 0xFFFF];
        if (a == m_nCountingAddress) {
            // The data byte is this frame's index in m_countingStartsUs, cut to 8 bits.
            data = static_cast<std::uint8_t>(m_countingStartsUs.size());
            m_countingStartsUs.push_back(at);
        }
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>((a >> 8) & 0xFF), static_cast<std::uint8_t>(a & 0xFF),
                                      bStall ? static_cast<std::uint8_t>(~data) : data};
        for (int i = 0; i < 3; ++i) {
            if (bStall && i == m_nStallAfter)
                at += m_stallUs;
            // A lost byte is not scheduled, but time still advances one byte, so the bytes after
            // it keep their timing.
            if (lose > 0) {
                --lose;
                at += m_line.ByteTimeUs();  // on the wire all the same
                continue;
            }
            at = m_line.SchedulePaced(at, {bytes[i]});
        }
        // Kept so a later command can cut the stream after this frame.
        m_frameEndsUs.push_back(at);
    };
    for (int i = 0; i < m_nLagFrames; ++i)
        addFrame(lagAddress);
    for (int i = 0; i < m_nFramesPerCommand; ++i)
        addFrame(address);
    m_bStreaming = true;
}

void CSSM1TestEcu::OnWrite(const FakeLine::WriteRecord& write)
{
    std::lock_guard lock(m_mutex);
    // Only 4-byte writes are commands; other writes, and every write while silent, leave the
    // stream running.
    if (m_bSilent || write.bytes.size() != 4)
        return;
    if (m_nIgnore > 0) {
        --m_nIgnore;
        return;
    }
    // The command takes effect once its last byte is in: start plus 4 byte times.
    const std::uint64_t inAt = write.timeUs + write.bytes.size() * m_line.ByteTimeUs();
    // The cut comes before the command byte is checked, so even an unknown command ends the stream
    // after its current frame.
    const std::uint64_t freeAt = CutStreamLocked(inAt);
    const int address = write.bytes[1] * 256 + write.bytes[2];
    const int previous = m_nAddress;
    switch (write.bytes[0]) {
    case 0x12:
        m_bStreaming = false;
        return;
    case 0xAA:
        // Stores the byte, then streams that address as a read does.
        m_memory[address] = write.bytes[3];
        break;
    case 0x78:
    case 0x00:
        break;
    default:
        return;
    }
    m_nAddress = address;
    // Lag frames repeat the previous address only while m_bStreaming is set; otherwise they
    // already carry the new address.
    ScheduleLocked(freeAt, m_bStreaming ? previous : address, address);
}
