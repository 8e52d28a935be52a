#include "serial/PortBinding.h"

#include <filesystem>

#include "serial/PortNames.h"

namespace {

const std::string PSEUDO_TERMINAL_DIRECTORY = "/dev/pts/";

// A pseudo-terminal named as itself: its name is handed to the next program
// once it ends. A link to one stands for a stable name (as /dev/serial/by-id
// does for an adapter) that is pointed at the device when it comes back.
bool NamesPseudoTerminal(const std::string& path)
{
    const std::string named = std::filesystem::path(path).lexically_normal().string();
    return named.compare(0, PSEUDO_TERMINAL_DIRECTORY.size(), PSEUDO_TERMINAL_DIRECTORY) == 0;
}

}  // namespace

CPortBinding CPortBinding::OfComPort(int nComPort)
{
    CPortBinding binding;
    binding.m_nComPort = nComPort;
    return binding;
}

CPortBinding CPortBinding::OfPath(std::string strPath)
{
    CPortBinding binding;
    binding.m_strGivenPath = std::move(strPath);
    return binding;
}

std::string CPortBinding::Name() const
{
    return m_nComPort != 0 ? "COM" + std::to_string(m_nComPort) : m_strGivenPath;
}

std::string CPortBinding::PathToOpen()
{
    if (m_nComPort == 0) {
        m_strLastPath = m_strGivenPath;
        m_bPseudoTerminal = NamesPseudoTerminal(m_strLastPath);
        return m_strLastPath;
    }
    const std::string path = PortPath(m_nComPort);
    if (!m_strLastPath.empty() && path != m_strLastPath)
        Retire(m_strLastPath);
    if (path.empty() || IsRetired(path))
        return {};
    m_retired.erase(path);
    m_strLastPath = path;
    m_bPseudoTerminal = NamesPseudoTerminal(path);
    return path;
}

bool CPortBinding::StillNames(const std::string& path) const
{
    return m_nComPort == 0 ? path == m_strGivenPath : PortPath(m_nComPort) == path && !IsRetired(path);
}

bool CPortBinding::LineHungUp()
{
    if (m_nComPort == 0 || !m_bPseudoTerminal || m_strLastPath.empty())
        return false;
    Retire(m_strLastPath);
    return true;
}

void CPortBinding::Retire(const std::string& path)
{
    if (m_nComPort != 0 && !path.empty())
        m_retired[path] = PortTableStamp();
}

bool CPortBinding::IsRetired(const std::string& path) const
{
    const auto it = m_retired.find(path);
    // Written since: someone pointed the number at it again, on purpose.
    return it != m_retired.end() && PortTableStamp() == it->second;
}
