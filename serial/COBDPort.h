// One serial port, opened exclusively: line settings from a mode string,
// COMMTIMEOUTS-style time-outs, purge, break, and the settings it found on the
// port put back on Close. A failed call leaves its reason in GetLastError.
#pragma once

#include <cstdint>
#include <string>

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

    // Why the last failed call failed: its errno (ENOENT missing, EBUSY in
    // use, EACCES denied, ENOTTY not a serial line, EINVAL bad mode string)
    // and the system's text for it. 0 and empty until a call fails; a call
    // that succeeds leaves them as they were.
    int GetLastError() const { return m_nLastError; }
    const std::string& GetLastErrorText() const { return m_strLastError; }

private:
    bool Fail(int nError);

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
};
