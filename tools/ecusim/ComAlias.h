// A COM number given to the simulator's device for as long as it runs, so the
// program can be pointed at it like at any serial port.
#pragma once

#include <string>
#include <vector>

class CComAlias {
public:
    CComAlias() = default;
    CComAlias(const CComAlias&) = delete;
    CComAlias& operator=(const CComAlias&) = delete;
    ~CComAlias() { Remove(); }

    // Makes COM<nPort> name path, marked as a simulator's own; false when the
    // settings store refuses.
    bool Register(int nPort, const std::string& path);
    // Takes the alias away again, if this object registered one and it still
    // names this device: another simulator may have taken the number since.
    void Remove();
    int Port() const { return m_nPort; }

    // The first COM number from nFirst to nLast that names no device yet; 0
    // when all do.
    static int FirstFree(int nFirst, int nLast);

    // Whether COM<nPort> already names a device that is there: a live alias
    // or a port of the machine.
    static bool IsTaken(int nPort);
    // Drops the aliases from nFirst to nLast that a simulator left behind when
    // it was killed: those it registered (an alias the user wrote is never
    // touched) naming a pseudo-terminal whose master no process running
    // simulatorProgram holds (gone, or handed to another program since).
    // Returns the numbers dropped.
    static std::vector<int> DropStale(int nFirst, int nLast, const std::string& simulatorProgram);

private:
    int m_nPort = 0;
    std::string m_strPath;
};
