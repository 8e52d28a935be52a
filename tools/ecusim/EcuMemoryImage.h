// The 64 KiB memory of the simulated ECU, filled as the first vehicle's ECU
// would hold it (or, given a vehicle profile, that vehicle's): live values,
// trouble codes, status bits and learned maps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "tools/ecusim/EcuVehicleProfile.h"

// Where a car on a short drive cycle is after some time: the one source of
// every moving value.
struct EcuDriveState {
    explicit EcuDriveState(std::uint32_t elapsedMs);

    double seconds;
    double drive;   // 0 at idle .. 1 at full speed and back
    double wobble;  // -1..1, quick
    double rpm;
    double throttlePct;
    double coolantC;
    bool bIdle;
};

class CEcuMemoryImage {
public:
    CEcuMemoryImage() { Fill(); }

    // Back to the state at power-up: codes set, maps learned, engine idling.
    void Fill();
    // Moves the live values to where a car on a short drive cycle would have
    // them after elapsedMs; everything else is left alone.
    void Animate(std::uint32_t elapsedMs);

    // Answers as the vehicle of `profile` from now on (none: the first
    // embedded vehicle, built in); the memory is filled anew.
    void SetVehicle(std::shared_ptr<const EcuVehicleProfile> profile);
    // The trouble code bits of the profile's vehicle, current or stored,
    // cleared as the clearing writes ask; the built-in vehicle's bits are the
    // clearing addresses themselves.
    void ClearTroubleCodes(bool bCurrent);

    std::uint8_t Get(std::uint16_t address) const { return m_bytes[address]; }
    void Set(std::uint16_t address, std::uint8_t value) { m_bytes[address] = value; }

private:
    void FillTroubleCodes();
    void FillLearnedMaps();
    // The same for a vehicle profile (EcuProfileImage.cpp).
    void FillProfile();
    void AnimateProfile(const EcuDriveState& state);
    // A value of `bytes` bytes, high byte first; bytes past the end of
    // memory are left out.
    void SetRaw(std::uint16_t address, int bytes, std::uint32_t raw);
    void SetBits(const SimBits& bits, bool bOn);

    std::shared_ptr<const EcuVehicleProfile> m_pProfile;
    std::array<std::uint8_t, 0x10000> m_bytes{};
};
