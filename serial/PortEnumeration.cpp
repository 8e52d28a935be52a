// The machine's serial ports: present devices of the families (built-in UARTs
// only when the hardware is really there) and the aliases whose device exists,
// each described by the adapter's product text and its path.
#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "serial/PortAliases.h"
#include "serial/PortNames.h"
#include "serial/SerialAdapter.h"

namespace fs = std::filesystem;

namespace {

const fs::path DEVICE_DIRECTORY = "/dev";
const fs::path SYSFS_TTY_DIRECTORY = "/sys/class/tty";
const std::string PSEUDO_TERMINAL_PREFIX = "/dev/pts/";

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The 8250 driver registers every possible ttyS; port type 0 means no UART
// answered there.
bool IsUartPresent(const std::string& name)
{
    std::error_code error;
    const fs::path tty = SYSFS_TTY_DIRECTORY / name;
    if (!fs::exists(tty / "device", error))
        return false;
    const std::string type = FirstLine(tty / "type");
    return !type.empty() && type != "0";
}

std::string Describe(const std::string& path, const char* familyLabel)
{
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    std::string product = error ? std::string() : DescribeAdapter(target.filename().string()).product;
    if (product.empty() && !error && target.string().rfind(PSEUDO_TERMINAL_PREFIX, 0) == 0)
        product = "Pseudo-terminal";
    if (product.empty() && familyLabel)
        product = familyLabel;
    return product.empty() ? path : product + " (" + path + ")";
}

struct FoundPort {
    std::string path;
    const char* familyLabel = nullptr;
};

bool AddFamilyDevices(std::map<int, FoundPort>& found)
{
    std::error_code error;
    fs::directory_iterator entries(DEVICE_DIRECTORY, error);
    if (error)
        return false;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const int nPort = FamilyPortOfName(name);
        const PortFamily* family = FamilyOfPort(nPort);
        if (!family || (family->prefix == std::string("ttyS") && !IsUartPresent(name)))
            continue;
        found[nPort] = {entry.path().string(), family->label};
    }
    return true;
}

}  // namespace

bool EnumerateSerialPorts(std::vector<int>& ports, std::vector<std::u16string>& descriptions)
{
    ports.clear();
    descriptions.clear();
    std::map<int, FoundPort> found;
    if (!AddFamilyDevices(found))
        return false;
    for (const auto& [nPort, path] : ReadPortAliases()) {
        std::error_code error;
        if (fs::exists(path, error))
            found[nPort] = {path, nullptr};
        else
            found.erase(nPort);  // the alias hides the family device of its number
    }
    for (const auto& [nPort, port] : found) {
        ports.push_back(nPort);
        descriptions.push_back(QString::fromStdString(Describe(port.path, port.familyLabel)).toStdU16String());
    }
    return true;
}
