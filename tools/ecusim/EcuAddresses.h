// Addresses of the simulated ECU's memory that carry meaning: the live values,
// trouble code bits, status bits, learned maps and the fixed write targets of
// the first vehicle ("Legacy SS"). Kept apart from the definitions library on
// purpose: the simulator must not inherit a fault from the program it checks.
#pragma once

#include <cstdint>

namespace EcuAddr {

// Live values.
constexpr std::uint16_t MAF_VOLTAGE = 0x1400;
constexpr std::uint16_t OXYGEN_SENSOR = 0x1403;
constexpr std::uint16_t BATTERY_VOLTAGE = 0x1404;
constexpr std::uint16_t BAROMETRIC_PRESSURE = 0x140A;
constexpr std::uint16_t ENGINE_SPEED = 0x140B;
constexpr std::uint16_t ENGINE_LOAD = 0x1414;
constexpr std::uint16_t COOLANT_TEMPERATURE = 0x141B;
constexpr std::uint16_t AIRFLOW = 0x141E;
constexpr std::uint16_t BOOST_SOLENOID_DUTY = 0x144D;
constexpr std::uint16_t THROTTLE_POSITION = 0x1453;
constexpr std::uint16_t TPS_VOLTAGE = 0x1487;
constexpr std::uint16_t SPARK_ADVANCE = 0x1489;
constexpr std::uint16_t FUEL_TRIM_LONG = 0x14A7;
constexpr std::uint16_t FUEL_TRIM_SHORT = 0x14D5;
constexpr std::uint16_t KNOCK_COUNTS_AVERAGE = 0x1529;
constexpr std::uint16_t SPARK_ADVANCE_TRIM = 0x1530;
constexpr std::uint16_t VEHICLE_SPEED = 0x154B;
constexpr std::uint16_t EQ_ADD_PE = 0x154E;
constexpr std::uint16_t IAC_DUTY = 0x158A;
constexpr std::uint16_t KNOCK_RPM_INDEX = 0x15AE;
constexpr std::uint16_t KNOCK_LOAD_INDEX = 0x15AF;
constexpr std::uint16_t KNOCK_RETARD = 0x15B5;
constexpr std::uint16_t INJECTOR_PULSE_WIDTH = 0x15F0;
constexpr std::uint16_t MANIFOLD_PRESSURE = 0x00BE;
constexpr std::uint16_t ENGINE_SPEED_COARSE = 0x00C3;

// Status bits.
constexpr std::uint16_t STATUS_INPUTS = 0x15A8;
constexpr std::uint16_t STATUS_OUTPUTS = 0x15A9;
constexpr std::uint16_t STATUS_THROTTLE = 0x15AA;

// Writeable calibration values.
constexpr std::uint16_t FUEL_TRIM_FULL_THROTTLE = 0x1682;
constexpr std::uint16_t FUEL_TRIM_FULL_THROTTLE_POWER = 0x1683;
constexpr std::uint16_t OCTANE_FACTOR = 0x168E;

// Trouble code bits: current faults and stored (history) faults.
constexpr std::uint16_t CODES_CURRENT_FIRST = 0x0047;
constexpr std::uint16_t CODES_CURRENT_LAST = 0x0049;
constexpr std::uint16_t CODES_HISTORY_FIRST = 0x1664;
constexpr std::uint16_t CODES_HISTORY_LAST = 0x1666;
// A write of any of these clears codes: the history bytes, the current bytes
// with the two bytes after them, and the completion byte.
constexpr std::uint16_t CLEAR_CURRENT_FIRST = 0x0047;
constexpr std::uint16_t CLEAR_CURRENT_LAST = 0x004C;
constexpr std::uint16_t CLEAR_HISTORY_FIRST = 0x1664;
constexpr std::uint16_t CLEAR_HISTORY_LAST = 0x1666;

// Writes here request a reset of the learned memory.
constexpr std::uint16_t MEMORY_RESET_FIRST = 0x1650;
constexpr std::uint16_t MEMORY_RESET_LAST = 0x1651;

// Learned maps.
constexpr std::uint16_t MAP_FUEL_TRIMS = 0x1670;  // 1 x 9, signed
constexpr int MAP_FUEL_TRIMS_CELLS = 9;
constexpr std::uint16_t MAP_SPARK_TRIMS = 0x1690;  // 11 x 16, signed
constexpr std::uint16_t MAP_KNOCK_COUNTS = 0x1740;  // 11 x 16
constexpr int MAP_ROWS = 11;
constexpr int MAP_COLUMNS = 16;

// The address of the start-up read and of the probe's answer.
constexpr std::uint16_t PROBE = 0xFFFF;

}  // namespace EcuAddr
