// Definitions files as a user writes them, for the tests of reading them, of
// the window that offers their vehicles and of the simulator that answers
// as their ECUs.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// A vehicle the embedded definitions lack: a 16-bit value, an on/off
// status, a trouble code and a small map, at addresses of its own.
inline constexpr const char* USER_VEHICLE_TEXT = R"DEF(# A Legacy RS of the user's own.
unit metricName="RPM" imperialName="RPM" offset=0 scale=1
unit metricName="°C" imperialName="°F" offset=32 scale=1.8
unit metricName="kPa" imperialName="psig" offset=-14.695974 scale=0.145038
unit metricName="on/off" imperialName="on/off" offset=0 scale=1
unit metricName="%" imperialName="%" offset=0 scale=1

vehicle name="Legacy RS Turbo" manufacturer="Subaru" protocol=4
  description="2.0L Turbo EJ20G, 1991 (user file)"

module name="ECU" description="Engine Control Unit"

parameter index=0 name="Engine Speed" address=0x2010 bits=8 decimals=0 scale=25 unit="RPM"
parameter index=1 name="Coolant Temperature" address=0x2011 decimals=0 offset=-50 scale=1 unit="°C"
parameter index=2 name="Boost Pressure" address=0x2020 bits=16 decimals=1 scale=0.01 unit="kPa"
  description="Manifold pressure, two bytes, high byte first."
parameter index=3 name="Idle Switch" address=0x2030 bits=1 mask=0x80 flags=0x1 scale=1 unit="on/off"
parameter index=4 name="Error 11 - Crank Angle Sensor" address=0x0047 bits=1 mask=0x01 flags=0x1 scale=1 unit="on/off"
  description="No signal from crank angle sensor."
parameter index=5 name="Error 11 - Crank Angle Sensor (History)" address=0x1664 bits=1 mask=0x01 flags=0x1 scale=1 unit="on/off"
parameter index=6 name="Fuel Trim" address=0x2040 decimals=1 flags=0x8 scale=0.390625 unit="%"

group name="Logging" members=0,1,2,3

troubleCode current=4 extra=none history=5

memoryMap name="Fuel Trims" description="Learned trims by load."
  baseAddress=0x2100 rowAxis=none columnAxis=none cell=6
  rows=1 columns=4 rowLabels="%" columnLabels="1","2","3","4"
)DEF";

// The embedded "Legacy SS" as a user would change it: engine speed read
// from another address.
inline constexpr const char* REPLACED_VEHICLE_TEXT = R"DEF(unit metricName="RPM" imperialName="RPM" offset=0 scale=1
vehicle name="Legacy SS" manufacturer="Subaru" protocol=4 description="2.2L Turbo EJ22T, my own addresses"
module name="ECU" description="Engine Control Unit"
parameter name="Engine Speed" address=0x2050 decimals=0 scale=25 unit=0
group name="Logging" members=0
)DEF";

// Writes `text` to folder/name, making the folder; the file's path.
inline std::string WriteDefinitionsFile(const std::filesystem::path& folder, const std::string& name,
                                        const std::string& text)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}
