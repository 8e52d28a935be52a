// ILine over an open COBDPort: poll() with a wake-up descriptor, reads under
// the port's time-outs, parity/framing/break marks taken out of the data and
// turned into events, and a line clock that says when written bytes have left.
#pragma once

#include <poll.h>

#include <memory>

#include "serial/ILine.h"

class COBDPort;
class ILineClock;

// What tests put in place of the machine: the clock that stamps received
// bytes (NowUs), and poll() itself. Waits keep the machine's own clock.
struct PortLineSeams {
    const ILineClock* pClock = nullptr;  // nullptr: the monotonic clock
    int (*pPoll)(pollfd* fds, nfds_t count, int timeoutMs) = &::poll;
};

// The port must be open and configured; it (and a seam's clock) outlives
// the line.
std::unique_ptr<ILine> CreatePortLine(COBDPort& port, const PortLineSeams& seams = {});
