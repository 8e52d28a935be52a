// Which adapter a device path leads to, so that a port opened again after an
// unplug can tell its own adapter from another device that took the name
// meanwhile: the adapter's names in /dev/serial/by-id and its USB vendor,
// product and serial number from sysfs. A pseudo-terminal has none of these.
#pragma once

#include <string>
#include <vector>

#include "serial/PortList.h"

struct AdapterIdentity {
    std::string device;                  // the terminal the path led to; empty when it leads nowhere
    std::vector<std::string> byIdNames;  // names in /dev/serial/by-id that lead to it
    std::string vendorId;                // USB, from sysfs; empty off USB
    std::string productId;
    std::string serialNumber;
    std::string maker;  // the manufacturer's text, else the product's: for messages

    // Whether there is anything to tell this adapter by.
    bool IsKnown() const { return !byIdNames.empty() || !vendorId.empty(); }
};

AdapterIdentity IdentifyAdapter(const std::string& path, const PortTree& tree = {});

// Whether found is the adapter that expected describes: a by-id name in
// common, or the same USB vendor, product and serial number. Two adapters
// of one kind without serial numbers cannot be told apart and pass. When
// nothing is known of the expected one (a pseudo-terminal), any device does.
bool IsSameAdapter(const AdapterIdentity& expected, const AdapterIdentity& found);

// "FTDI A12345": the maker and serial number, or what of them is known.
std::string AdapterLabel(const AdapterIdentity& adapter);

// The text for the user while another device sits where the adapter was:
// "Another device is on /dev/ttyUSB0; waiting for the adapter (FTDI A12345)".
std::string DescribeOtherDevice(const std::string& path, const AdapterIdentity& expected);
