/*
 * Talks to the kernel through the termios2 record (TCGETS2/TCSETS2), where speeds are plain
 * numbers rather than fixed constants. The saved state is that record copied raw into an opaque
 * buffer, so Restore puts back exactly what Save read.
 */
#include "serial/KernelTermios.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstring>

// <sys/ioctl.h> would pull in the C library's termios definitions.
extern "C" int ioctl(int fd, unsigned long request, ...);

// The memcpy calls copy sizeof(termios2) bytes into and out of this buffer, so it must be at least
// that large.
static_assert(sizeof(termios2) <= sizeof(KernelTermios::bytes));

bool SaveKernelTermios(int fd, KernelTermios& state)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    std::memcpy(state.bytes, &tio, sizeof tio);
    return true;
}

bool RestoreKernelTermios(int fd, const KernelTermios& state)
{
    termios2 tio{};
    std::memcpy(&tio, state.bytes, sizeof tio);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

bool SetLineSpeed(int fd, std::uint32_t baud)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));  // input speed follows output
    // BOTHER makes the kernel take c_ospeed and c_ispeed as literal rates, so a rate such as 10400
    // needs no matching constant.
    tio.c_cflag |= BOTHER;
    tio.c_ospeed = baud;
    tio.c_ispeed = baud;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

bool GetLineSpeed(int fd, std::uint32_t& baud)
{
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    baud = tio.c_ospeed;
    return true;
}
