// What the simulator command runs: a device on a pseudo-terminal that answers
// like the real thing until it is stopped. The port, the last error and the
// device's thread are common to every kind.
#pragma once

#include <string>
#include <thread>

#include "tools/ecusim/SimulatedPort.h"

class CSimulatedDevice {
public:
    virtual ~CSimulatedDevice() = default;

    // Opens the pseudo-terminal, registers the COM alias and starts the
    // device; false, with LastError(), when any of it fails.
    virtual bool Start() = 0;
    // Ends the thread at once, removes the alias and closes the device.
    virtual void Stop() = 0;

    bool IsRunning() const { return m_thread.joinable(); }
    // The device the host opens, e.g. /dev/pts/5; empty when not running.
    const std::string& SlavePath() const { return m_port.SlavePath(); }
    int ComPort() const { return m_port.ComPort(); }
    const std::string& LastError() const { return m_strError; }

protected:
    CSimulatedPort m_port;
    std::string m_strError;
    // Joined by Stop, which every derived destructor calls.
    std::thread m_thread;
};
