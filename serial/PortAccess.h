// Whether this user may open a serial device, and if not why and what fixes
// it; and which other program holds it. Looked up without opening the
// device (opening a UART raises its control lines, which resets some
// adapters and disturbs an ECU link in use).
#pragma once

#include <string>
#include <sys/types.h>

enum class PortAccessState {
    Allowed,
    Missing,       // no such device
    NotATerminal,  // a device, but no serial line (such as /dev/null)
    Denied,        // the permissions keep this user out
};

struct PortAccess {
    PortAccessState state = PortAccessState::Missing;
    std::string group;              // the device's group, e.g. "dialout"
    bool bUserInGroup = false;      // the account is a member
    bool bProcessHasGroup = false;  // this process carries it (logged in since)
    bool bGroupMayOpen = false;     // the mode lets the group read and write
    std::string owner;              // the device's owner
    unsigned mode = 0;              // its permission bits, e.g. 0660
};

PortAccess CheckPortAccess(const std::string& path);
// "yes", or "no: ..." with the reason and the fix, for the user.
std::string DescribePortAccess(const PortAccess& access, const std::string& path);

// The other program that has path open, as "ModemManager (process 812)";
// empty when no process this one may look into does.
std::string FindPortHolder(const std::string& path, const std::string& procRoot = "/proc");
