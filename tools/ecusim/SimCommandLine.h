// The options of vorneth-ecusim.
#pragma once

#include <string>
#include <vector>

#include "serial/PortAliases.h"
#include "tools/ecusim/EcuFaults.h"

struct SimCommandLine {
    int comPort = 0;  // 0: the first free number from SIM_FIRST_COM_PORT up
    bool paced = true;
    bool liveValues = true;
    EcuFaults faults;
    bool help = false;
    // Answer as this vehicle (of this definitions file, or embedded) rather
    // than the first embedded one; both empty: the built-in "Legacy SS".
    std::string definitionsFile;
    std::string vehicle;
};

// Simulated devices take numbers from here up, clear of the machine's own
// ports (COM1..COM160 by device family).
constexpr int SIM_FIRST_COM_PORT = 200;
constexpr int SIM_LAST_COM_PORT = LAST_COM_PORT;

extern const char* const SIM_USAGE;

// False with a message for the user when the arguments make no sense.
bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out,
                         std::string& error);
