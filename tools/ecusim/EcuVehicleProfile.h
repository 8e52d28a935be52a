// What the simulated ECU takes from a vehicle's definition when it answers as
// that vehicle's ECU rather than the first embedded one's: where its values,
// status bits, trouble code bits and maps lie in memory, and how wide and
// how scaled each value is. The simulator fills and moves its memory from
// this itself; it learns the vehicle from the definitions, never the
// protocol from the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VehicleDef;
class DefinitionDatabase;

// What a value stands for, by its unit, so that it moves as such a value
// does on a drive; Other sweeps its raw range.
enum class SimQuantity { EngineSpeed, Temperature, RoadSpeed, Voltage, BatteryVoltage, Percent, Pressure,
                         OxygenSensor, Other };

struct SimValue {
    std::uint16_t address = 0;
    int bytes = 1;  // high byte first
    int bits = 8;
    bool bSigned = false;
    double offset = 0;
    double scale = 1;
    SimQuantity quantity = SimQuantity::Other;
    int phase = 0;  // values of one kind do not all move in step
};

// Bits of one or more bytes from address on, high byte first.
struct SimBits {
    std::uint16_t address = 0;
    int bytes = 1;
    std::uint32_t mask = 0;
};

struct SimMap {
    std::uint16_t baseAddress = 0;
    int rows = 0;
    int columns = 0;
    bool bSigned = false;
};

struct EcuVehicleProfile {
    std::string name;
    std::vector<SimValue> liveValues;  // move while the engine runs
    std::vector<SimValue> settings;    // writeable: set at power-up, then only written
    std::vector<SimBits> statusBits;   // on/off values that no trouble code names
    std::vector<SimBits> currentCodes;
    std::vector<SimBits> historyCodes;
    std::vector<SimMap> maps;
};

std::shared_ptr<const EcuVehicleProfile> MakeEcuVehicleProfile(const VehicleDef& vehicle);

// The vehicle named `vehicleName` of a definitions file (checked as the
// program reads it), or of the embedded definitions when `definitionsFile`
// is empty. A file of one vehicle needs no name. False, with the reason,
// when there is no such vehicle or it does not speak SSM OBD1.
bool LoadEcuVehicleProfile(const std::string& definitionsFile, const std::string& vehicleName,
                           std::shared_ptr<const EcuVehicleProfile>& profile, std::string& error);
