// One serial port, opened exclusively: line settings from a mode string,
// COMMTIMEOUTS-style time-outs, purge, break, and the settings it found on the
// port put back on Close. A failed call leaves its reason in GetLastError.
#pragma once

#include <cstdint>
#include <string>

#include "serial/WriteTracker.h"

// Time-outs in milliseconds, in the order of the platform's record.
struct COMMTIMEOUTS {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

// Line settings as the port layer keeps them (the DCB of the platform).
struct DCB {
    std::uint32_t BaudRate = 9600;
    std::uint8_t ByteSize = 8;   // data bits 5..8
    char Parity = 'N';           // 'N', 'E', 'O', 'M', 'S'
    std::uint8_t StopBits = 1;   // 1 or 2
    char EvtChar = 0;
};

// Applies a mode string ("baud=1953 parity=E data=8 stop=1") on top of dcb.
// False, with dcb untouched, when any key or value cannot be parsed.
bool BuildCommDCB(const std::string& mode, DCB& dcb);

class COBDPort {
public:
    COBDPort();
    ~COBDPort();
    COBDPort(const COBDPort&) = delete;
    COBDPort& operator=(const COBDPort&) = delete;

    // Opens the device that COM port number names (see PortNames.h).
    bool Open(int nPort, bool bOverlapped);
    bool OpenPath(const std::string& strPath, bool bOverlapped);
    bool Configure(const std::string& strMode, const COMMTIMEOUTS* pTimeouts, char chEvent);
    bool Purge();
    bool SetBreak();
    bool Close();
    // The open descriptor, -1 while closed.
    int GetHandle() const { return m_hPort; }
    bool IsOpen() const { return m_hPort >= 0; }

    // Settings in force (as last applied by Configure), for the line clock.
    const DCB& GetDCB() const { return m_dcbCurrent; }
    const COMMTIMEOUTS& GetTimeouts() const { return m_timeouts; }
    LineTiming GetLineTiming() const;

    // The bytes written on GetHandle and when they will have left the port.
    // The line records its writes here, so that Close can let the last
    // command go out before it puts the old speed and parity back.
    CWriteTracker& WriteClock() { return m_written; }
    // Bytes the driver still holds for sending; -1 when it cannot say. A
    // pseudo-terminal holds none (it passes bytes on at once) and is not asked.
    int QueuedOutput() const;
    // How QueuedOutput asks the driver (TIOCOUTQ); tests put in one that
    // reports bytes that never leave.
    using OutputQueueReader = int (*)(int fd);
    void SetOutputQueueReader(OutputQueueReader pRead) { m_pReadOutputQueue = pRead; }

    // Why the last failed call failed: its errno (ENOENT missing, EBUSY in
    // use, EACCES denied, ENOTTY not a serial line, EINVAL bad mode string,
    // ERANGE the adapter set a rate too far from the one asked) and the
    // system's text for it (for ERANGE the advice for the user). 0 and empty until a call fails; a call
    // that succeeds leaves them as they were.
    int GetLastError() const { return m_nLastError; }
    const std::string& GetLastErrorText() const { return m_strLastError; }

    // How Configure reads back the rate the driver really set; tests put in
    // one that reports another rate.
    using SpeedReader = bool (*)(int fd, std::uint32_t& baud);
    void SetSpeedReader(SpeedReader pReadSpeed) { m_pReadSpeed = pReadSpeed; }

    // Receive overruns counted since the port opened, where the driver
    // counts them (TIOCGICOUNT); false when it does not, as on a
    // pseudo-terminal. Tests put in a counter of their own.
    using OverrunCounter = bool (*)(int fd, std::uint64_t& count);
    bool GetOverrunCount(std::uint64_t& count) const { return IsOpen() && m_pCountOverruns(m_hPort, count); }
    void SetOverrunCounter(OverrunCounter pCount) { m_pCountOverruns = pCount; }

private:
    bool Fail(int nError);
    // False, with the message for the user, when the driver set a rate more
    // than a few percent from asked.
    bool CheckSpeedSet(std::uint32_t asked);
    // Waits, at most until the last write's time-out, until its bytes have
    // left; changing the line settings earlier garbles them in the UART.
    // Without a time-out (Configure failed, or set none) it gives up a
    // while after the line clock says the bytes have gone.
    void DrainOutput();

    int m_hPort = -1;
    DCB m_dcbSaved;            // what the port had when opened (termios kept beside it)
    COMMTIMEOUTS m_timeoutsSaved;
    bool m_bOverlapped = false;
    DCB m_dcbCurrent;
    COMMTIMEOUTS m_timeouts;
    struct SavedTermios;
    SavedTermios* m_pSaved = nullptr;  // the raw termios state to restore
    int m_nLastError = 0;
    std::string m_strLastError;
    std::string m_strPath;  // as opened, to name the adapter in messages
    SpeedReader m_pReadSpeed;
    OverrunCounter m_pCountOverruns;
    OutputQueueReader m_pReadOutputQueue = nullptr;  // nullptr: the driver's own
    bool m_bPseudoTerminal = false;
    CSteadyLineClock m_clock;
    CWriteTracker m_written{m_clock};
};
