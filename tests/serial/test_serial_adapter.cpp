// The adapter behind a tty, read from a fake sysfs tree, and the check of
// the rate its driver really set.
#include <gtest/gtest.h>

#include <cerrno>

#include "FakeSerialTree.h"
#include "PseudoTerminal.h"
#include "serial/COBDPort.h"
#include "serial/SerialAdapter.h"

namespace {

TEST(SerialAdapter, NamesProductMakerDriverAndWhetherItMakes1953Baud)
{
    // One adapter's sysfs texts, with the slow-rate support and display name expected for them. A
    // null name means the name is not checked for that case.
    struct Case {
        const char* driver;
        const char* product;
        const char* manufacturer;
        SlowBaudSupport slowBaud;
        const char* name;
    };
    // The names follow the form product (maker, driver). The maker is left out when it is empty,
    // and the driver stands alone when there is no product. Slow-rate support depends on the exact
    // product text: CP2102 and CP2103 give No, CP2102N, CP2104 and the HXD PL2303 give Yes, and a
    // plain PL2303 gives Unknown.
    const Case cases[] = {
        {"ftdi_sio", "FT232R USB UART", "FTDI", SlowBaudSupport::Yes, "FT232R USB UART (FTDI, ftdi_sio)"},
        {"ch341", "USB Serial", "", SlowBaudSupport::Yes, "USB Serial (ch341)"},
        {"cp210x", "CP2102 USB to UART Bridge Controller", "Silicon Labs", SlowBaudSupport::No,
         "CP2102 USB to UART Bridge Controller (Silicon Labs, cp210x)"},
        {"cp210x", "CP2102N USB to UART Bridge Controller", "Silicon Labs", SlowBaudSupport::Yes, nullptr},
        {"cp210x", "CP2103 USB to UART Bridge Controller", "Silicon Labs", SlowBaudSupport::No, nullptr},
        {"cp210x", "CP2104 USB to UART Bridge Controller", "Silicon Labs", SlowBaudSupport::Yes, nullptr},
        {"pl2303", "USB-Serial Controller HXD", "Prolific Technology Inc.", SlowBaudSupport::Yes, nullptr},
        {"pl2303", "USB-Serial Controller", "Prolific Technology Inc.", SlowBaudSupport::Unknown, nullptr},
        {"cdc_acm", "", "", SlowBaudSupport::Unknown, "cdc_acm"},
    };
    CFakeSerialTree tree;
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own tty, so earlier adapters stay in the tree while later ones are
        // added.
        const std::string tty = "ttyUSB" + std::to_string(index++);
        tree.AddUsbAdapter(tty, c.driver, c.product, c.manufacturer);
        const SerialAdapter adapter = DescribeAdapter(tty, tree.Tree().sys);
        EXPECT_EQ(adapter.driver, c.driver) << tty;
        EXPECT_EQ(adapter.product, c.product) << tty;
        EXPECT_EQ(adapter.manufacturer, c.manufacturer) << tty;
        EXPECT_EQ(adapter.slowBaud, c.slowBaud) << c.product;
        // The fake tree supplies USB vendor and product ids, read as four-character hex strings.
        EXPECT_EQ(adapter.vendorId.size(), 4u) << "the USB ids come with the texts";
        if (c.name) {
            EXPECT_EQ(AdapterName(adapter), c.name);
        }
    }
    // ttyUSB31 was never added: its name is empty and its slow-rate support is Unknown.
    const SerialAdapter none = DescribeAdapter("ttyUSB31", tree.Tree().sys);
    EXPECT_TRUE(AdapterName(none).empty());
    EXPECT_EQ(none.slowBaud, SlowBaudSupport::Unknown);
}

TEST(SerialAdapter, RateReadBackWithinThreePercentPasses)
{
    // Designated initialisers must follow the declaration order of SerialAdapter's members.
    const SerialAdapter cp2102{.product = "CP2102 USB to UART Bridge Controller",
                               .manufacturer = "Silicon Labs",
                               .driver = "cp210x",
                               .serialNumber = {},
                               .slowBaud = SlowBaudSupport::No,
                               .vendorId = "10c4",
                               .productId = "ea60"};
    struct Case {
        std::uint32_t got;
        bool bAccepted;
    };
    // 3 % of 1953 is 58.6 baud.
    for (const Case c : {Case{1953, true}, Case{2000, true}, Case{1895, true}, Case{2011, true}, Case{1894, false},
                         Case{2012, false}, Case{2400, false}, Case{1200, false}}) {
        EXPECT_EQ(CheckBaudReadBack(1953, c.got, cp2102).empty(), c.bAccepted) << c.got;
    }
    // The refusal message names the adapter, the rate asked for, the rate set, and the adapters
    // that do make the slow rate.
    const std::string message = CheckBaudReadBack(1953, 2400, cp2102);
    for (const char* part : {"CP2102 USB to UART Bridge Controller (Silicon Labs, cp210x)", "1953 baud", "2400 baud",
                             "FTDI, CH340, PL2303 HX, CP2104"}) {
        EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
    }
}

// A driver that rounds every rate to the 2400 baud of its table.
bool ReadsBack2400(int, std::uint32_t& baud)
{
    // Fills in 2400 for any handle and reports a successful read, so the port sees 2400 whatever
    // it asked for.
    baud = 2400;
    return true;
}

TEST(SerialAdapter, ConfigureFailsWhenTheAdapterSetAnotherRate)
{
    CPseudoTerminal pty;
    ASSERT_TRUE(pty.IsValid());
    COBDPort port;
    ASSERT_TRUE(port.OpenPath(pty.SlavePath(), true));
    // Uses the COMMTIMEOUTS field order: a 200 ms read interval, a read total of 100 ms per byte
    // plus 500 ms, and a write total of 200 ms per byte plus 500 ms.
    const COMMTIMEOUTS vehicle{200, 100, 500, 200, 500};
    // Replaces the port's read-back of the rate the driver set, so the outcome does not depend on
    // what the pseudo-terminal reports.
    port.SetSpeedReader(&ReadsBack2400);
    EXPECT_FALSE(port.Configure("baud=1953 parity=E data=8 stop=1", &vehicle, 0));
    // 2400 is far outside 3 % of 1953, so Configure fails with ERANGE and an error text that names
    // the rate set.
    EXPECT_EQ(port.GetLastError(), ERANGE);
    EXPECT_NE(port.GetLastErrorText().find("set 2400 baud"), std::string::npos) << port.GetLastErrorText();
    // A rate the adapter does make still passes.
    EXPECT_TRUE(port.Configure("baud=2400 parity=N data=8 stop=1", &vehicle, 0));
    EXPECT_TRUE(port.Close());
}

}  // namespace
