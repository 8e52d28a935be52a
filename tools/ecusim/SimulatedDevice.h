// What the simulator command runs: a device on a pseudo-terminal that answers
// like the real thing until it is stopped.
#pragma once

#include <string>

class CSimulatedDevice {
public:
    virtual ~CSimulatedDevice() = default;

    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // The device the host opens; empty when not running.
    virtual const std::string& SlavePath() const = 0;
    virtual const std::string& LastError() const = 0;
};
