/*
 * Opens a pseudo-terminal pair one step at a time. On the first failure it undoes everything
 * through Close and keeps the failing call's name along with the system's reason. It also counts
 * how many bytes the host has yet to read from the slave.
 */
#include "tools/ecusim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool MakeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // With VMIN and VTIME both 0, a read returns at once with whatever is waiting, or zero bytes,
    // instead of blocking.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

bool CPseudoTerminal::Fail(const char* what)
{
    m_strError = std::string(what) + ": " + std::strerror(errno);
    // Fail closes both sides, so after any failure both descriptors are -1 and IsOpen() is false.
    Close();
    return false;
}

bool CPseudoTerminal::Open()
{
    // Calling Open on a pair that is already open closes it first, so the old descriptors are not
    // leaked.
    Close();
    m_strError.clear();
    m_hMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hMaster < 0)
        return Fail("posix_openpt");
    if (grantpt(m_hMaster) != 0)
        return Fail("grantpt");
    if (unlockpt(m_hMaster) != 0)
        return Fail("unlockpt");
    char name[128];
    if (ptsname_r(m_hMaster, name, sizeof name) != 0)
        return Fail("ptsname_r");
    m_strSlavePath = name;
    const int flags = fcntl(m_hMaster, F_GETFL);
    if (flags < 0 || fcntl(m_hMaster, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail("fcntl");
    if (!MakeRaw(m_hMaster))
        return Fail("raw mode of the master");
    // The slave is opened by the path that ptsname_r gave; a failure here reports that path as the
    // call's name.
    m_hSlave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_hSlave < 0)
        return Fail(name);
    if (!MakeRaw(m_hSlave))
        return Fail("raw mode of the slave");
    return true;
}

void CPseudoTerminal::Close()
{
    if (m_hSlave >= 0)
        close(m_hSlave);
    if (m_hMaster >= 0)
        close(m_hMaster);
    m_hSlave = m_hMaster = -1;
    m_strSlavePath.clear();
}

int CPseudoTerminal::SlaveUnread() const
{
    int n = 0;
    // Returns 0 both when the slave is closed and when the ioctl fails, so a caller cannot tell an
    // error from an empty queue.
    if (m_hSlave < 0 || ioctl(m_hSlave, FIONREAD, &n) != 0)
        return 0;
    return n;
}
