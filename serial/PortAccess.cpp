/*
 * Judges access to a device path from stat, the account databases and access(), without opening
 * it, and turns the verdict into a sentence with a fix. FindPortHolder instead compares the
 * device's resolved path with the fd links of every other process under procRoot and names the
 * first match.
 */
#include "serial/PortAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "serial/OpenFiles.h"

namespace fs = std::filesystem;

namespace {

// Unix98 pseudo-terminal slaves; they are not in sysfs.
constexpr unsigned PTY_SLAVE_MAJOR_FIRST = 136;
constexpr unsigned PTY_SLAVE_MAJOR_LAST = 143;

// Pseudo-terminal slave majors pass at once; any other character device counts only when its sysfs
// subsystem link ends in "tty".
bool IsTerminalDevice(const struct stat& st)
{
    if (!S_ISCHR(st.st_mode))
        return false;
    const unsigned nMajor = major(st.st_rdev);
    if (nMajor >= PTY_SLAVE_MAJOR_FIRST && nMajor <= PTY_SLAVE_MAJOR_LAST)
        return true;
    std::error_code error;
    const fs::path subsystem = fs::read_symlink(
        "/sys/dev/char/" + std::to_string(nMajor) + ":" + std::to_string(minor(st.st_rdev)) + "/subsystem", error);
    return !error && subsystem.filename() == "tty";
}

// The running process's own credentials: getgroups(0, nullptr) gives the count and the second call
// fills the list; a failure or no groups at all gives false. Unlike UserInGroup, a group added to
// the account after login is missing here.
bool ProcessHasGroup(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

bool UserInGroup(gid_t gid)
{
    const passwd* user = getpwuid(geteuid());
    if (!user)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // With too few slots getgrouplist returns -1 and sets count to the number needed, so the list
    // is resized to that and read once more.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

PortAccess CheckPortAccess(const std::string& path)
{
    PortAccess access;
    struct stat st {};
    // Any stat failure, not only a missing file, is reported as Missing.
    if (stat(path.c_str(), &st) != 0) {
        access.state = PortAccessState::Missing;
        return access;
    }
    if (const group* g = getgrgid(st.st_gid))
        access.group = g->gr_name;
    else
        access.group = std::to_string(st.st_gid);
    access.bUserInGroup = UserInGroup(st.st_gid);
    access.bProcessHasGroup = ProcessHasGroup(st.st_gid);
    // Both bits are needed: 0640 fails, 0660 passes.
    access.bGroupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (const passwd* owner = getpwuid(st.st_uid))
        access.owner = owner->pw_name;
    else
        access.owner = std::to_string(st.st_uid);
    access.mode = st.st_mode & 07777;
    // The device type is checked before the permissions, and access() tests the real user and
    // group ids.
    if (!IsTerminalDevice(st))
        access.state = PortAccessState::NotATerminal;
    else if (::access(path.c_str(), R_OK | W_OK) != 0)
        access.state = PortAccessState::Denied;
    else
        access.state = PortAccessState::Allowed;
    return access;
}

std::string DescribePortAccess(const PortAccess& access, const std::string& path)
{
    switch (access.state) {
    case PortAccessState::Allowed:
        return "yes";
    case PortAccessState::Missing:
        return "no: the device is missing (unplugged?)";
    case PortAccessState::NotATerminal:
        return "no: not a serial device";
    case PortAccessState::Denied:
        break;
    }
    // Denied is explained by the first cause that holds: group bits withheld, then membership not
    // yet in this session, then no membership at all.
    if (!access.bGroupMayOpen) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", access.mode);
        return "no: only " + access.owner + " may open it (mode " + mode + "); fix: sudo chmod 0660 " + path +
               ", or a udev rule with GROUP=\"dialout\", MODE=\"0660\"";
    }
    if (access.bUserInGroup && !access.bProcessHasGroup)
        return "no: you are in group " + access.group + " but this session is not yet; log out and in again";
    return "no: the device belongs to group " + access.group + "; fix: sudo usermod -aG " + access.group +
           " \"$USER\", then log out and in again";
}

std::string FindPortHolder(const std::string& path, const std::string& procRoot)
{
    std::error_code error;
    // Resolving links (such as a /dev/serial name) makes the path comparable with the fd link
    // targets, which name the device itself.
    const fs::path device = fs::canonical(path, error);
    if (error)
        return {};
    const pid_t self = getpid();
    for (const OpenFile& file : ListOpenFiles(procRoot)) {
        if (file.pid != self && file.target == device.string())
            return ProgramNameOf(file.pid, procRoot) + " (process " + std::to_string(file.pid) + ")";
    }
    return {};
}
