// A pseudo-terminal pair whose slave side stands in for a serial port. Both
// sides are raw: the host configures the slave as it likes, but until it does
// nothing may echo the ECU's frames back or translate its bytes.
#pragma once

#include <string>

class CPseudoTerminal {
public:
    CPseudoTerminal() = default;
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;
    ~CPseudoTerminal() { Close(); }

    // Opens the pair; false with Error() set when the system refuses.
    bool Open();
    void Close();

    bool IsOpen() const { return m_hMaster >= 0; }
    // Non-blocking master descriptor: what the host writes is read here.
    int Master() const { return m_hMaster; }
    const std::string& SlavePath() const { return m_strSlavePath; }
    const std::string& Error() const { return m_strError; }
    // Bytes written to the master that the host has not read yet.
    int SlaveUnread() const;

private:
    bool Fail(const char* what);

    int m_hMaster = -1;
    // Held open by us so that the master never sees a hang-up while no host
    // has the port open, and so that the host's unread bytes can be counted.
    int m_hSlave = -1;
    std::string m_strSlavePath;
    std::string m_strError;
};
