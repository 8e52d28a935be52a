// A simulated ZT-2 wideband controller on a pseudo-terminal: it streams
// packets of the sync bytes 00 01 02 and ten data bytes, back to back, at the
// pace of 9600 baud, and never listens. Switches make it misbehave the ways a
// real controller or its cable can.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/ecusim/StreamingSimulator.h"

// Engineering values as the controller measures them.
struct Zt2Values {
    double afr = 14.7;
    double egtC = 300.0;
    double rpm = 3000.0;
    double mapKpa = 101.325;
    double tpsPercent = 0.0;
    double userVolts = 0.0;
};

struct Zt2Faults {
    bool silence = false;      // stream nothing
    bool strayBytes = false;   // a stray byte before every fourth packet
    bool corruptSync = false;  // every fifth packet's sync bytes damaged
    // Non-zero: every second packet stops after this many of its bytes for
    // longer than a reader waits (ZT2_SPLIT_PAUSE_MS), then goes on.
    int splitAfterBytes = 0;
};

struct Zt2SimulatorOptions {
    bool paced = true;  // 10 bits a byte at 9600 baud; otherwise a packet per write
    int comPort = 0;    // register the device as COM<comPort> while running; 0: none
};

// A pause a reader that waits 150 ms for the rest of a packet notices.
constexpr int ZT2_SPLIT_PAUSE_MS = 300;

// The ten data bytes for values (the controller's own scaling).
std::array<std::uint8_t, 10> Zt2DataBytes(const Zt2Values& values);

class CZt2Simulator : public CStreamingSimulator {
public:
    explicit CZt2Simulator(Zt2SimulatorOptions options = {});
    CZt2Simulator(const CZt2Simulator&) = delete;
    CZt2Simulator& operator=(const CZt2Simulator&) = delete;
    ~CZt2Simulator() override;

    // Fixed data bytes from the next packet on (values stop moving).
    void SetData(const std::array<std::uint8_t, 10>& data);
    // Values that move by themselves, as on a car being driven (the default).
    void SetMoving();
    void SetFaults(const Zt2Faults& faults);

private:
    void Run() override;
    std::vector<std::uint8_t> NextPacket(double secondsRunning, int& splitAt);
    // Sends bytes at the line's pace; false when stopped.
    bool Send(const std::uint8_t* bytes, std::size_t count);
    // WaitUntil, without a catch-up burst after falling far behind.
    bool WaitPaced(Clock::time_point at);

    const Zt2SimulatorOptions m_options;

    // Under m_mutex.
    bool m_bMoving = true;
    std::array<std::uint8_t, 10> m_data{};
    Zt2Faults m_faults;

    Clock::time_point m_nextByteAt;  // the thread's own
};
