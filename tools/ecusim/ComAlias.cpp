/*
 * Gives the simulator's device a COM number in the shared alias store and takes it back. Register
 * drops any alias this object made before, then records the number and path it set; Remove and the
 * destructor delete the alias only while it still names that path, so a number since taken by
 * another simulator survives. The static helpers read the same store, and DropStale removes
 * program-marked aliases whose pseudo-terminal master no process of the simulator's program holds.
 */
#include "tools/ecusim/ComAlias.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "serial/OpenFiles.h"
#include "serial/PortAliases.h"
#include "serial/PortNames.h"

namespace {

const std::string PSEUDO_TERMINAL_DIRECTORY = "/dev/pts/";

// The number of a /dev/pts/<n> path, -1 for any other path.
int PseudoTerminalNumber(const std::string& path)
{
    if (path.compare(0, PSEUDO_TERMINAL_DIRECTORY.size(), PSEUDO_TERMINAL_DIRECTORY) != 0)
        return -1;
    const std::string digits = path.substr(PSEUDO_TERMINAL_DIRECTORY.size());
    // At most nine digits keep stoi inside int range: "/dev/pts/7" gives 7, while "/dev/pts/" or
    // "/dev/pts/3a" give -1.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

// The pseudo-terminals whose master a process running program holds.
std::set<int> PseudoTerminalsHeldBy(const std::string& program)
{
    std::set<int> held;
    for (const OpenFile& file : ListOpenFiles()) {
        if (file.target != "/dev/ptmx" && file.target != "/dev/pts/ptmx")
            continue;
        const int index = PseudoTerminalIndexOf(file);
        if (index >= 0 && ExecutableOf(file.pid) == program)
            held.insert(index);
    }
    return held;
}

}  // namespace

bool CComAlias::Register(int nPort, const std::string& path)
{
    Remove();
    // Remove has already run, so on failure the object holds no alias and Port() is 0.
    if (!SetProgramPortAlias(nPort, path))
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

bool CComAlias::IsTaken(int nPort)
{
    const std::string path = PortPath(nPort);
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

std::vector<int> CComAlias::DropStale(int nFirst, int nLast, const std::string& simulatorProgram)
{
    std::vector<int> dropped;
    std::set<int> held;
    // The open files are scanned at most once, and only when some alias in range is a candidate.
    bool bLooked = false;
    for (const auto& [nPort, path] : ReadPortAliases()) {
        const int index = PseudoTerminalNumber(path);
        if (nPort < nFirst || nPort > nLast || index < 0 || !IsProgramPortAlias(nPort))
            continue;  // not a simulator's
        if (!bLooked) {
            held = PseudoTerminalsHeldBy(simulatorProgram);
            bLooked = true;
        }
        if (!held.contains(index) && RemovePortAlias(nPort))
            dropped.push_back(nPort);
    }
    return dropped;
}
