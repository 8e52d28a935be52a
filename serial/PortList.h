// The machine's serial ports with what a user needs to tell them apart: the
// device, a name that stays when the adapter is plugged in again, and the
// adapter behind it. Read from a device and a sysfs tree given as folders,
// so that tests can build both.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "serial/SerialAdapter.h"

struct PortTree {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

struct SerialPortInfo {
    int nPort = 0;
    std::string device;      // the terminal device, links followed
    std::string stablePath;  // /dev/serial/by-id/... (by-path for twins); empty when none
    SerialAdapter adapter;
};

// Present terminal devices of the families and the aliases (COM number to
// path) that lead to one, by COM number. An alias hides the family number
// of its own device and, when it leads nowhere, the family device of its
// number. A device that is no terminal (an alias at /dev/null) is left out.
std::vector<SerialPortInfo> ListSerialPorts(const std::map<int, std::string>& aliases, const PortTree& tree = {});

// The aliases (COM number to stable path) that give each present adapter
// with a stable name a number of its own, so that it keeps that number when
// it comes back under another device name. An adapter that an alias already
// leads to gets none, and no number that an alias holds is given: the
// user's own aliases stay as they are. The adapter keeps its family number
// when that is free; otherwise it gets the lowest free number of its family.
std::map<int, std::string> NewStableAliases(const std::map<int, std::string>& aliases, const PortTree& tree = {});

// The port list as the user sees it: the stored alias table, with the
// aliases of NewStableAliases stored first.
std::vector<SerialPortInfo> NumberAndListSerialPorts(const PortTree& tree = {});

// "FT232R USB UART (FTDI, ftdi_sio) /dev/serial/by-id/..." with a warning
// when the chip cannot make 1953 baud: the port list's entry text.
std::string DescribePort(const SerialPortInfo& port);
