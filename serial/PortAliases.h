// The per-user table of COM numbers given to device paths, and the fixed
// device families; shared by the number lookups and the enumeration.
#pragma once

#include <map>
#include <string>

// COM numbers that the table and the families may use.
inline constexpr int FIRST_COM_PORT = 1;
inline constexpr int LAST_COM_PORT = 255;  // what the platform's port names allow

// Device families: /dev/<prefix><k> is COM(firstPort + k) for k below
// PORTS_PER_FAMILY.
struct PortFamily {
    const char* prefix;
    int firstPort;
    const char* label;  // what the port list says when the device names no product
};
inline constexpr int PORTS_PER_FAMILY = 32;
inline constexpr PortFamily PORT_FAMILIES[] = {
    {"ttyS", 1, "Serial port"},
    {"ttyUSB", 33, "USB serial adapter"},
    {"ttyACM", 65, "USB serial device"},
    {"ttyAMA", 97, "Serial port"},
    {"rfcomm", 129, "Bluetooth serial port"},
};

// The family a COM number falls in, nullptr for none.
const PortFamily* FamilyOfPort(int nPort);
// The COM number of a device name such as "ttyUSB0" (no directory), 0 when
// it belongs to no family.
int FamilyPortOfName(const std::string& name);

// The valid entries of the alias table, by COM number.
std::map<int, std::string> ReadPortAliases();

// When the device each alias leads to was last seen present, by COM number,
// as a day number (QDate's Julian day); kept beside the table, so that a
// number whose adapter has long been gone can be given again.
std::map<int, long> ReadPortAliasSeenDays();
bool SetPortAliasSeen(int nPort, long day);

// An alias a program gives its own device (the simulator its terminal) is
// marked as the program's, so that the program can later tidy what it left
// behind without ever touching an alias the user wrote. A mark counts only
// while the alias still leads where the program set it.
bool SetProgramPortAlias(int nPort, const std::string& path);
bool IsProgramPortAlias(int nPort);
