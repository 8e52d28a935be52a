// vorneth-cli ports: the machine's serial ports, one line each, with what a
// user needs when the program cannot connect: which cable is which, whether
// this user may open it, who holds it, and whether it can make 1953 baud.
#include <cstdio>
#include <cstring>
#include <string>

#include "serial/PortAccess.h"
#include "serial/PortList.h"
#include "tools/cli/Commands.h"

namespace {

// Printed on stdout for --help or -h, and handed to ReportUsageError when any other argument is
// given.
const char* const PORTS_USAGE =
    "usage: vorneth-cli ports\n"
    "\n"
    "Lists the serial ports, one line each: COM number, device, stable path,\n"
    "adapter, driver, whether you may open it (and if not, why and the fix),\n"
    "which program holds it, and whether its chip can make 1953 baud.\n";

// Shows an empty field as "-" so each line keeps a value in every slot; the pointer is into text's
// own buffer, so text must outlive its use, as the printf arguments below do.
const char* OrDash(const std::string& text)
{
    return text.empty() ? "-" : text.c_str();
}

// SlowBaudSupport::Unknown, and any value outside the three cases, ends at the final "unknown".
const char* SlowBaudText(SlowBaudSupport support)
{
    switch (support) {
    case SlowBaudSupport::Yes: return "yes";
    case SlowBaudSupport::No: return "no";
    case SlowBaudSupport::Unknown: break;
    }
    return "unknown";
}

}  // namespace

int RunPortsCommand(const CliArgs& args)
{
    if (!args.empty()) {
        // Only the first argument is looked at: "-h extra" still prints the usage and succeeds.
        if (args.front() == "--help" || args.front() == "-h") {
            std::fputs(PORTS_USAGE, stdout);
            return EXIT_OK;
        }
        return ReportUsageError("ports", "takes no arguments", PORTS_USAGE);
    }
    const PortListing listing = NumberAndListSerialPorts();
    if (listing.ports.empty())
        std::puts("no serial ports found");
    for (const SerialPortInfo& port : listing.ports) {
        // Joins product and manufacturer: "X" and "Y" give "X, Y", a lone manufacturer stands
        // alone, and neither leaves it empty, printed as "-".
        std::string adapter = port.adapter.product;
        if (!port.adapter.manufacturer.empty())
            adapter += (adapter.empty() ? "" : ", ") + port.adapter.manufacturer;
        const std::string holder = FindPortHolder(port.device);
        std::printf("COM%d  %s  stable: %s  adapter: %s  driver: %s  may open: %s  held by: %s  1953 baud: %s\n",
                    port.nPort, port.device.c_str(), OrDash(port.stablePath), OrDash(adapter),
                    OrDash(port.adapter.driver), DescribePortAccess(CheckPortAccess(port.device), port.device).c_str(),
                    holder.empty() ? "none seen" : holder.c_str(), SlowBaudText(port.adapter.slowBaud));
    }
    // Notes come after every port line, and also when no port was found.
    for (const std::string& note : listing.notes)
        std::printf("note: %s\n", note.c_str());
    return EXIT_OK;
}
