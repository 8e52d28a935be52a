/*
 * Resolves a device path to its terminal and collects what identifies that adapter: each
 * /dev/serial/by-id link resolving to the same terminal, plus the USB ids and texts that
 * DescribeAdapter reads from sysfs. IsSameAdapter compares a saved identity with a fresh one, and
 * the label functions turn an identity into user text.
 */
#include "serial/AdapterIdentity.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "serial/SerialAdapter.h"

namespace fs = std::filesystem;

AdapterIdentity IdentifyAdapter(const std::string& path, const PortTree& tree)
{
    AdapterIdentity identity;
    std::error_code error;
    // A path that resolves to nothing yields an identity with every field empty, which IsKnown
    // reports as unknown.
    const fs::path device = fs::canonical(path, error);
    if (error)
        return identity;
    identity.device = device.string();
    // A missing by-id directory sets error and ends the loop with no names; a link that fails to
    // resolve is only skipped.
    for (fs::directory_iterator it(fs::path(tree.dev) / "serial/by-id", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code linkError;
        if (fs::canonical(it->path(), linkError) == device && !linkError)
            identity.byIdNames.push_back(it->path().filename().string());
    }
    // Sorted so the list, and the front name AdapterLabel falls back to, do not depend on
    // directory order.
    std::sort(identity.byIdNames.begin(), identity.byIdNames.end());
    const SerialAdapter adapter = DescribeAdapter(device.filename().string(), tree.sys);
    identity.vendorId = adapter.vendorId;
    identity.productId = adapter.productId;
    identity.serialNumber = adapter.serialNumber;
    identity.maker = adapter.manufacturer.empty() ? adapter.product : adapter.manufacturer;
    return identity;
}

bool IsSameAdapter(const AdapterIdentity& expected, const AdapterIdentity& found)
{
    if (!expected.IsKnown())
        return true;
    for (const std::string& name : expected.byIdNames) {
        if (std::find(found.byIdNames.begin(), found.byIdNames.end(), name) != found.byIdNames.end())
            return true;
    }
    // udev makes the by-id links a moment after the device appears; the
    // kernel's USB ids are there at once.
    return !expected.vendorId.empty() && expected.vendorId == found.vendorId &&
           expected.productId == found.productId && expected.serialNumber == found.serialNumber;
}

std::string AdapterLabel(const AdapterIdentity& adapter)
{
    std::string label = adapter.maker;
    if (!adapter.serialNumber.empty())
        label += (label.empty() ? "" : " ") + adapter.serialNumber;
    if (!label.empty())
        return label;
    if (!adapter.byIdNames.empty())
        return adapter.byIdNames.front();
    // Last resort, e.g. vendor 1a2b and product 3c4d give "USB 1a2b:3c4d"; empty when no vendor id
    // was read.
    return adapter.vendorId.empty() ? std::string() : "USB " + adapter.vendorId + ":" + adapter.productId;
}

std::string DescribeOtherDevice(const std::string& path, const AdapterIdentity& expected)
{
    const std::string label = AdapterLabel(expected);
    return "Another device is on " + path + "; waiting for the adapter" + (label.empty() ? "" : " (" + label + ")");
}
