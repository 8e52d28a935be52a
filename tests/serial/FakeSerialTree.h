// A /dev and sysfs tree of USB serial adapters in a temporary folder, laid
// out as the kernel and udev do (the tty under its interface under the USB
// device, by-id and by-path links beside the devices).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "serial/PortList.h"

class CFakeSerialTree {
public:
    CFakeSerialTree() : m_root(std::filesystem::temp_directory_path() / ("vorneth-tree-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "dev/serial/by-id");
        std::filesystem::create_directories(m_root / "dev/serial/by-path");
        std::filesystem::create_directories(m_root / "dev/pts");
        std::filesystem::create_directories(m_root / "sys/class/tty");
    }
    ~CFakeSerialTree() { std::filesystem::remove_all(m_root); }
    CFakeSerialTree(const CFakeSerialTree&) = delete;
    CFakeSerialTree& operator=(const CFakeSerialTree&) = delete;

    PortTree Tree() const { return {(m_root / "dev").string(), (m_root / "sys").string()}; }
    std::string Dev(const std::string& name) const { return (m_root / "dev" / name).string(); }

    // ttyName on a USB device with these texts, bound to driver, in USB
    // socket usbPort. byIdName empty: udev made no by-id link for it (its
    // twin has the name).
    void AddUsbAdapter(const std::string& ttyName, const std::string& driver, const std::string& product,
                       const std::string& manufacturer, const std::string& serial = {},
                       const std::string& byIdName = {})
    {
        namespace fs = std::filesystem;
        const std::string socket = "1-" + std::to_string(++m_nSockets);
        const fs::path usbDevice = m_root / "sys/devices/pci0000:00/usb1" / socket;
        const fs::path port = usbDevice / (socket + ":1.0") / ttyName;
        fs::create_directories(port);
        Write(usbDevice / "product", product);
        Write(usbDevice / "manufacturer", manufacturer);
        Write(usbDevice / "serial", serial);
        const auto [vendorId, productId] = UsbIdsOf(driver);
        Write(usbDevice / "idVendor", vendorId);
        Write(usbDevice / "idProduct", productId);
        const fs::path driverDir = m_root / "sys/bus/usb-serial/drivers" / driver;
        fs::create_directories(driverDir);
        fs::create_symlink(driverDir, port / "driver");
        fs::create_directories(m_root / "sys/class/tty" / ttyName);
        fs::create_symlink(port, m_root / "sys/class/tty" / ttyName / "device");
        std::ofstream(m_root / "dev" / ttyName).put('\0');
        if (!byIdName.empty())
            fs::create_symlink("../../" + ttyName, m_root / "dev/serial/by-id" / byIdName);
        fs::create_symlink("../../" + ttyName, m_root / "dev/serial/by-path" / ("pci-0000:00:14.0-usb-0:" +
                                                                               std::to_string(m_nSockets) + ":1.0-port0"));
    }

    // A built-in serial port as the 8250 driver registers it: every possible
    // ttyS is there, with the UART type the probe found ("0": none answered).
    void AddBuiltInPort(const std::string& ttyName, const std::string& uartType)
    {
        namespace fs = std::filesystem;
        const fs::path device = m_root / "sys/devices/platform/serial8250";
        fs::create_directories(device);
        fs::create_directories(m_root / "sys/class/tty" / ttyName);
        fs::create_symlink(device, m_root / "sys/class/tty" / ttyName / "device");
        Write(m_root / "sys/class/tty" / ttyName / "type", uartType);
        std::ofstream(m_root / "dev" / ttyName).put('\0');
    }

    // The adapter on ttyName is unplugged: its device, its tty in sysfs and
    // the links to it go.
    void RemoveUsbAdapter(const std::string& ttyName)
    {
        namespace fs = std::filesystem;
        fs::remove(m_root / "dev" / ttyName);
        fs::remove_all(m_root / "sys/class/tty" / ttyName);
        for (const char* folder : {"dev/serial/by-id", "dev/serial/by-path"}) {
            for (const fs::directory_entry& link : fs::directory_iterator(m_root / folder)) {
                if (fs::read_symlink(link.path()) == "../../" + ttyName)
                    fs::remove(link.path());
            }
        }
    }

private:
    // The USB ids of the common chip each driver serves.
    static std::pair<std::string, std::string> UsbIdsOf(const std::string& driver)
    {
        if (driver == "ftdi_sio")
            return {"0403", "6001"};
        if (driver == "cp210x")
            return {"10c4", "ea60"};
        if (driver == "ch341")
            return {"1a86", "7523"};
        if (driver == "pl2303")
            return {"067b", "2303"};
        return {"1d50", "6018"};
    }
    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        if (!text.empty())
            std::ofstream(file) << text << "\n";
    }
    std::filesystem::path m_root;
    int m_nSockets = 0;
};
