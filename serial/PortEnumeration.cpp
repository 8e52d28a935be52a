// The machine's serial ports: present devices of the families (built-in UARTs
// only when the hardware is really there) and the aliases whose device is a
// terminal, each described by its adapter and a path that stays.
#include <QDate>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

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

namespace {

std::string PortName(int nPort)
{
    return "COM" + std::to_string(nPort);
}

std::string DateOfDay(long day)
{
    return QDate::fromJulianDay(day).toString(Qt::ISODate).toStdString();
}

// Hands out numbers for one listing: what is taken, what changes, and the
// notes for the user.
class CPortNumberer {
public:
    CPortNumberer(const std::map<int, std::string>& aliases, const std::map<int, long>& seenDays, long today,
                  const PortTree& tree)
        : m_aliases(aliases), m_seenDays(seenDays), m_today(today), m_tree(tree)
    {
        for (const auto& [nPort, path] : aliases)
            m_taken.insert(nPort);
    }

    // An adapter named by stablePath whose own number is not to be had.
    void NumberInFamily(int nFamilyPort, const std::string& stablePath)
    {
        const PortFamily* family = FamilyOfPort(nFamilyPort);
        const int nFirst = family->firstPort;
        const int nLast = family->firstPort + PORTS_PER_FAMILY - 1;
        if (const int nPort = TakeFree(nFirst, nLast)) {
            Give(nPort, stablePath);
            return;
        }
        if (const int nPort = TakeUnseenLongest(nFirst, nLast)) {
            const auto& oldPath = m_aliases.at(nPort);
            m_numbering.notes.push_back(PortName(nPort) + " now names " + stablePath + "; the adapter it named, " +
                                        oldPath + ", was last seen on " + DateOfDay(m_seenDays.at(nPort)) + ".");
            Give(nPort, stablePath);
            return;
        }
        const int nPort = NumberSpare(stablePath);
        m_spareGiven[family].push_back(nPort != 0 ? PortName(nPort) + " (" + stablePath + ")" : "none for " + stablePath);
    }

    // A device without a stable name whose family number an alias holds.
    void NumberPlain(int nFamilyPort, const std::string& device)
    {
        const int nPort = NumberSpare(device);
        const auto alias = m_aliases.find(nFamilyPort);
        m_numbering.notes.push_back(PortName(nFamilyPort) + ", the number of " + device + ", leads to " +
                                    (alias != m_aliases.end() ? alias->second : std::string("another device")) +
                                    "; " + device +
                                    (nPort != 0 ? " is " + PortName(nPort) + "." : " has no number left."));
    }

    // A number beyond the families, 0 when none is left.
    int NumberSpare(const std::string& path)
    {
        const int nPort = TakeFree(FIRST_SPARE_PORT, LAST_COM_PORT);
        if (nPort != 0)
            Give(nPort, path);
        return nPort;
    }

    void Give(int nPort, const std::string& path)
    {
        m_numbering.aliases[nPort] = path;
        if (IsStableName(m_tree, path))
            m_numbering.seenDays[nPort] = m_today;
    }

    // The stored date of an alias whose device is there today, or that has
    // none yet, moves on to today.
    void NoteSeen(int nPort, bool bPresent)
    {
        const auto seen = m_seenDays.find(nPort);
        if (seen == m_seenDays.end() || (bPresent && seen->second != m_today))
            m_numbering.seenDays[nPort] = m_today;
    }

    bool Take(int nPort) { return m_taken.insert(nPort).second; }

    PortNumbering Finish()
    {
        for (const auto& [family, given] : m_spareGiven) {
            std::string list;
            for (const std::string& entry : given)
                list += (list.empty() ? "" : ", ") + entry;
            m_numbering.notes.push_back("Every COM number of the " + std::string(family->prefix) + " devices (" +
                                        PortName(family->firstPort) + " to " +
                                        PortName(family->firstPort + PORTS_PER_FAMILY - 1) +
                                        ") is taken, none by an adapter unseen for " +
                                        std::to_string(ALIAS_REUSE_AFTER_DAYS) + " days; listed instead: " + list +
                                        ".");
        }
        return std::move(m_numbering);
    }

private:
    int TakeFree(int nFirst, int nLast)
    {
        for (int nPort = nFirst; nPort <= nLast; ++nPort) {
            if (Take(nPort))
                return nPort;
        }
        return 0;
    }

    // The number of the family whose stable alias leads nowhere now and was
    // last seen longest ago, at least ALIAS_REUSE_AFTER_DAYS; 0 when none.
    int TakeUnseenLongest(int nFirst, int nLast)
    {
        int nOldest = 0;
        for (int nPort = nFirst; nPort <= nLast; ++nPort) {
            const auto alias = m_aliases.find(nPort);
            const auto seen = m_seenDays.find(nPort);
            if (alias == m_aliases.end() || seen == m_seenDays.end() || m_reused.count(nPort) ||
                !IsStableName(m_tree, alias->second) || !Canonical(alias->second).empty() ||
                m_today - seen->second < ALIAS_REUSE_AFTER_DAYS)
                continue;
            if (nOldest == 0 || seen->second < m_seenDays.at(nOldest))
                nOldest = nPort;
        }
        if (nOldest != 0)
            m_reused.insert(nOldest);
        return nOldest;
    }

    const std::map<int, std::string>& m_aliases;
    const std::map<int, long>& m_seenDays;
    const long m_today;
    const PortTree& m_tree;
    std::set<int> m_taken;
    std::set<int> m_reused;
    std::map<const PortFamily*, std::vector<std::string>> m_spareGiven;
    PortNumbering m_numbering;
};

}  // namespace

PortNumbering NumberPresentPorts(const std::map<int, std::string>& aliases, const std::map<int, long>& seenDays,
                                 long today, const PortTree& tree)
{
    const std::vector<SerialPortInfo> present = ListSerialPorts({}, tree);
    std::set<std::string> presentDevices;
    for (const SerialPortInfo& port : present)
        presentDevices.insert(port.device);

    CPortNumberer numberer(aliases, seenDays, today, tree);
    std::set<std::string> named;  // present devices an alias leads to
    for (const auto& [nPort, path] : aliases) {
        const std::string device = Canonical(path).string();
        const bool bPresent = !device.empty() && presentDevices.count(device) != 0;
        if (bPresent)
            named.insert(device);
        if (IsStableName(tree, path))
            numberer.NoteSeen(nPort, bPresent);
    }
    // Every present device under its family number, with the stable path the
    // list shows for it (by-id, or by-path for twins). Those whose own number
    // is free keep it before the others choose, so that no adapter takes
    // another's number.
    std::vector<const SerialPortInfo*> displaced;
    std::vector<const SerialPortInfo*> displacedPlain;
    for (const SerialPortInfo& port : present) {
        if (named.count(port.device))
            continue;
        if (!numberer.Take(port.nPort))
            (port.stablePath.empty() ? displacedPlain : displaced).push_back(&port);
        else if (!port.stablePath.empty())
            numberer.Give(port.nPort, port.stablePath);
    }
    for (const SerialPortInfo* port : displaced)
        numberer.NumberInFamily(port->nPort, port->stablePath);
    // A number of the family would hide a sibling that may come later.
    for (const SerialPortInfo* port : displacedPlain)
        numberer.NumberPlain(port->nPort, port->device);
    return numberer.Finish();
}

PortListing NumberAndListSerialPorts(const PortTree& tree)
{
    std::map<int, std::string> aliases = ReadPortAliases();
    const long today = static_cast<long>(QDate::currentDate().toJulianDay());
    PortNumbering numbering = NumberPresentPorts(aliases, ReadPortAliasSeenDays(), today, tree);
    for (const auto& [nPort, path] : numbering.aliases) {
        // A store that cannot be written still lists the adapter, under its
        // number for this time.
        SetPortAlias(nPort, path);
        aliases[nPort] = path;
    }
    for (const auto& [nPort, day] : numbering.seenDays)
        SetPortAliasSeen(nPort, day);
    std::vector<SerialPortInfo> ports = ListSerialPorts(aliases, tree);
    for (SerialPortInfo& port : ports)
        port.bProgramAlias = aliases.count(port.nPort) != 0 && IsProgramPortAlias(port.nPort);
    return {std::move(ports), std::move(numbering.notes)};
}

int MostLikelyPort(const std::vector<SerialPortInfo>& ports)
{
    // A cable to a car is a USB adapter: its chip's vendor is known, or it
    // is of the USB families.
    auto isUsb = [](const SerialPortInfo& port) {
        const PortFamily* pFamily = FamilyOfPort(FamilyPortOfName(fs::path(port.device).filename().string()));
        return !port.adapter.vendorId.empty() ||
               (pFamily && (std::string(pFamily->prefix) == "ttyUSB" || std::string(pFamily->prefix) == "ttyACM"));
    };
    for (const SerialPortInfo& port : ports)
        if (isUsb(port))
            return port.nPort;
    // A simulator takes the lowest free number, so the newest is the highest.
    int nNewest = 0;
    for (const SerialPortInfo& port : ports)
        if (port.bProgramAlias)
            nNewest = std::max(nNewest, port.nPort);
    if (nNewest != 0)
        return nNewest;
    return ports.empty() ? 0 : ports.front().nPort;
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
    for (const SerialPortInfo& port : NumberAndListSerialPorts().ports) {
        ports.push_back(port.nPort);
        descriptions.push_back(QString::fromStdString(DescribePort(port)).toStdU16String());
    }
    return true;
}
