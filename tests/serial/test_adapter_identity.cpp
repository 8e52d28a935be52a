// Telling the adapter of Connect from another device that took its path,
// on a fake /dev and sysfs tree.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FakeSerialTree.h"
#include "serial/AdapterIdentity.h"

namespace {

const char* const FTDI_BY_ID = "usb-FTDI_FT232R_USB_UART_A12345-if00-port0";

// Adds a USB serial adapter under ttyName to the fake tree, always with serial number A12345. An
// empty byId models the same adapter before it has its stable name.
void AddFtdi(CFakeSerialTree& tree, const std::string& ttyName, const std::string& byId = FTDI_BY_ID)
{
    tree.AddUsbAdapter(ttyName, "ftdi_sio", "FT232R USB UART", "FTDI", "A12345", byId);
}

TEST(AdapterIdentity, ReadsByIdNamesAndUsbIds)
{
    CFakeSerialTree tree;
    AddFtdi(tree, "ttyUSB0");
    // IdentifyAdapter reads the device from the fake /dev and sysfs rooted at tree.Tree(). The
    // result carries the device path, its by-id names and the USB ids.
    const AdapterIdentity ftdi = IdentifyAdapter(tree.Dev("ttyUSB0"), tree.Tree());
    EXPECT_EQ(ftdi.device, tree.Dev("ttyUSB0"));
    EXPECT_EQ(ftdi.byIdNames, std::vector<std::string>{FTDI_BY_ID});
    EXPECT_EQ(ftdi.vendorId, "0403");
    EXPECT_EQ(ftdi.productId, "6001");
    EXPECT_EQ(ftdi.serialNumber, "A12345");
    // When both maker and serial number are known, the label joins them with a space.
    EXPECT_EQ(AdapterLabel(ftdi), "FTDI A12345");
    EXPECT_TRUE(ftdi.IsKnown());
    // Through its stable name it is the same device.
    EXPECT_EQ(IdentifyAdapter(tree.Dev(std::string("serial/by-id/") + FTDI_BY_ID), tree.Tree()).device,
              tree.Dev("ttyUSB0"));

    // A pseudo-terminal has nothing to tell it by; a missing path leads nowhere.
    std::ofstream(tree.Dev("pts/3")).put('\0');
    EXPECT_FALSE(IdentifyAdapter(tree.Dev("pts/3"), tree.Tree()).IsKnown());
    // Nothing was added as ttyUSB9, so the device comes back empty rather than as the path that
    // was asked for.
    EXPECT_EQ(IdentifyAdapter(tree.Dev("ttyUSB9"), tree.Tree()).device, "");
}

// The adapter of Connect is unplugged; what is found on the path later.
TEST(AdapterIdentity, SameAdapterByIdNameOrUsbIds)
{
    // Each case unplugs the adapter seen at Connect and plugs something else in under ttyUSB0;
    // bSame is what IsSameAdapter must answer.
    struct Case {
        const char* what;
        void (*plugIn)(CFakeSerialTree& tree);
        bool bSame;
    };
    const Case cases[] = {
        {"the same adapter back", [](CFakeSerialTree& tree) { AddFtdi(tree, "ttyUSB0"); }, true},
        {"the same adapter before udev named it by id",
         [](CFakeSerialTree& tree) { AddFtdi(tree, "ttyUSB0", ""); }, true},
        {"another FTDI",
         [](CFakeSerialTree& tree) {
             // Same model and maker, but a different serial number and by-id name, so it must not
             // count as the same adapter.
             tree.AddUsbAdapter("ttyUSB0", "ftdi_sio", "FT232R USB UART", "FTDI", "B99999",
                                "usb-FTDI_FT232R_USB_UART_B99999-if00-port0");
         },
         false},
        {"a CH340",
         [](CFakeSerialTree& tree) {
             // Another vendor, with no serial number and its own by-id name.
             tree.AddUsbAdapter("ttyUSB0", "ch341", "USB Serial", "QinHeng", "", "usb-1a86_USB_Serial-if00-port0");
         },
         false},
        {"a device with no identity", [](CFakeSerialTree& tree) { tree.AddBuiltInPort("ttyUSB0", "4"); }, false},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so no device from an earlier case is left behind.
        CFakeSerialTree tree;
        AddFtdi(tree, "ttyUSB0");
        // Captured before the unplug: every device found later is compared against this identity.
        const AdapterIdentity atConnect = IdentifyAdapter(tree.Dev("ttyUSB0"), tree.Tree());
        // The removal runs before plugIn because every plugIn adds its own device under the same
        // name.
        tree.RemoveUsbAdapter("ttyUSB0");
        c.plugIn(tree);
        EXPECT_EQ(IsSameAdapter(atConnect, IdentifyAdapter(tree.Dev("ttyUSB0"), tree.Tree())), c.bSame) << c.what;
    }
}

TEST(AdapterIdentity, AnythingWillDoWhenNothingWasKnown)
{
    CFakeSerialTree tree;
    AddFtdi(tree, "ttyUSB0");
    // An empty AdapterIdentity means nothing was recorded at Connect, so the device found later is
    // accepted.
    EXPECT_TRUE(IsSameAdapter(AdapterIdentity{}, IdentifyAdapter(tree.Dev("ttyUSB0"), tree.Tree())));
}

// An empty byIdName adds no by-id name. productId is set only when vendorId is non-empty, so the
// USB ids are either both present or both absent.
AdapterIdentity Identity(const char* byIdName, const char* vendorId, const char* serialNumber, const char* maker)
{
    AdapterIdentity identity;
    if (*byIdName)
        identity.byIdNames.push_back(byIdName);
    identity.vendorId = vendorId;
    identity.productId = *vendorId ? "7523" : "";
    identity.serialNumber = serialNumber;
    identity.maker = maker;
    return identity;
}

TEST(AdapterIdentity, TellsTheUserWhichAdapterItWaitsFor)
{
    struct Case {
        AdapterIdentity adapter;
        const char* label;
    };
    // As the rows show, the label falls back from maker and serial, to the maker alone, to the
    // serial alone, to the by-id name, and finally to vendor:product ids, as in "USB 1a86:7523".
    const Case cases[] = {
        {Identity("", "0403", "A12345", "FTDI"), "FTDI A12345"},
        {Identity("", "1a86", "", "QinHeng"), "QinHeng"},
        {Identity("", "1a86", "C0FFEE", ""), "C0FFEE"},
        {Identity("usb-1a86_USB_Serial-if00-port0", "", "", ""), "usb-1a86_USB_Serial-if00-port0"},
        {Identity("", "1a86", "", ""), "USB 1a86:7523"},
    };
    for (const Case& c : cases) {
        // Every message names the path and puts the label in parentheses after a fixed sentence.
        EXPECT_EQ(DescribeOtherDevice("/dev/ttyUSB0", c.adapter),
                  std::string("Another device is on /dev/ttyUSB0; waiting for the adapter (") + c.label + ")");
    }
}

}  // namespace
