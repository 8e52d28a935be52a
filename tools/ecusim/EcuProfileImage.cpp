// The simulated ECU's memory for a vehicle given by its definition: values
// where the definition puts them, scaled as it scales them, moving with the
// same drive cycle as the built-in vehicle's.
#include <algorithm>
#include <cmath>

#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuMemoryImage.h"

namespace {

// Trouble codes set at power-up: as many current ones as the built-in
// vehicle has, and one more stored than current.
constexpr std::size_t CURRENT_CODES_SET = 2;
constexpr std::size_t HISTORY_CODES_SET = 3;
// Status bits take turns this often.
constexpr double STATUS_SLOT_S = 5.0;
// Values of one kind lag each other by this much of the drive cycle.
constexpr std::uint32_t PHASE_LAG_MS = 3000;

// The engineering value a value of this kind has in this state; NaN for a
// kind the simulator knows nothing of.
double ValueOf(const SimValue& value, const EcuDriveState& state)
{
    switch (value.quantity) {
    case SimQuantity::EngineSpeed: return state.rpm;
    case SimQuantity::Temperature: return value.phase == 0 ? state.coolantC : 20 + 15 * state.drive;
    case SimQuantity::RoadSpeed: return 90 * state.drive;
    case SimQuantity::Voltage: return 1.2 + 2.8 * state.drive;
    case SimQuantity::BatteryVoltage: return 13.9 + 0.1 * state.wobble;
    case SimQuantity::Percent: return value.phase == 0 ? state.throttlePct : 15 + 70 * state.drive;
    case SimQuantity::Pressure: return value.phase == 0 ? 35 + 120 * state.drive : 101.3;
    case SimQuantity::OxygenSensor:
        return static_cast<long>(state.seconds * 1.5 + value.phase) % 2 ? 800 : 150;
    case SimQuantity::Other: break;
    }
    return NAN;
}

// The raw value that reads back as `engineering`, within the value's bits.
std::uint32_t RawOf(const SimValue& value, double engineering)
{
    const double span = std::ldexp(1.0, value.bits);
    double raw = std::round((engineering - value.offset) / value.scale);
    if (!std::isfinite(raw))
        return 0;
    if (value.bSigned) {
        raw = std::clamp(raw, -span / 2, span / 2 - 1);
        if (raw < 0)
            raw += span;
    } else {
        raw = std::clamp(raw, 0.0, span - 1);
    }
    return static_cast<std::uint32_t>(raw);
}

// A value of an unknown kind sweeps the middle of its raw range.
std::uint32_t SweptRaw(const SimValue& value, const EcuDriveState& lagged)
{
    const double span = std::ldexp(1.0, value.bits);
    return static_cast<std::uint32_t>((span - 1) * (0.2 + 0.6 * lagged.drive));
}

std::uint32_t RawAt(const SimValue& value, const EcuDriveState& state)
{
    const double engineering = ValueOf(value, state);
    if (!std::isnan(engineering))
        return RawOf(value, engineering);
    const auto elapsedMs = static_cast<std::uint32_t>(state.seconds * 1000);
    return SweptRaw(value, EcuDriveState(elapsedMs + PHASE_LAG_MS * static_cast<std::uint32_t>(value.phase)));
}

}  // namespace

void CEcuMemoryImage::SetRaw(std::uint16_t address, int bytes, std::uint32_t raw)
{
    for (int i = 0; i < bytes; ++i) {
        const int at = address + i;
        if (at < static_cast<int>(m_bytes.size()))
            m_bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(raw >> (8 * (bytes - 1 - i)));
    }
}

void CEcuMemoryImage::SetBits(const SimBits& bits, bool bOn)
{
    std::uint32_t raw = 0;
    for (int i = 0; i < bits.bytes && bits.address + i < static_cast<int>(m_bytes.size()); ++i)
        raw = raw << 8 | m_bytes[static_cast<std::size_t>(bits.address + i)];
    SetRaw(bits.address, bits.bytes, bOn ? raw | bits.mask : raw & ~bits.mask);
}

void CEcuMemoryImage::ClearTroubleCodes(bool bCurrent)
{
    if (!m_pProfile)
        return;
    for (const SimBits& bits : bCurrent ? m_pProfile->currentCodes : m_pProfile->historyCodes)
        SetBits(bits, false);
}

void CEcuMemoryImage::FillProfile()
{
    m_bytes.fill(0);
    // The protocol's own addresses hold what the built-in vehicle's do.
    m_bytes[EcuAddr::MEMORY_RESET_FIRST] = 0x5A;
    m_bytes[EcuAddr::MEMORY_RESET_LAST] = 0x5A;
    for (const SimValue& setting : m_pProfile->settings)
        SetRaw(setting.address, setting.bytes, RawAt(setting, EcuDriveState(0)));
    for (std::size_t i = 0; i < m_pProfile->currentCodes.size() && i < CURRENT_CODES_SET; ++i)
        SetBits(m_pProfile->currentCodes[i], true);
    for (std::size_t i = 0; i < m_pProfile->historyCodes.size() && i < HISTORY_CODES_SET; ++i)
        SetBits(m_pProfile->historyCodes[i], true);
    // Learned cells that differ from each other, as learning leaves them.
    for (const SimMap& map : m_pProfile->maps) {
        for (int cell = 0; cell < map.rows * map.columns; ++cell) {
            const int severity = (cell / map.columns + cell % map.columns) % 4;
            const int value = map.bSigned ? -2 * severity : 3 * severity;
            SetRaw(static_cast<std::uint16_t>(map.baseAddress + cell), 1, static_cast<std::uint8_t>(value));
        }
    }
    AnimateProfile(EcuDriveState(0));
}

void CEcuMemoryImage::AnimateProfile(const EcuDriveState& state)
{
    for (const SimValue& value : m_pProfile->liveValues)
        SetRaw(value.address, value.bytes, RawAt(value, state));
    const long slot = static_cast<long>(state.seconds / STATUS_SLOT_S);
    for (std::size_t i = 0; i < m_pProfile->statusBits.size(); ++i)
        SetBits(m_pProfile->statusBits[i], (slot + static_cast<long>(i)) % 2 == 0);
}
