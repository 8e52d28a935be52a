#include "tests/protocols/SSM1TestEcu.h"

#include <vector>

CSSM1TestEcu::CSSM1TestEcu(FakeLine& line) : m_line(line)
{
    m_line.SetWriteHook([this](FakeLine&, const FakeLine::WriteRecord& write) { OnWrite(write); });
}

CSSM1TestEcu::~CSSM1TestEcu()
{
    m_line.SetWriteHook(nullptr);
}

void CSSM1TestEcu::SetByte(int address, std::uint8_t value)
{
    std::lock_guard lock(m_mutex);
    m_memory[address & 0xFFFF] = value;
}

std::uint8_t CSSM1TestEcu::Byte(int address) const
{
    std::lock_guard lock(m_mutex);
    return m_memory[address & 0xFFFF];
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

void CSSM1TestEcu::StreamFrom(std::uint64_t startUs, int address)
{
    std::lock_guard lock(m_mutex);
    m_nAddress = address;
    ScheduleLocked(startUs, address, address);
}

std::uint64_t CSSM1TestEcu::CutStreamLocked(std::uint64_t atUs)
{
    if (!m_bStreaming || atUs >= m_streamEndUs)
        return atUs;
    const std::uint64_t frame = FrameTimeUs();
    std::uint64_t freeAt = m_streamStartUs;
    if (atUs > m_streamStartUs)
        freeAt = m_streamStartUs + ((atUs - m_streamStartUs) / frame + 1) * frame;
    m_line.DropBytesAfter(freeAt);
    return freeAt;
}

void CSSM1TestEcu::ScheduleLocked(std::uint64_t startUs, int lagAddress, int address)
{
    std::vector<std::uint8_t> bytes;
    auto addFrame = [&](int a) {
        bytes.push_back(static_cast<std::uint8_t>((a >> 8) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(a & 0xFF));
        bytes.push_back(m_memory[a & 0xFFFF]);
    };
    for (int i = 0; i < m_nLagFrames; ++i)
        addFrame(lagAddress);
    for (int i = 0; i < m_nFramesPerCommand; ++i)
        addFrame(address);
    m_bStreaming = true;
    m_streamStartUs = startUs;
    m_streamEndUs = m_line.SchedulePaced(startUs, bytes);
}

void CSSM1TestEcu::OnWrite(const FakeLine::WriteRecord& write)
{
    std::lock_guard lock(m_mutex);
    if (m_bSilent || write.bytes.size() != 4)
        return;
    if (m_nIgnore > 0) {
        --m_nIgnore;
        return;
    }
    const std::uint64_t inAt = write.timeUs + write.bytes.size() * m_line.ByteTimeUs();
    const std::uint64_t freeAt = CutStreamLocked(inAt);
    const int address = write.bytes[1] * 256 + write.bytes[2];
    const int previous = m_nAddress;
    switch (write.bytes[0]) {
    case 0x12:
        m_bStreaming = false;
        return;
    case 0xAA:
        m_memory[address] = write.bytes[3];
        break;
    case 0x78:
    case 0x00:
        break;
    default:
        return;
    }
    m_nAddress = address;
    ScheduleLocked(freeAt, m_bStreaming ? previous : address, address);
}
