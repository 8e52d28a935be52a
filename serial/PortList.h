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
    // An alias a program (the simulator) registered for a device of its own.
    bool bProgramAlias = false;
};

// Present terminal devices of the families and the aliases (COM number to
// path) that lead to one, by COM number. An alias hides the family number
// of its own device and, when it leads nowhere, the family device of its
// number. A device that is no terminal (an alias at /dev/null) is left out.
std::vector<SerialPortInfo> ListSerialPorts(const std::map<int, std::string>& aliases, const PortTree& tree = {});

// A number stays with its adapter's stable name for good, except when its
// family has no number left: then the one whose adapter has gone unseen
// longest, at least this long, is given to the newcomer.
inline constexpr long ALIAS_REUSE_AFTER_DAYS = 90;
// Numbers beyond every family: a present device whose family has none left
// is listed under one of these rather than not at all.
inline constexpr int FIRST_SPARE_PORT = 161;

// What listing the ports changes in the alias table, and what the user is to
// be told about it.
struct PortNumbering {
    std::map<int, std::string> aliases;  // new aliases by COM number (a reused number included)
    std::map<int, long> seenDays;        // numbers whose device was seen on a later day than stored
    std::vector<std::string> notes;      // a reused number, a family with no number left
};

// Gives every present device a number it can be opened by. An adapter with
// a stable name (by-id, or by-path for twins) gets an alias to it, so that it
// keeps its number when it comes back under another device name: its family
// number when free, else the lowest free one of its family, else the family
// number unseen longest (at least ALIAS_REUSE_AFTER_DAYS), else a spare one.
// A device without a stable name keeps its family number, or gets a spare one
// when an alias holds that. Devices an alias leads to keep that number, and
// no alias is touched but a reused one. seenDays and today are day numbers;
// an alias to a stable name without a date counts as seen today.
PortNumbering NumberPresentPorts(const std::map<int, std::string>& aliases, const std::map<int, long>& seenDays,
                                 long today, const PortTree& tree = {});

struct PortListing {
    std::vector<SerialPortInfo> ports;
    std::vector<std::string> notes;  // from NumberPresentPorts, for the user
};

// The port list as the user sees it: the stored alias table with what
// NumberPresentPorts gives stored first (a store that cannot be written
// still lists every device, numbered for this time), each port marked when
// a program registered it. Writes nothing when nothing changed.
PortListing NumberAndListSerialPorts(const PortTree& tree = {});

// The port a user most likely means when none is chosen yet: a USB serial
// adapter (the cable to a car), else the newest (highest) COM number a
// simulator registered, else the first of the list; 0 for an empty list.
int MostLikelyPort(const std::vector<SerialPortInfo>& ports);

// "FT232R USB UART (FTDI, ftdi_sio) /dev/serial/by-id/..." with a warning
// when the chip cannot make 1953 baud: the port list's entry text.
std::string DescribePort(const SerialPortInfo& port);
