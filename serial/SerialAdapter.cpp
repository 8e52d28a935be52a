#include "serial/SerialAdapter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "serial/FirstLine.h"

namespace fs = std::filesystem;

const char* const SLOW_BAUD_CHIPS = "FTDI, CH340, PL2303 HX, CP2104";

namespace {

// How far up from a tty's device the USB device with its product text lies
// (interface, then device).
constexpr int PRODUCT_SEARCH_LEVELS = 3;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// What the driver and the product text say about the chip's divisor.
SlowBaudSupport SlowBaudOf(const SerialAdapter& adapter)
{
    const std::string& driver = adapter.driver;
    const std::string& product = adapter.product;
    if (driver == "ftdi_sio" || driver == "ch341")
        return SlowBaudSupport::Yes;
    if (driver == "cp210x") {
        // The CP2102N and CP2104 set any rate; the older CP2102 and CP2103
        // pick from a fixed table, where 1953 becomes 2400.
        if (Contains(product, "CP2102N") || Contains(product, "CP2104"))
            return SlowBaudSupport::Yes;
        if (Contains(product, "CP2102") || Contains(product, "CP2103"))
            return SlowBaudSupport::No;
    }
    if (driver == "pl2303" && Contains(product, "HX"))
        return SlowBaudSupport::Yes;
    return SlowBaudSupport::Unknown;
}

}  // namespace

SerialAdapter DescribeAdapter(const std::string& ttyName, const std::string& sysRoot)
{
    SerialAdapter adapter;
    const fs::path tty = fs::path(sysRoot) / "class" / "tty" / ttyName;
    std::error_code error;
    fs::path device = fs::canonical(tty / "device", error);
    if (error)
        return adapter;
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (!error)
        adapter.driver = driver.filename().string();
    // USB serial: the tty's device is the port, its parent the interface and
    // the grandparent the USB device that carries the texts and the ids (a
    // device may lack the texts, never the ids).
    for (int level = 0; level < PRODUCT_SEARCH_LEVELS && !device.empty(); ++level) {
        adapter.product = FirstLine(device / "product");
        if (!adapter.product.empty() || fs::exists(device / "idVendor", error)) {
            adapter.manufacturer = FirstLine(device / "manufacturer");
            adapter.serialNumber = FirstLine(device / "serial");
            adapter.vendorId = FirstLine(device / "idVendor");
            adapter.productId = FirstLine(device / "idProduct");
            break;
        }
        // The driver of a USB-ACM tty sits on the interface, not the tty.
        if (adapter.driver.empty()) {
            const fs::path parentDriver = fs::read_symlink(device / "driver", error);
            if (!error)
                adapter.driver = parentDriver.filename().string();
        }
        device = device.parent_path();
    }
    adapter.slowBaud = SlowBaudOf(adapter);
    return adapter;
}

SerialAdapter DescribeAdapterOfPath(const std::string& devicePath, const std::string& sysRoot)
{
    std::error_code error;
    const fs::path target = fs::canonical(devicePath, error);
    return error ? SerialAdapter{} : DescribeAdapter(target.filename().string(), sysRoot);
}

std::string AdapterName(const SerialAdapter& adapter)
{
    std::string detail = adapter.manufacturer;
    if (!adapter.driver.empty())
        detail += (detail.empty() ? "" : ", ") + adapter.driver;
    if (adapter.product.empty())
        return detail;
    return detail.empty() ? adapter.product : adapter.product + " (" + detail + ")";
}

std::string CheckBaudReadBack(std::uint32_t asked, std::uint32_t got, const SerialAdapter& adapter)
{
    const double offPercent = std::abs(static_cast<double>(got) - static_cast<double>(asked)) * 100.0 /
                              std::max<double>(asked, 1.0);
    if (offPercent <= BAUD_TOLERANCE_PERCENT)
        return {};
    const std::string name = AdapterName(adapter);
    return "The serial adapter " + (name.empty() ? std::string("of this port") : name) + " was asked for " +
           std::to_string(asked) + " baud but set " + std::to_string(got) +
           " baud; the ECU cannot be understood at that rate. Adapters that can make 1953 baud: " + SLOW_BAUD_CHIPS +
           ".";
}
