// A pseudo-terminal for the port tests: the test plays the device on the
// master side; the port under test opens the slave by its path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPseudoTerminal {
public:
    CPseudoTerminal();
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    bool IsValid() const { return m_master >= 0 && m_slave >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }
    // A descriptor of the slave held by the test: it keeps the terminal's
    // settings alive between opens and lets the test look at them.
    int Slave() const { return m_slave; }

    void Send(const std::vector<std::uint8_t>& bytes);
    // What the port wrote, waiting up to timeoutMs for count bytes.
    std::vector<std::uint8_t> Receive(std::size_t count, int timeoutMs);
    // The device goes away: the slave side sees a hang-up.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
