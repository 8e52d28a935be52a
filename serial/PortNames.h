// COM port numbers on Linux: device families map to fixed ranges
// (/dev/ttyS<k> = COM(k+1), ttyUSB COM(k+33), ttyACM COM(k+65), ttyAMA
// COM(k+97), rfcomm COM(k+129)); the per-user alias table (settings group
// "Ports", value "COM<n>" = device path) adds or overrides numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The number of a port name "COM<decimal digits>" in any letter case
// ("COM010" is 10), 0 for any other text or a number outside the port names.
int PortNumberOfName(const std::string& name);

// The device path that COM port number names; empty when it names none. The
// alias table is read from the settings file as it is on disk now.
std::string PortPath(int nPort);
// The COM number of a device path (aliases first), 0 when it has none.
int PortNumberOfPath(const std::string& path);

// When the settings file that holds the alias table was last written, in
// nanoseconds; -1 while there is none. A change says a number may have been
// pointed somewhere anew.
std::int64_t PortTableStamp();

// The alias table in the settings store.
bool SetPortAlias(int nPort, const std::string& path);
bool RemovePortAlias(int nPort);

// Present serial ports: numbers and descriptions, in a stable order.
bool EnumerateSerialPorts(std::vector<int>& ports, std::vector<std::u16string>& descriptions);
