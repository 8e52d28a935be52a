// What the simulated ECU does with each command and what it sends next, free
// of ports, threads and clocks so it can be driven step by step.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "tools/ecusim/EcuCommand.h"
#include "tools/ecusim/EcuFaults.h"
#include "tools/ecusim/EcuMemoryImage.h"

// The next thing on the wire: a frame (3 bytes), a short frame (2), noise (3),
// or nothing (0) while the ECU is silent.
struct EcuFrame {
    std::array<std::uint8_t, 3> bytes{};
    int count = 0;
    bool pauseAfter = false;  // keep the line quiet for a while afterwards
};

// What a memory reset byte holds when the reset failed.
constexpr std::uint8_t ECU_RESET_FAILED = 0xFF;

class CEcuResponder {
public:
    void Apply(const EcuCommand& command);
    // The frame to send now; elapsedMs since power-up moves the live values.
    EcuFrame NextFrame(std::uint32_t elapsedMs);

    bool IsAnswering() const { return m_bAnswering; }
    std::uint16_t AnsweredAddress() const { return m_nAddress; }

    CEcuMemoryImage& Memory() { return m_memory; }
    const CEcuMemoryImage& Memory() const { return m_memory; }
    EcuFaults& Faults() { return m_faults; }
    const EcuFaults& Faults() const { return m_faults; }
    void SetLiveValues(bool bMoving) { m_bLiveValues = bMoving; }

private:
    void Store(std::uint16_t address, std::uint8_t data);

    CEcuMemoryImage m_memory;
    EcuFaults m_faults;
    std::minstd_rand m_noise;  // fixed seed: a failing run can be repeated
    std::uint16_t m_nAddress = 0;
    bool m_bAnswering = false;  // silent from power-up until the first command
    bool m_bLiveValues = true;
};
