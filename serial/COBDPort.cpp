#include "serial/COBDPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "serial/KernelTermios.h"
#include "serial/PortNames.h"
#include "serial/SerialAdapter.h"

struct COBDPort::SavedTermios {
    KernelTermios state;
    bool bValid = false;
};

namespace {

// Time-outs that Configure applies when it is given none.
constexpr std::uint32_t DEFAULT_TIMEOUT_MS = 100;
// Bytes still in the driver this long after the line clock has sent them
// are stuck (flow control, a hung adapter): Close stops waiting for them.
constexpr auto DRAIN_STUCK_LIMIT = std::chrono::milliseconds(1000);

// Pseudo-terminals store but ignore speed, parity and break; what they
// refuse there must not make the port unusable.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned nMajor = major(st.st_rdev);
    const bool bUnix98Slave = nMajor >= 136 && nMajor <= 143;
    const bool bMultiplexer = nMajor == 5 && minor(st.st_rdev) == 2;
    const bool bLegacyPty = nMajor == 2 || nMajor == 3;
    return bUnix98Slave || bMultiplexer || bLegacyPty;
}

DCB DcbFromTermios(int fd, const termios& tio)
{
    DCB dcb;
    std::uint32_t baud = 0;
    if (GetLineSpeed(fd, baud) && baud != 0)
        dcb.BaudRate = baud;
    switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        dcb.Parity = 'N';
    else if (tio.c_cflag & CMSPAR)
        dcb.Parity = (tio.c_cflag & PARODD) ? 'M' : 'S';
    else
        dcb.Parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
    dcb.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return dcb;
}

// Raw bytes, no flow control, reads that never block in the driver, and
// parity/framing errors and breaks marked in the data (PARMRK) so that the
// line can report them as events.
void ApplyDcb(const DCB& dcb, termios& tio)
{
    tio.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_iflag |= PARMRK | INPCK;
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    static constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= SIZES[dcb.ByteSize - 5];
    switch (dcb.Parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (dcb.StopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

// Bytes lost because the UART's FIFO or the driver's buffer was full: the
// frames around them may have slipped.
bool CountOverruns(int fd, std::uint64_t& count)
{
    serial_icounter_struct counts {};
    if (ioctl(fd, TIOCGICOUNT, &counts) != 0)
        return false;
    count = static_cast<std::uint64_t>(counts.overrun) + static_cast<std::uint64_t>(counts.buf_overrun);
    return true;
}

}  // namespace

COBDPort::COBDPort() : m_pSaved(new SavedTermios), m_pReadSpeed(&GetLineSpeed), m_pCountOverruns(&CountOverruns) {}

COBDPort::~COBDPort()
{
    if (IsOpen())
        Close();
    delete m_pSaved;
}

bool COBDPort::Fail(int nError)
{
    if (nError == 0)
        nError = EIO;  // a call that failed without saying why
    m_nLastError = nError;
    m_strLastError = std::generic_category().message(nError);
    return false;
}

bool COBDPort::Open(int nPort, bool bOverlapped)
{
    const std::string path = PortPath(nPort);
    if (path.empty()) {
        m_bOverlapped = bOverlapped;
        return Fail(ENOENT);  // no device has that number
    }
    return OpenPath(path, bOverlapped);
}

bool COBDPort::OpenPath(const std::string& strPath, bool bOverlapped)
{
    m_bOverlapped = bOverlapped;
    if (IsOpen())
        return Fail(EBUSY);
    const int fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    // TIOCEXCL keeps other openers out but root passes it; the lock on the
    // device node catches a second opener of any rank that asks the same.
    // A lock held elsewhere is the port in use, whatever flock calls it.
    termios tio {};
    int nError = 0;
    if (!isatty(fd))
        nError = ENOTTY;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        nError = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &tio) != 0)
        nError = errno;
    if (nError != 0) {
        close(fd);
        return Fail(nError);
    }
    m_hPort = fd;
    m_strPath = strPath;
    m_bPseudoTerminal = IsPseudoTerminal(fd);
    m_pSaved->bValid = SaveKernelTermios(fd, m_pSaved->state);
    m_dcbSaved = DcbFromTermios(fd, tio);
    m_dcbCurrent = m_dcbSaved;
    m_timeoutsSaved = m_timeouts;
    return true;
}

bool COBDPort::Configure(const std::string& strMode, const COMMTIMEOUTS* pTimeouts, char chEvent)
{
    if (!IsOpen())
        return Fail(EBADF);
    termios tio {};
    if (tcgetattr(m_hPort, &tio) != 0)
        return Fail(errno);
    DCB dcb = DcbFromTermios(m_hPort, tio);
    if (!BuildCommDCB(strMode, dcb))
        return Fail(EINVAL);
    dcb.EvtChar = chEvent;
    ApplyDcb(dcb, tio);
    if (tcsetattr(m_hPort, TCSANOW, &tio) != 0)
        return Fail(errno);
    if (!SetLineSpeed(m_hPort, dcb.BaudRate)) {
        const int nError = errno;
        if (!IsPseudoTerminal(m_hPort))
            return Fail(nError);
    } else if (!CheckSpeedSet(dcb.BaudRate)) {
        return false;
    }
    m_dcbCurrent = dcb;
    if (pTimeouts) {
        m_timeouts = *pTimeouts;
    } else {
        m_timeouts = {DEFAULT_TIMEOUT_MS, DEFAULT_TIMEOUT_MS, DEFAULT_TIMEOUT_MS, DEFAULT_TIMEOUT_MS,
                      DEFAULT_TIMEOUT_MS};
    }
    return true;
}

bool COBDPort::CheckSpeedSet(std::uint32_t asked)
{
    // USB adapters set the nearest rate their divisor allows and say which
    // through the driver; a rate the ECU cannot follow fails here, not later
    // as a silent line.
    std::uint32_t got = 0;
    if (!m_pReadSpeed(m_hPort, got) || got == 0)
        return true;  // the driver does not say: the start-up exchange will tell
    const std::string message = CheckBaudReadBack(asked, got, DescribeAdapterOfPath(m_strPath));
    if (message.empty())
        return true;
    Fail(ERANGE);
    m_strLastError = message;
    return false;
}

LineTiming COBDPort::GetLineTiming() const
{
    LineTiming timing;
    timing.baud = m_dcbCurrent.BaudRate;
    timing.bitsPerByte = 1u + m_dcbCurrent.ByteSize + (m_dcbCurrent.Parity != 'N' ? 1u : 0u) + m_dcbCurrent.StopBits;
    timing.timeoutMultiplierMs = m_timeouts.WriteTotalTimeoutMultiplier;
    timing.timeoutConstantMs = m_timeouts.WriteTotalTimeoutConstant;
    return timing;
}

int COBDPort::QueuedOutput() const
{
    if (!IsOpen())
        return -1;
    if (m_pReadOutputQueue)
        return m_pReadOutputQueue(m_hPort);
    if (m_bPseudoTerminal)
        return 0;
    int queued = -1;
    if (ioctl(m_hPort, TIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

void COBDPort::DrainOutput()
{
    // The tracker turns Failed at the write's time-out, so this ends by then
    // even when the driver never empties its queue; without a time-out the
    // stuck limit ends it.
    const std::chrono::microseconds giveUpAt =
        m_written.HasTimeOut() ? std::chrono::microseconds::max()
                               : std::max(m_clock.Now(), m_written.LineFreeAt()) + DRAIN_STUCK_LIMIT;
    while (m_written.Status([this] { return QueuedOutput(); }) == WriteState::Pending) {
        const auto now = m_clock.Now();
        if (now >= giveUpAt)
            break;
        const auto wait = std::min(m_written.NextChange(), giveUpAt - now);
        const timespec slice{static_cast<time_t>(wait.count() / 1'000'000),
                             static_cast<long>(wait.count() % 1'000'000) * 1000};
        nanosleep(&slice, nullptr);
    }
    m_written.Reset();
}

bool COBDPort::Purge()
{
    if (!IsOpen())
        return Fail(EBADF);
    m_written.Reset();
    return tcflush(m_hPort, TCIOFLUSH) == 0 || Fail(errno);
}

bool COBDPort::SetBreak()
{
    if (!IsOpen())
        return Fail(EBADF);
    if (ioctl(m_hPort, TIOCSBRK) == 0)
        return true;
    const int nError = errno;
    return IsPseudoTerminal(m_hPort) || Fail(nError);
}

bool COBDPort::Close()
{
    if (!IsOpen())
        return Fail(EBADF);
    // The break of SetBreak and the exclusive use last only while the port
    // is ours; other openers of the tty may keep it alive after us.
    DrainOutput();
    ioctl(m_hPort, TIOCCBRK);
    ioctl(m_hPort, TIOCNXCL);
    const bool bRestored = m_pSaved->bValid && RestoreKernelTermios(m_hPort, m_pSaved->state);
    const int nRestoreError = bRestored ? 0 : (m_pSaved->bValid ? errno : EIO);
    m_timeouts = m_timeoutsSaved;
    m_dcbCurrent = m_dcbSaved;
    const bool bClosed = close(m_hPort) == 0;
    const int nCloseError = bClosed ? 0 : errno;
    m_hPort = -1;
    m_pSaved->bValid = false;
    if (!bRestored)
        return Fail(nRestoreError);
    return bClosed || Fail(nCloseError);
}
