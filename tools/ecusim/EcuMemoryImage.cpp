#include "tools/ecusim/EcuMemoryImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/ecusim/EcuAddresses.h"

namespace {

// One drive cycle: idle, pull away, cruise, slow down, idle again.
constexpr double DRIVE_CYCLE_S = 30.0;
// The coolant warms up with this time constant from a cold start.
constexpr double WARM_UP_TIME_CONSTANT_S = 90.0;

std::uint8_t Raw(double value, double offset, double scale)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround((value - offset) / scale), 0L, 255L));
}

std::uint8_t Signed(int value)
{
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
}

}  // namespace

EcuDriveState::EcuDriveState(std::uint32_t elapsedMs)
{
    seconds = elapsedMs / 1000.0;
    const double phase = std::fmod(seconds, DRIVE_CYCLE_S) / DRIVE_CYCLE_S;
    drive = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase);  // 0..1..0
    wobble = std::sin(seconds * 7.0);
    rpm = 800 + 2600 * drive + 30 * wobble;
    throttlePct = 1.5 + 60 * drive;
    coolantC = 20 + 70 * (1 - std::exp(-seconds / WARM_UP_TIME_CONSTANT_S));
    bIdle = throttlePct < 3;
}

void CEcuMemoryImage::SetVehicle(std::shared_ptr<const EcuVehicleProfile> profile)
{
    m_pProfile = std::move(profile);
    Fill();
}

void CEcuMemoryImage::Fill()
{
    if (m_pProfile) {
        FillProfile();
        return;
    }
    m_bytes.fill(0);
    // Calibration values a tuned car carries.
    m_bytes[EcuAddr::OCTANE_FACTOR] = 16;  // 100 %
    m_bytes[EcuAddr::FUEL_TRIM_FULL_THROTTLE] = 4;
    m_bytes[EcuAddr::FUEL_TRIM_FULL_THROTTLE_POWER] = 6;
    m_bytes[EcuAddr::BAROMETRIC_PRESSURE] = Raw(101.3, -38.4, 1.041667);
    m_bytes[EcuAddr::FUEL_TRIM_LONG] = Raw(1.6, -50, 0.390625);
    m_bytes[EcuAddr::EQ_ADD_PE] = 12;
    // Inputs: federal emissions wire, park and neutral switches, the
    // inverted connector bits open.
    m_bytes[EcuAddr::STATUS_INPUTS] = 0x01 | 0x10 | 0x20;
    // The memory reset bytes hold a non-zero value until a reset is asked for.
    m_bytes[EcuAddr::MEMORY_RESET_FIRST] = 0x5A;
    m_bytes[EcuAddr::MEMORY_RESET_LAST] = 0x5A;
    m_bytes[EcuAddr::PROBE] = 0x00;
    FillTroubleCodes();
    FillLearnedMaps();
    Animate(0);
}

void CEcuMemoryImage::FillTroubleCodes()
{
    // Current: crank angle sensor (11) and MAF sensor (23).
    m_bytes[0x0047] = 0x01;
    m_bytes[0x0048] = 0x04;
    // History: the same two, and the air/fuel learning control (41).
    m_bytes[0x1664] = 0x01;
    m_bytes[0x1665] = 0x04;
    m_bytes[0x1666] = 0x01;
}

void CEcuMemoryImage::FillLearnedMaps()
{
    // Long term fuel trims by load, signed in 0.39 % steps.
    static constexpr int FUEL_TRIMS[EcuAddr::MAP_FUEL_TRIMS_CELLS] = {5, 5, 5, 3, 1, -2, -4, 8, 10};
    for (int i = 0; i < EcuAddr::MAP_FUEL_TRIMS_CELLS; ++i)
        m_bytes[EcuAddr::MAP_FUEL_TRIMS + i] = Signed(FUEL_TRIMS[i]);

    // Knock has been seen at high load and middle engine speed: the spark
    // trims are pulled back there (quarter degrees) and the counts show it.
    for (int row = 0; row < EcuAddr::MAP_ROWS; ++row) {
        for (int col = 0; col < EcuAddr::MAP_COLUMNS; ++col) {
            const int cell = row * EcuAddr::MAP_COLUMNS + col;
            const bool knocky = row >= 6 && col >= 5 && col <= 10;
            const int severity = knocky ? (row - 5) + (col % 3) : 0;
            m_bytes[EcuAddr::MAP_SPARK_TRIMS + cell] = Signed(-2 * severity);
            m_bytes[EcuAddr::MAP_KNOCK_COUNTS + cell] = static_cast<std::uint8_t>(3 * severity);
        }
    }
}

void CEcuMemoryImage::Animate(std::uint32_t elapsedMs)
{
    const EcuDriveState state(elapsedMs);
    if (m_pProfile) {
        AnimateProfile(state);
        return;
    }
    const double t = state.seconds, drive = state.drive, wobble = state.wobble;
    const double rpm = state.rpm, throttle = state.throttlePct, coolant = state.coolantC;
    const bool idle = state.bIdle;

    m_bytes[EcuAddr::ENGINE_SPEED] = Raw(rpm, 0, 25);
    m_bytes[EcuAddr::ENGINE_SPEED_COARSE] = Raw(rpm, 0, 50);
    m_bytes[EcuAddr::VEHICLE_SPEED] = Raw(90 * drive, 0, 1);
    m_bytes[EcuAddr::COOLANT_TEMPERATURE] = Raw(coolant, -50, 1);
    m_bytes[EcuAddr::THROTTLE_POSITION] = Raw(throttle, 0, 0.390625);
    // The sensor reads high at a closed throttle.
    m_bytes[EcuAddr::TPS_VOLTAGE] = Raw(4.7 - 3.9 * throttle / 100, 0, 0.019531);
    m_bytes[EcuAddr::ENGINE_LOAD] = Raw(15 + 70 * drive, 0, 0.390625);
    m_bytes[EcuAddr::AIRFLOW] = Raw(4 + 90 * drive, 0, 0.804736);
    m_bytes[EcuAddr::MAF_VOLTAGE] = Raw(1.2 + 2.8 * drive, 0, 0.019531);
    m_bytes[EcuAddr::INJECTOR_PULSE_WIDTH] = Raw(2.5 + 8 * drive, 0, 0.128);
    m_bytes[EcuAddr::SPARK_ADVANCE] = Raw(15 + 18 * drive - 8 * drive * drive, 0, 1);
    m_bytes[EcuAddr::IAC_DUTY] = Raw(idle ? 35 : 20, 0, 0.390625);
    m_bytes[EcuAddr::BOOST_SOLENOID_DUTY] = Raw(30 + 40 * drive, 0, 0.390625);
    m_bytes[EcuAddr::MANIFOLD_PRESSURE] = Raw(35 + 120 * drive, -38.4, 1.041667);
    m_bytes[EcuAddr::BATTERY_VOLTAGE] = Raw(13.9 + 0.1 * wobble, 0, 0.08);
    // A warm oxygen sensor switches between rich and lean about once a second.
    m_bytes[EcuAddr::OXYGEN_SENSOR] = Raw(static_cast<long>(t * 1.5) % 2 ? 800 : 150, 0, 10);
    m_bytes[EcuAddr::FUEL_TRIM_SHORT] = Raw(4 * std::sin(t * 3.0), -100, 0.78125);
    m_bytes[EcuAddr::KNOCK_RPM_INDEX] = Raw(rpm, 0, 25);
    m_bytes[EcuAddr::KNOCK_LOAD_INDEX] = Raw(15 + 70 * drive, 0, 0.390625);
    m_bytes[EcuAddr::KNOCK_RETARD] = drive > 0.9 ? 2 : 0;
    m_bytes[EcuAddr::KNOCK_COUNTS_AVERAGE] = drive > 0.9 ? 1 : 0;

    std::uint8_t outputs = 0x08;  // fuel pump relay
    if (idle)
        outputs |= 0x80;  // idle switch
    if (coolant > 85)
        outputs |= 0x10;  // radiator fan relay
    if (drive > 0.3)
        outputs |= 0x04;  // purge control solenoid
    if (drive > 0.9)
        outputs |= 0x02;  // knock detected
    if (static_cast<long>(t / 10) % 2)
        outputs |= 0x01;  // pressure exchange valve
    m_bytes[EcuAddr::STATUS_OUTPUTS] = outputs;
    m_bytes[EcuAddr::STATUS_THROTTLE] = static_cast<std::uint8_t>(0x80 | (idle ? 0x40 : 0));
}
