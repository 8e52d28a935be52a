// The port list built from a fake /dev and sysfs tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "FakeSerialTree.h"
#include "serial/PortList.h"

namespace {

std::optional<SerialPortInfo> Find(const std::vector<SerialPortInfo>& ports, int nPort)
{
    const auto it = std::find_if(ports.begin(), ports.end(), [&](const SerialPortInfo& p) { return p.nPort == nPort; });
    return it == ports.end() ? std::nullopt : std::optional<SerialPortInfo>(*it);
}

TEST(PortList, NamesAdaptersAndPrefersById)
{
    CFakeSerialTree tree;
    tree.AddUsbAdapter("ttyUSB0", "ftdi_sio", "FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    tree.AddUsbAdapter("ttyUSB1", "cp210x", "CP2102 USB to UART Bridge Controller", "Silicon Labs", "0001",
                       "usb-Silicon_Labs_CP2102_0001-if00-port0");
    // Two CH340 without serial numbers: udev gives the one by-id name to
    // whichever came last, so both are known by their USB socket.
    tree.AddUsbAdapter("ttyUSB2", "ch341", "USB Serial", "QinHeng", "", "");
    tree.AddUsbAdapter("ttyUSB3", "ch341", "USB Serial", "QinHeng", "", "usb-1a86_USB_Serial-if00-port0");
    // One PL2303 without a serial number is alone with its name.
    tree.AddUsbAdapter("ttyUSB4", "pl2303", "USB-Serial Controller", "Prolific", "", "usb-Prolific_USB-Serial-if00-port0");

    const auto ports = ListSerialPorts({}, tree.Tree());
    ASSERT_EQ(ports.size(), 5u);
    struct Expected {
        int nPort;
        const char* device;
        const char* stableStart;
        const char* driver;
    };
    for (const Expected& e : {Expected{33, "ttyUSB0", "serial/by-id/usb-FTDI", "ftdi_sio"},
                              Expected{34, "ttyUSB1", "serial/by-id/usb-Silicon_Labs", "cp210x"},
                              Expected{35, "ttyUSB2", "serial/by-path/", "ch341"},
                              Expected{36, "ttyUSB3", "serial/by-path/", "ch341"},
                              Expected{37, "ttyUSB4", "serial/by-id/usb-Prolific", "pl2303"}}) {
        const auto port = Find(ports, e.nPort);
        ASSERT_TRUE(port) << e.nPort;
        EXPECT_EQ(port->device, tree.Dev(e.device));
        EXPECT_EQ(port->stablePath.rfind(tree.Dev(e.stableStart), 0), 0u) << port->stablePath;
        EXPECT_EQ(port->adapter.driver, e.driver);
    }
    EXPECT_EQ(DescribePort(*Find(ports, 33)),
              "FT232R USB UART (FTDI, ftdi_sio) (" + tree.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0") + ")");
    EXPECT_NE(DescribePort(*Find(ports, 34)).find("cannot make 1953 baud"), std::string::npos);
    EXPECT_EQ(DescribePort(*Find(ports, 33)).find("cannot make"), std::string::npos);
}

TEST(PortList, AliasesKeepTheirNumberAndOnlyTerminalsAreListed)
{
    CFakeSerialTree tree;
    // Plugged in again, the adapter came back as ttyUSB1; its alias names it by id.
    const std::string byId = tree.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    tree.AddUsbAdapter("ttyUSB1", "ftdi_sio", "FT232R USB UART", "FTDI", "A50285BI",
                       "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    std::ofstream(tree.Dev("null")).put('\0');
    std::ofstream(tree.Dev("pts/7")).put('\0');

    const auto ports = ListSerialPorts({{33, byId},
                                        {210, tree.Dev("pts/7")},
                                        {211, tree.Dev("null")},
                                        {212, tree.Dev("pts/99")}},
                                       tree.Tree());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].nPort, 33);
    EXPECT_EQ(ports[0].device, tree.Dev("ttyUSB1"));
    EXPECT_EQ(ports[0].stablePath, byId);
    EXPECT_EQ(ports[0].adapter.product, "FT232R USB UART");
    EXPECT_EQ(ports[1].nPort, 210);
    EXPECT_EQ(ports[1].adapter.product, "Pseudo-terminal");
    EXPECT_FALSE(Find(ports, 34)) << "the device is listed once, under its alias";
}

const char* const FTDI_BY_ID = "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const char* const CH340_BY_ID = "serial/by-id/usb-1a86_USB_Serial_C0FFEE-if00-port0";

void AddFtdi(CFakeSerialTree& tree, const std::string& ttyName)
{
    tree.AddUsbAdapter(ttyName, "ftdi_sio", "FT232R USB UART", "FTDI", "A50285BI",
                       "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
}

TEST(StableAliases, AnAdapterKeepsItsNumberWhenItComesBackUnderAnotherName)
{
    CFakeSerialTree tree;
    AddFtdi(tree, "ttyUSB0");
    std::map<int, std::string> aliases = NewStableAliases({}, tree.Tree());
    EXPECT_EQ(aliases, (std::map<int, std::string>{{33, tree.Dev(FTDI_BY_ID)}}));
    EXPECT_TRUE(NewStableAliases(aliases, tree.Tree()).empty()) << "an adapter gets one alias";

    // Unplugged, and back as ttyUSB1 behind another adapter that took ttyUSB0.
    tree.RemoveUsbAdapter("ttyUSB0");
    tree.AddUsbAdapter("ttyUSB0", "ch341", "USB Serial", "QinHeng", "C0FFEE", "usb-1a86_USB_Serial_C0FFEE-if00-port0");
    AddFtdi(tree, "ttyUSB1");
    const auto added = NewStableAliases(aliases, tree.Tree());
    // COM33 is the FTDI's; the newcomer gets the next free number of its family.
    EXPECT_EQ(added, (std::map<int, std::string>{{34, tree.Dev(CH340_BY_ID)}}));
    aliases.insert(added.begin(), added.end());

    const auto ports = ListSerialPorts(aliases, tree.Tree());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].nPort, 33);
    EXPECT_EQ(ports[0].device, tree.Dev("ttyUSB1"));
    EXPECT_EQ(ports[0].adapter.driver, "ftdi_sio");
    EXPECT_EQ(ports[1].nPort, 34);
    EXPECT_EQ(ports[1].device, tree.Dev("ttyUSB0"));
}

TEST(StableAliases, TwinsWithoutSerialNumbersAreKnownByTheirSocket)
{
    CFakeSerialTree tree;
    tree.AddUsbAdapter("ttyUSB0", "ch341", "USB Serial", "QinHeng", "", "");
    tree.AddUsbAdapter("ttyUSB1", "ch341", "USB Serial", "QinHeng", "", "usb-1a86_USB_Serial-if00-port0");
    const auto added = NewStableAliases({}, tree.Tree());
    ASSERT_EQ(added.size(), 2u);
    for (const auto& [nPort, path] : added) {
        EXPECT_EQ(path.rfind(tree.Dev("serial/by-path/"), 0), 0u) << nPort << " " << path;
    }
    EXPECT_NE(added.at(33), added.at(34));
}

TEST(StableAliases, TheUsersOwnAliasesStayAndKeepTheirNumbers)
{
    CFakeSerialTree tree;
    AddFtdi(tree, "ttyUSB0");
    tree.AddUsbAdapter("ttyUSB1", "cp210x", "CP2102 USB to UART Bridge Controller", "Silicon Labs", "0001",
                       "usb-Silicon_Labs_CP2102_0001-if00-port0");
    std::ofstream(tree.Dev("pts/7")).put('\0');
    // The user gave COM33 to a terminal and named the CP2102 by its device.
    const std::map<int, std::string> users{{33, tree.Dev("pts/7")}, {40, tree.Dev("ttyUSB1")}};

    // The FTDI cannot have COM33, which is the user's: it gets the lowest
    // free number. The CP2102 has its alias already.
    EXPECT_EQ(NewStableAliases(users, tree.Tree()), (std::map<int, std::string>{{34, tree.Dev(FTDI_BY_ID)}}));
}

// The 8250 driver makes a ttyS for every port a PC might have; only those
// where a UART answered are ports.
TEST(PortList, BuiltInPortsOnlyWhereAUartIs)
{
    CFakeSerialTree tree;
    tree.AddBuiltInPort("ttyS0", "4");
    tree.AddBuiltInPort("ttyS1", "0");
    const auto ports = ListSerialPorts({}, tree.Tree());
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].nPort, 1);
    EXPECT_EQ(ports[0].device, tree.Dev("ttyS0"));
    EXPECT_EQ(ports[0].adapter.product, "Serial port");
}

TEST(PortList, NoDevicesNoPorts)
{
    CFakeSerialTree tree;
    EXPECT_TRUE(ListSerialPorts({}, tree.Tree()).empty());
}

}  // namespace
