// Why a serial port could not be opened, said as a user can act on it: the
// device is missing; permission is denied (naming the device's group and the
// command that fixes it); another program holds it (named when /proc tells);
// it is no serial device. The window, vorneth-cli and the simulator show it.
#pragma once

#include <string>

// strPath is the device the port number or name led to, empty when it led
// to none; nError the errno of the failed open (COBDPort::GetLastError),
// strPortText the port's own text of it (COBDPort::GetLastErrorText), which
// says more than the errno where the port found the fault itself.
std::string DescribePortFailure(const std::string& strPath, int nError, const std::string& strPortText = {});
