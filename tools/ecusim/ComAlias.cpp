#include "tools/ecusim/ComAlias.h"

#include "serial/PortNames.h"

bool CComAlias::Register(int nPort, const std::string& path)
{
    Remove();
    if (!SetPortAlias(nPort, path))
        return false;
    m_nPort = nPort;
    m_strPath = path;
    return true;
}

void CComAlias::Remove()
{
    if (m_nPort == 0)
        return;
    if (PortPath(m_nPort) == m_strPath)
        RemovePortAlias(m_nPort);
    m_nPort = 0;
    m_strPath.clear();
}

int CComAlias::FirstFree(int nFirst, int nLast)
{
    for (int n = nFirst; n <= nLast; ++n) {
        if (PortPath(n).empty())
            return n;
    }
    return 0;
}
