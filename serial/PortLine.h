// ILine over an open COBDPort: poll() with a wake-up descriptor, reads under
// the port's time-outs, parity/framing/break marks taken out of the data and
// turned into events, and a line clock that says when written bytes have left.
#pragma once

#include <memory>

#include "serial/ILine.h"

class COBDPort;

// The port must be open and configured; it outlives the line.
std::unique_ptr<ILine> CreatePortLine(COBDPort& port);
