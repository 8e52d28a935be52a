// Opening the serial port of an auxiliary input: the device a COM number or a
// path names, the controller's line settings, and the line the worker reads.
// The ZT-2 input and the built-in MTS driver open their ports this way, at
// Connect and again each time an unplugged controller is looked for.
#pragma once

#include <memory>
#include <string>

#include "serial/COBDPort.h"
#include "serial/ILine.h"

struct AuxLineSettings {
    const char* mode;      // BuildCommDCB mode string
    COMMTIMEOUTS timeouts;
};

// The device that the input reads: strPath when given, else COM nPort
// looked up now (an adapter that came back may have another device name).
std::string AuxPortPath(int nPort, const std::string& strPath);

// Opens and configures port on the device and returns the line over it.
// Null when the device cannot be opened or refuses the settings (the stream
// would be read at the wrong speed); the port is closed again then, and
// strFailure says why in the user's words (PortFailure.h).
std::unique_ptr<ILine> OpenAuxLine(COBDPort& port, const std::string& strDevice, const AuxLineSettings& settings,
                                   std::string& strFailure);
