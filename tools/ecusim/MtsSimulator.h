// A simulated MTS chain on a pseudo-terminal: a lambda controller ("LC-1")
// and a box of four auxiliary inputs ("AUX-4"), sending a data packet every
// 81.92 ms at 19200 baud. The lambda controller warms up for the first
// seconds; the chain answers the names query (0xCE) and the types query
// (0xF3). Switches make it misbehave the ways a chain or its cable can.
//
// Packets are written whole, as a USB serial adapter hands them over, at the
// moment their last byte would have left a 19200-baud line.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/ecusim/StreamingSimulator.h"

// What the chain measures.
struct MtsSimValues {
    int function = 0;         // the lambda controller's function code
    double lambda = 1.0;      // while it measures (function 0)
    int detail = 0;           // L in the other functions: O2 in 0.1 %, an error code
    int afrTenths = 147;      // the AFR multiplier, 14.7 for petrol
    std::array<double, 4> auxVolts{};  // 0 to 5 V
};

struct MtsSimFaults {
    bool silence = false;     // send nothing
    bool noise = false;       // stray bytes, a false header among them, before every third packet
    bool cutPackets = false;  // every fourth packet stops halfway and never ends
};

struct MtsSimulatorOptions {
    int comPort = 0;        // register the device as COM<comPort> while running; 0: none
    int warmUpMs = 3000;    // the lambda controller warms up this long after Start
};

// The chain's packet period: 81.92 ms.
constexpr auto MTS_SIM_PACKET_PERIOD = std::chrono::microseconds(81'920);

class CMtsSimulator : public CStreamingSimulator {
public:
    explicit CMtsSimulator(MtsSimulatorOptions options = {});
    CMtsSimulator(const CMtsSimulator&) = delete;
    CMtsSimulator& operator=(const CMtsSimulator&) = delete;
    ~CMtsSimulator() override;

    // Fixed values from the next packet on (they stop moving); the warm-up
    // still comes first.
    void SetValues(const MtsSimValues& values);
    // Values that move by themselves, as on a car being driven (the default).
    void SetMoving();
    void SetFaults(const MtsSimFaults& faults);

    std::uint64_t QueriesAnswered() const { return m_nAnswers; }

private:
    void Run() override;
    // The bytes of one period: the data packet as the faults make it, then
    // the answers to the queries that came in.
    std::vector<std::uint8_t> NextBytes(double secondsRunning, const std::vector<std::uint8_t>& queries);
    std::vector<std::uint8_t> ReadQueries();

    const MtsSimulatorOptions m_options;

    // Under m_mutex.
    bool m_bMoving = true;
    MtsSimValues m_values;
    MtsSimFaults m_faults;
    std::atomic<std::uint64_t> m_nAnswers{0};
};
