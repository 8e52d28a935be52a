// What sits behind a serial device: the USB adapter's product and maker and
// the kernel driver, read from sysfs, and whether its chip can make the
// vehicle line's 1953 baud (some round it to 2400).
#pragma once

#include <cstdint>
#include <string>

enum class SlowBaudSupport {
    Yes,      // the chip sets any rate closely
    No,       // the chip rounds 1953 baud to a standard rate
    Unknown,  // not a chip we know, or the driver does not say which
};

struct SerialAdapter {
    std::string product;       // e.g. "FT232R USB UART"; empty when sysfs has none
    std::string manufacturer;  // e.g. "FTDI"
    std::string driver;        // e.g. "ftdi_sio", "cp210x", "ch341", "pl2303"
    std::string serialNumber;  // the USB serial number; many CH340 and PL2303 have none
    SlowBaudSupport slowBaud = SlowBaudSupport::Unknown;
    std::string vendorId;      // USB idVendor, e.g. "0403"; empty for a device not on USB
    std::string productId;     // USB idProduct, e.g. "6001"
};

// The adapter behind the tty named ttyName ("ttyUSB0"), looked up under
// sysRoot (normally "/sys"); fields it cannot find stay empty.
SerialAdapter DescribeAdapter(const std::string& ttyName, const std::string& sysRoot = "/sys");
// The same for a device path, symbolic links (by-id names) followed.
SerialAdapter DescribeAdapterOfPath(const std::string& devicePath, const std::string& sysRoot = "/sys");

// "FT232R USB UART (FTDI, ftdi_sio)", or the parts that are known; empty
// when none is.
std::string AdapterName(const SerialAdapter& adapter);

// The chips that make 1953 baud, for messages that advise another adapter.
extern const char* const SLOW_BAUD_CHIPS;

// How far the rate the driver set may be from the one asked, in percent; a
// UART receiver tolerates a few percent over a character.
inline constexpr double BAUD_TOLERANCE_PERCENT = 3.0;
// Empty when got is within the tolerance of asked; otherwise the message for
// the user, naming the adapter, both rates and the chips that can do better.
std::string CheckBaudReadBack(std::uint32_t asked, std::uint32_t got, const SerialAdapter& adapter);
