/*
 * Opens the pseudo-terminal first and then registers its COM alias.
 */
#include "tools/ecusim/SimulatedPort.h"

bool CSimulatedPort::Open(int nComPort)
{
    Close();
    m_strError.clear();
    if (!m_pty.Open()) {
        m_strError = m_pty.Error();
        return false;
    }
    // Port 0 skips the alias. If registration fails, the terminal is closed so nothing stays open.
    if (nComPort != 0 && !m_alias.Register(nComPort, m_pty.SlavePath())) {
        m_strError = "could not register COM" + std::to_string(nComPort);
        m_pty.Close();
        return false;
    }
    return true;
}

void CSimulatedPort::Close()
{
    m_alias.Remove();
    m_pty.Close();
}
