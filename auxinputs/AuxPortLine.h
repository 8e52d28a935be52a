// Opening the serial port of an auxiliary input: the device a COM number or a
// path names, the controller's line settings, and the line the worker reads.
// The ZT-2 input and the built-in MTS driver open their ports this way, at
// Connect and again each time an unplugged controller is looked for.
#pragma once

#include <memory>
#include <string>

#include "serial/COBDPort.h"
#include "serial/ILine.h"
#include "serial/PortBinding.h"

struct AuxLineSettings {
    const char* mode;      // BuildCommDCB mode string
    COMMTIMEOUTS timeouts;
};


// Opens and configures port on the device and returns the line over it.
// Null when the device cannot be opened or refuses the settings (the stream
// would be read at the wrong speed); the port is closed again then, and
// strFailure says why in the user's words (PortFailure.h).
std::unique_ptr<ILine> OpenAuxLine(COBDPort& port, const std::string& strDevice, const AuxLineSettings& settings,
                                   std::string& strFailure);

// The same on the device that binding names now (a COM number is looked up
// afresh: an adapter that came back may have another device name). A port
// whose number was re-pointed while it opened is closed again before
// anything is written to it.
std::unique_ptr<ILine> OpenBoundAuxLine(COBDPort& port, CPortBinding& binding, const AuxLineSettings& settings,
                                        std::string& strFailure);
