// The machine's serial ports: present devices of the families (built-in UARTs
// only when the hardware is really there) and the aliases whose device is a
// terminal, each described by its adapter and a path that stays.
#include <QString>

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "serial/FirstLine.h"
#include "serial/PortAliases.h"
#include "serial/PortList.h"
#include "serial/PortNames.h"

namespace fs = std::filesystem;

namespace {

const char* const PSEUDO_TERMINAL_LABEL = "Pseudo-terminal";
const char* const NO_SLOW_BAUD_WARNING = " - cannot make 1953 baud";

fs::path Canonical(const fs::path& path)
{
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    return error ? fs::path() : target;
}

// The 8250 driver registers every possible ttyS; port type 0 means no UART
// answered there.
bool IsUartPresent(const PortTree& tree, const std::string& name)
{
    std::error_code error;
    const fs::path tty = fs::path(tree.sys) / "class/tty" / name;
    if (!fs::exists(tty / "device", error))
        return false;
    const std::string type = FirstLine(tty / "type");
    return !type.empty() && type != "0";
}

bool IsPseudoTerminalPath(const PortTree& tree, const fs::path& device)
{
    return device.parent_path() == Canonical(fs::path(tree.dev) / "pts");
}

// A terminal the kernel lists as such, or a pseudo-terminal (those are not
// in sysfs).
bool IsTerminal(const PortTree& tree, const fs::path& device)
{
    std::error_code error;
    return !device.empty() &&
           (IsPseudoTerminalPath(tree, device) ||
            fs::exists(fs::path(tree.sys) / "class/tty" / device.filename(), error));
}

// The links of one /dev/serial folder, by the device they lead to.
std::map<fs::path, std::string> LinksByDevice(const PortTree& tree, const char* folder)
{
    std::map<fs::path, std::string> links;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(tree.dev) / "serial" / folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path target = Canonical(it->path());
        if (!target.empty())
            links.emplace(target, it->path().string());
    }
    return links;
}

// by-id names come from the adapter's maker, product and serial number; two
// adapters without serial numbers share one, so those are known by the USB
// socket they sit in (by-path) instead.
void ChooseStablePaths(const PortTree& tree, std::vector<SerialPortInfo>& ports)
{
    const auto byId = LinksByDevice(tree, "by-id");
    const auto byPath = LinksByDevice(tree, "by-path");
    auto twinOf = [&](const SerialPortInfo& port) {
        if (!port.adapter.serialNumber.empty() || port.adapter.product.empty())
            return false;
        int same = 0;
        for (const SerialPortInfo& other : ports) {
            same += other.adapter.serialNumber.empty() && other.adapter.product == port.adapter.product &&
                    other.adapter.manufacturer == port.adapter.manufacturer &&
                    other.adapter.driver == port.adapter.driver;
        }
        return same > 1;
    };
    for (SerialPortInfo& port : ports) {
        if (!port.stablePath.empty())
            continue;
        const auto id = byId.find(port.device);
        const auto path = byPath.find(port.device);
        if (id != byId.end() && !twinOf(port))
            port.stablePath = id->second;
        else if (path != byPath.end())
            port.stablePath = path->second;
    }
}

bool IsStableName(const PortTree& tree, const std::string& path)
{
    const std::string serialFolder = (fs::path(tree.dev) / "serial").string() + "/";
    return path.compare(0, serialFolder.size(), serialFolder) == 0;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::map<int, std::string>& aliases, const PortTree& tree)
{
    std::map<int, SerialPortInfo> found;
    std::error_code error;
    for (fs::directory_iterator it(tree.dev, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const int nPort = FamilyPortOfName(name);
        const PortFamily* family = FamilyOfPort(nPort);
        if (!family || (family->prefix == std::string("ttyS") && !IsUartPresent(tree, name)))
            continue;
        found[nPort] = {nPort, Canonical(it->path()).string(), {}, {}};
    }
    for (const auto& [nPort, path] : aliases) {
        const fs::path device = Canonical(path);
        // The alias hides the family device of its number in any case.
        found.erase(nPort);
        if (!IsTerminal(tree, device))
            continue;
        // The device keeps the alias's number, not its family one.
        std::erase_if(found, [&](const auto& entry) { return entry.second.device == device.string(); });
        found[nPort] = {nPort, device.string(), IsStableName(tree, path) ? path : std::string(), {}};
    }
    std::vector<SerialPortInfo> ports;
    for (auto& [nPort, port] : found) {
        port.adapter = DescribeAdapter(fs::path(port.device).filename().string(), tree.sys);
        if (port.adapter.product.empty() && IsPseudoTerminalPath(tree, port.device))
            port.adapter.product = PSEUDO_TERMINAL_LABEL;
        if (port.adapter.product.empty()) {
            if (const PortFamily* family = FamilyOfPort(FamilyPortOfName(fs::path(port.device).filename().string())))
                port.adapter.product = family->label;
        }
        ports.push_back(std::move(port));
    }
    ChooseStablePaths(tree, ports);
    return ports;
}

std::map<int, std::string> NewStableAliases(const std::map<int, std::string>& aliases, const PortTree& tree)
{
    std::set<std::string> named;
    for (const auto& [nPort, path] : aliases) {
        if (const fs::path device = Canonical(path); !device.empty())
            named.insert(device.string());
    }
    // Every present device under its family number, with the stable path
    // the list shows for it (by-id, or by-path for twins).
    std::vector<const SerialPortInfo*> wanting;
    std::set<int> taken;
    for (const auto& [nPort, path] : aliases)
        taken.insert(nPort);
    const std::vector<SerialPortInfo> present = ListSerialPorts({}, tree);
    for (const SerialPortInfo& port : present) {
        if (named.count(port.device))
            continue;
        if (port.stablePath.empty())
            taken.insert(port.nPort);  // it stays under its family number
        else
            wanting.push_back(&port);
    }
    std::map<int, std::string> added;
    // Those whose own number is free keep it before the others choose, so
    // that no adapter takes another's number.
    std::vector<const SerialPortInfo*> displaced;
    for (const SerialPortInfo* port : wanting) {
        if (taken.insert(port->nPort).second)
            added[port->nPort] = port->stablePath;
        else
            displaced.push_back(port);
    }
    for (const SerialPortInfo* port : displaced) {
        const PortFamily* family = FamilyOfPort(port->nPort);
        for (int nPort = family->firstPort; nPort < family->firstPort + PORTS_PER_FAMILY; ++nPort) {
            if (taken.insert(nPort).second) {
                added[nPort] = port->stablePath;
                break;
            }
        }
    }
    return added;
}

std::vector<SerialPortInfo> NumberAndListSerialPorts(const PortTree& tree)
{
    std::map<int, std::string> aliases = ReadPortAliases();
    for (const auto& [nPort, path] : NewStableAliases(aliases, tree)) {
        // A store that cannot be written still lists the adapter, under its
        // number for this time.
        SetPortAlias(nPort, path);
        aliases[nPort] = path;
    }
    return ListSerialPorts(aliases, tree);
}

std::string DescribePort(const SerialPortInfo& port)
{
    const std::string path = port.stablePath.empty() ? port.device : port.stablePath;
    std::string name = AdapterName(port.adapter);
    std::string text = name.empty() ? path : name + " (" + path + ")";
    if (port.adapter.slowBaud == SlowBaudSupport::No)
        text += NO_SLOW_BAUD_WARNING;
    return text;
}

bool EnumerateSerialPorts(std::vector<int>& ports, std::vector<std::u16string>& descriptions)
{
    ports.clear();
    descriptions.clear();
    std::error_code error;
    if (!fs::is_directory(PortTree{}.dev, error))
        return false;
    for (const SerialPortInfo& port : NumberAndListSerialPorts()) {
        ports.push_back(port.nPort);
        descriptions.push_back(QString::fromStdString(DescribePort(port)).toStdU16String());
    }
    return true;
}
