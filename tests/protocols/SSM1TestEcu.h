// A small SSM1 ECU on the fake line for the protocol tests: a memory image,
// frames streamed back to back at the line rate for the address last asked
// for, writes stored, the stop command obeyed. Each command takes effect once
// its last byte is in and after the frame in progress.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/support/FakeLine.h"

class CSSM1TestEcu {
public:
    explicit CSSM1TestEcu(FakeLine& line);
    ~CSSM1TestEcu();

    void SetByte(int address, std::uint8_t value);
    std::uint8_t Byte(int address) const;
    // Frames of the previous address sent after a command before the new ones.
    void SetLagFrames(int frames);
    // Frames streamed per command; the ECU falls silent after them.
    void SetFramesPerCommand(int frames);
    // Ignore every command (an ECU that is off).
    void SetSilent(bool bSilent);
    // Ignore the next count commands, as if they were lost on the line; the
    // stream in progress goes on.
    void IgnoreCommands(int count);
    // Every everyFrames-th frame of a stream stalls for stallUs after its
    // first afterBytes bytes and then goes on with the rest; 0 frames: never.
    // A stalled frame carries its data byte inverted, so a value made from
    // it shows as such.
    void SetStallInFrames(int everyFrames, int afterBytes, std::uint64_t stallUs);
    // The stream that the next command starts comes without its first count
    // bytes, as if the line had lost them; the rest follows without a gap.
    void LoseBytes(int count);
    // Frames carry an address nobody asked for (the asked one with its top
    // bit flipped) and the byte held there.
    void SetWrongAddress(bool bWrong);
    // Frames of address carry, instead of the memory byte, a number that
    // goes up by one with every such frame the ECU starts (low 8 bits), so a
    // frame reported twice or skipped shows.
    void SetCountingAddress(int address);
    // When the first counting frame at or after notBeforeUs that carried data
    // began; 0 when none did.
    std::uint64_t CountingFrameStartUs(std::uint8_t data, std::uint64_t notBeforeUs) const;
    // Starts streaming address from startUs without any command.
    void StreamFrom(std::uint64_t startUs, int address);
    std::uint64_t FrameTimeUs() const { return 3 * m_line.ByteTimeUs(); }

private:
    void OnWrite(const FakeLine::WriteRecord& write);
    // Ends the stream after the frame in progress at atUs; returns when the
    // line is free for the next frame.
    std::uint64_t CutStreamLocked(std::uint64_t atUs);
    void ScheduleLocked(std::uint64_t startUs, int lagAddress, int address);

    FakeLine& m_line;
    mutable std::mutex m_mutex;
    std::array<std::uint8_t, 0x10000> m_memory{};
    int m_nLagFrames = 0;
    int m_nFramesPerCommand = 64;
    bool m_bSilent = false;
    int m_nIgnore = 0;
    int m_nLose = 0;
    bool m_bWrongAddress = false;
    bool m_bStreaming = false;
    int m_nAddress = 0;
    int m_nCountingAddress = -1;
    std::vector<std::uint64_t> m_countingStartsUs;  // by number
    int m_nStallEvery = 0;
    int m_nStallAfter = 0;
    std::uint64_t m_stallUs = 0;
    std::uint64_t m_streamStartUs = 0;
    std::vector<std::uint64_t> m_frameEndsUs;  // of the stream in progress
};
