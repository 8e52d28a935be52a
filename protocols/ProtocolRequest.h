// One entry of the vehicle request queue: what to send next and where its
// answers go.
#pragma once

#include <cstdint>

#include "platform/Window.h"

struct ParameterDef;

enum : std::int32_t {
    REQUEST_READ = 0,
    REQUEST_WRITE = 1,
    REQUEST_PROBE = 2,
    REQUEST_CLEAR_ERRORS = 3,
    REQUEST_RESET_MEMORY = 4,
    // A live poll: count samples of one value without moving on. The ECU
    // streams the address last asked for, so after the first answer every
    // further frame of it is a sample and no command is sent again. A value
    // wider than a byte is read byte after byte and then from its first
    // byte again; count counts bytes. Requests of the other kinds waiting
    // behind poll requests are served before the next poll request starts.
    REQUEST_STREAM = 5,
};

struct ProtocolRequest {
    std::int32_t kind = REQUEST_READ;
    HWND hWndTarget{};                       // none: served without notifications
    const ParameterDef* pParameter = nullptr;  // set: parameter notifications, else address ones
    std::int32_t address = 0;                // the next byte to be answered
    // Write kinds: with a parameter its raw value, sent high byte first over
    // its addresses; without, a byte sent to each address.
    std::int32_t value = 0;
    std::int32_t count = 0;                  // bytes still to be answered
};
