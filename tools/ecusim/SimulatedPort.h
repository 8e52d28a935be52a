// The port a simulated device serves: a pseudo-terminal, and the COM number
// that names it while it is open.
#pragma once

#include <string>

#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/PseudoTerminal.h"

class CSimulatedPort {
public:
    // Opens the pseudo-terminal and, when nComPort is not 0, registers it as
    // COM<nComPort>; false with Error() set, and nothing left open, on failure.
    bool Open(int nComPort);
    void Close();

    const CPseudoTerminal& Terminal() const { return m_pty; }
    const std::string& SlavePath() const { return m_pty.SlavePath(); }
    int ComPort() const { return m_alias.Port(); }
    const std::string& Error() const { return m_strError; }

private:
    CPseudoTerminal m_pty;
    CComAlias m_alias;
    std::string m_strError;
};
