// Switches that make the simulated ECU misbehave the ways a real one, or its
// cable, can.
#pragma once

#include <cstdint>

struct EcuFaults {
    bool silence = false;       // send nothing; commands are still taken
    bool noise = false;         // random bytes in place of every frame
    bool wrongAddress = false;  // frames carry an address nobody asked for
    bool shortFrames = false;   // two of a frame's three bytes, then a pause
    // Non-zero: an ordinary write stores its data XOR this, so the ECU holds
    // something other than what it was asked to store.
    std::uint8_t alterWritesXor = 0;
    bool resetFails = false;  // the memory reset bytes answer non-zero
};
