// The 64 KiB memory of the simulated ECU, filled as the first vehicle's ECU
// would hold it: live values, trouble codes, status bits and learned maps.
#pragma once

#include <array>
#include <cstdint>

class CEcuMemoryImage {
public:
    CEcuMemoryImage() { Fill(); }

    // Back to the state at power-up: codes set, maps learned, engine idling.
    void Fill();
    // Moves the live values to where a car on a short drive cycle would have
    // them after elapsedMs; everything else is left alone.
    void Animate(std::uint32_t elapsedMs);

    std::uint8_t Get(std::uint16_t address) const { return m_bytes[address]; }
    void Set(std::uint16_t address, std::uint8_t value) { m_bytes[address] = value; }

private:
    void FillTroubleCodes();
    void FillLearnedMaps();

    std::array<std::uint8_t, 0x10000> m_bytes{};
};
