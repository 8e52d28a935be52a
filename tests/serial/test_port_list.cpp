// The port list built from a fake /dev and sysfs tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// A day number as QDate counts them (2024-06-01).
constexpr long TODAY = 2'460'463;

// The aliases a listing today would add to the table.
std::map<int, std::string> NewAliases(const std::map<int, std::string>& aliases, const CFakeSerialTree& tree)
{
    return NumberPresentPorts(aliases, {}, TODAY, tree.Tree()).aliases;
}

void AddFtdi(CFakeSerialTree& tree, const std::string& ttyName)
{
    tree.AddUsbAdapter(ttyName, "ftdi_sio", "FT232R USB UART", "FTDI", "A50285BI",
                       "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
}

TEST(StableAliases, AnAdapterKeepsItsNumberWhenItComesBackUnderAnotherName)
{
    CFakeSerialTree tree;
    AddFtdi(tree, "ttyUSB0");
    std::map<int, std::string> aliases = NewAliases({}, tree);
    EXPECT_EQ(aliases, (std::map<int, std::string>{{33, tree.Dev(FTDI_BY_ID)}}));
    EXPECT_TRUE(NewAliases(aliases, tree).empty()) << "an adapter gets one alias";

    // Unplugged, and back as ttyUSB1 behind another adapter that took ttyUSB0.
    tree.RemoveUsbAdapter("ttyUSB0");
    tree.AddUsbAdapter("ttyUSB0", "ch341", "USB Serial", "QinHeng", "C0FFEE", "usb-1a86_USB_Serial_C0FFEE-if00-port0");
    AddFtdi(tree, "ttyUSB1");
    const auto added = NewAliases(aliases, tree);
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
    const auto added = NewAliases({}, tree);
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
    EXPECT_EQ(NewAliases(users, tree), (std::map<int, std::string>{{34, tree.Dev(FTDI_BY_ID)}}));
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

// Thirty-two FTDI cables have come and gone: every number of the ttyUSB
// family is the alias of a by-id name that leads nowhere now.
struct FullFamily {
    std::map<int, std::string> aliases;
    std::map<int, long> seenDays;
};

std::string GoneCable(const CFakeSerialTree& tree, int k)
{
    return tree.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_GONE" + std::to_string(k) + "-if00-port0");
}

FullFamily FillUsbFamily(const CFakeSerialTree& tree, long lastSeen)
{
    FullFamily full;
    for (int nPort = 33; nPort <= 64; ++nPort) {
        full.aliases[nPort] = GoneCable(tree, nPort);
        full.seenDays[nPort] = lastSeen;
    }
    return full;
}

const char* const CH340_A_BY_ID = "serial/by-id/usb-1a86_USB_Serial_A1-if00-port0";
const char* const CH340_B_BY_ID = "serial/by-id/usb-1a86_USB_Serial_B2-if00-port0";

void AddTwoNewCables(CFakeSerialTree& tree)
{
    tree.AddUsbAdapter("ttyUSB0", "ch341", "USB Serial", "QinHeng", "A1", "usb-1a86_USB_Serial_A1-if00-port0");
    tree.AddUsbAdapter("ttyUSB1", "ch341", "USB Serial", "QinHeng", "B2", "usb-1a86_USB_Serial_B2-if00-port0");
}

std::map<int, std::string> Merged(std::map<int, std::string> table, const std::map<int, std::string>& added)
{
    for (const auto& [nPort, path] : added)
        table[nPort] = path;
    return table;
}

TEST(PortNumbering, FullFamilyStillListsNewAdaptersAndSaysSoOnce)
{
    CFakeSerialTree tree;
    AddTwoNewCables(tree);
    const FullFamily full = FillUsbFamily(tree, TODAY - 10);

    const PortNumbering numbering = NumberPresentPorts(full.aliases, full.seenDays, TODAY, tree.Tree());
    EXPECT_EQ(numbering.aliases,
              (std::map<int, std::string>{{161, tree.Dev(CH340_A_BY_ID)}, {162, tree.Dev(CH340_B_BY_ID)}}));
    EXPECT_EQ(numbering.notes, std::vector<std::string>{
                                   "Every COM number of the ttyUSB devices (COM33 to COM64) is taken, none by an "
                                   "adapter unseen for 90 days; listed instead: COM161 (" +
                                   tree.Dev(CH340_A_BY_ID) + "), COM162 (" + tree.Dev(CH340_B_BY_ID) + ")."});
    EXPECT_EQ(numbering.seenDays, (std::map<int, long>{{161, TODAY}, {162, TODAY}}));

    const auto table = Merged(full.aliases, numbering.aliases);
    const auto ports = ListSerialPorts(table, tree.Tree());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].nPort, 161);
    EXPECT_EQ(ports[0].device, tree.Dev("ttyUSB0"));
    EXPECT_EQ(ports[1].nPort, 162);

    // Listed again the same day: nothing to store, nothing to say.
    std::map<int, long> seen = full.seenDays;
    seen.insert(numbering.seenDays.begin(), numbering.seenDays.end());
    const PortNumbering again = NumberPresentPorts(table, seen, TODAY, tree.Tree());
    EXPECT_TRUE(again.aliases.empty());
    EXPECT_TRUE(again.seenDays.empty());
    EXPECT_TRUE(again.notes.empty());
}

// A full family gives the number whose adapter went unseen longest, once
// that is 90 days, to the newcomer, and says so.
TEST(PortNumbering, FullFamilyReusesTheNumberUnseenLongest)
{
    CFakeSerialTree tree;
    AddTwoNewCables(tree);
    FullFamily full = FillUsbFamily(tree, TODAY - 10);
    full.seenDays[40] = TODAY - 89;   // not yet
    full.seenDays[45] = TODAY - 90;
    full.seenDays[50] = TODAY - 400;  // the oldest goes first
    full.seenDays.erase(55);          // never dated: counts from today

    const PortNumbering numbering = NumberPresentPorts(full.aliases, full.seenDays, TODAY, tree.Tree());
    EXPECT_EQ(numbering.aliases,
              (std::map<int, std::string>{{50, tree.Dev(CH340_A_BY_ID)}, {45, tree.Dev(CH340_B_BY_ID)}}));
    EXPECT_EQ(numbering.notes,
              (std::vector<std::string>{"COM50 now names " + tree.Dev(CH340_A_BY_ID) + "; the adapter it named, " +
                                            GoneCable(tree, 50) + ", was last seen on 2023-04-28.",
                                        "COM45 now names " + tree.Dev(CH340_B_BY_ID) + "; the adapter it named, " +
                                            GoneCable(tree, 45) + ", was last seen on 2024-03-03."}));
    EXPECT_EQ(numbering.seenDays, (std::map<int, long>{{45, TODAY}, {50, TODAY}, {55, TODAY}}));
}

// The stored date moves only when the adapter is there on a later day;
// listing writes nothing else.
TEST(PortNumbering, LastSeenMovesOnlyOnANewDay)
{
    CFakeSerialTree tree;
    AddFtdi(tree, "ttyUSB0");
    const std::map<int, std::string> aliases{{33, tree.Dev(FTDI_BY_ID)}, {34, GoneCable(tree, 34)}};
    const struct {
        long seen33;
        std::map<int, long> stored;
    } cases[] = {
        {TODAY, {}},
        {TODAY - 1, {{33, TODAY}}},
    };
    for (const auto& c : cases) {
        const auto numbering = NumberPresentPorts(aliases, {{33, c.seen33}, {34, TODAY - 30}}, TODAY, tree.Tree());
        EXPECT_TRUE(numbering.aliases.empty());
        EXPECT_EQ(numbering.seenDays, c.stored) << c.seen33;
    }
}

// A built-in port whose number the user gave a terminal is still offered,
// under a number beyond the families.
TEST(PortNumbering, DeviceWhoseNumberAnAliasHoldsGetsASpareOne)
{
    CFakeSerialTree tree;
    tree.AddBuiltInPort("ttyS0", "4");
    std::ofstream(tree.Dev("pts/7")).put('\0');
    const std::map<int, std::string> users{{1, tree.Dev("pts/7")}};
    const PortNumbering numbering = NumberPresentPorts(users, {}, TODAY, tree.Tree());
    EXPECT_EQ(numbering.aliases, (std::map<int, std::string>{{161, tree.Dev("ttyS0")}}));
    EXPECT_EQ(numbering.notes, std::vector<std::string>{"COM1, the number of " + tree.Dev("ttyS0") + ", leads to " +
                                                        tree.Dev("pts/7") + "; " + tree.Dev("ttyS0") +
                                                        " is COM161."});
    const auto ports = ListSerialPorts(Merged(users, numbering.aliases), tree.Tree());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].nPort, 1);
    EXPECT_EQ(ports[1].nPort, 161);
    EXPECT_EQ(ports[1].device, tree.Dev("ttyS0"));
}

TEST(PortList, NoDevicesNoPorts)
{
    CFakeSerialTree tree;
    EXPECT_TRUE(ListSerialPorts({}, tree.Tree()).empty());
}

}  // namespace
