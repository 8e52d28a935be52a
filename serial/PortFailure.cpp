/*
 * Turns a failed serial-port open into a message a user can act on, chosen by the errno.
 * Permission failures are looked at further: the device's group is found through stat, then the
 * process's groups and the group database are compared. That tells apart a group that cannot open
 * the device, a session older than the user's membership, and a user who must be added to the
 * group. A busy port names its holder when FindPortHolder finds one.
 */
#include "serial/PortFailure.h"

#include "serial/PortAccess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string UserName()
{
    const passwd* pUser = ::getpwuid(::geteuid());
    // The fallback keeps the suggested usermod command usable when the effective uid has no passwd
    // entry.
    return pUser ? pUser->pw_name : "$USER";
}

// Whether the user belongs to the group in the group database (what the
// next login will give), as opposed to this process's own groups.
bool UserIsListedIn(const group& grp, const std::string& strUser)
{
    const passwd* pUser = ::getpwnam(strUser.c_str());
    // A user's primary group is not listed in gr_mem, so it is compared separately.
    if (pUser && pUser->pw_gid == grp.gr_gid)
        return true;
    for (char** ppMember = grp.gr_mem; ppMember && *ppMember; ++ppMember)
        if (strUser == *ppMember)
            return true;
    return false;
}

bool ProcessHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    // A count of 0 or a failed call leaves the vector empty, and only the effective gid counts.
    const int nGroups = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(nGroups > 0 ? nGroups : 0));
    if (nGroups > 0 && ::getgroups(nGroups, groups.data()) == nGroups)
        for (gid_t g : groups)
            if (g == gid)
                return true;
    return false;
}

std::string DescribeDenied(const std::string& strPath)
{
    std::string text = "Permission to use " + strPath + " is denied.";
    struct stat info {};
    const group* pGroup = ::stat(strPath.c_str(), &info) == 0 ? ::getgrgid(info.st_gid) : nullptr;
    // A root-owned device (gid 0) or an unknown group gives no group to suggest joining.
    if (!pGroup || info.st_gid == 0)
        return text + " Ask the administrator for access to the port.";
    const std::string strGroup = pGroup->gr_name;
    const std::string strUser = UserName();
    text += " The device belongs to the group " + strGroup + ".";
    // Checked before the database, so a process already in the group is not told to log out and
    // in.
    if (ProcessHasGroup(info.st_gid))
        return text + " The group may not open it either; check the device's permissions.";
    if (UserIsListedIn(*pGroup, strUser))
        return text + " You are in that group, but this session started before you were added: log out and in.";
    return text + " Add yourself to it with\n    sudo usermod -aG " + strGroup + " " + strUser +
           "\nthen log out and in.";
}

}  // namespace

std::string DescribePortFailure(const std::string& strPath, int nError, const std::string& strPortText)
{
    // An empty path is checked before the errno, which then says nothing useful.
    if (strPath.empty())
        return "No serial device has that port number. Is the cable plugged in? Choose the port in Log Setup.";
    switch (nError) {
    case 0:
        return "Could not open " + strPath + ".";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "The device " + strPath + " is missing. Is the cable plugged in?";
    case EACCES:
    case EPERM:
        return DescribeDenied(strPath);
    case EBUSY: {
        // An empty holder name falls back to the generic message.
        const std::string strHolder = FindPortHolder(strPath);
        if (strHolder.empty())
            return "The port " + strPath + " is in use by another program.";
        return "The port " + strPath + " is in use by " + strHolder + ". Close it, or stop it, and try again.";
    }
    case ENOTTY:
        return strPath + " is not a serial device.";
    case ERANGE:
        // The adapter cannot make the line's speed; the port's own text names
        // the adapter, the rate asked and got, and the chips that can.
        if (!strPortText.empty())
            return strPortText;
        return "The adapter at " + strPath + " cannot make the line's speed.";
    default:
        return "Could not open " + strPath + ": " + std::strerror(nError) + ".";
    }
}
