// The vehicle port the program stores ("COM Port" of the Log Setup), for
// `vorneth-cli ecu` run without --port.
#pragma once

#include <string>

struct StoredComPort {
    bool bFound = false;  // a value is stored
    int nPort = 0;        // its COM number; 0 when it is not one
    std::string text;     // the stored value as text, for messages
};

StoredComPort ReadStoredComPort();
