// Which device an input opens: a COM number, looked up afresh in the stored
// port table each time the input opens its port, or a device path the user
// gave. Another process (a simulator, a second instance) may re-point a
// number at any time, and a pseudo-terminal's name is handed to the next
// program that asks once its owner has closed it: a path the number no
// longer names, or one whose terminal ended, is not opened again until the
// number is written anew.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CPortBinding {
public:
    CPortBinding() = default;
    static CPortBinding OfComPort(int nComPort);
    static CPortBinding OfPath(std::string strPath);

    // 0 for a path.
    int ComPort() const { return m_nComPort; }
    // "COM250", or the path given.
    std::string Name() const;
    // The path PathToOpen last handed out.
    const std::string& LastPath() const { return m_strLastPath; }

    // The device to open now: the path the COM number names in the settings
    // file as it is on disk (re-read), or the path given. Empty when the
    // number names nothing, or only a path retired since it was last
    // written. A path the number named before and names no longer is retired
    // here. One thread at a time: Connect, then the worker it starts.
    std::string PathToOpen();
    // After opening path and before anything is written to it: the number
    // still names it (re-read). A path given always passes.
    bool StillNames(const std::string& path) const;
    // The line on the last path opened hung up: a pseudo-terminal that ended
    // never comes back, and the next one under its name belongs to whoever
    // opened it, so it is retired. True when it was.
    bool LineHungUp();
    // What answered on path is not the device: it is not opened again until
    // the number is written anew. A path given is all the user named, and is
    // tried again.
    void Retire(const std::string& path);
    bool IsRetired(const std::string& path) const;

private:
    int m_nComPort = 0;
    std::string m_strGivenPath;
    std::string m_strLastPath;  // the path PathToOpen last handed out
    bool m_bPseudoTerminal = false;  // m_strLastPath names a pseudo-terminal itself
    // Retired paths, with the port table's stamp when they were retired.
    std::map<std::string, std::int64_t> m_retired;
};
