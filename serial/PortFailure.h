// Why a serial port could not be opened, said as a user can act on it: the
// device is missing; permission is denied (naming the device's group and the
// command that fixes it); another program holds it (named when /proc tells);
// it is no serial device. The window, vorneth-cli and the simulator show it.
#pragma once

#include <string>

// strPath is the device the port number or name led to, empty when it led
// to none; nError the errno of the failed open (COBDPort::GetLastError).
std::string DescribePortFailure(const std::string& strPath, int nError);

// The program that has strPath open, as "ModemManager (process 1234)";
// empty when no other process of those this one may inspect holds it.
std::string FindPortHolder(const std::string& strPath);
