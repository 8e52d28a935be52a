// The simulated ECU in a child process, for the reports: the CPU that a
// report measures is then the program's own. The child records the end of
// every frame it sends and every command it receives, and hands the record
// back when the report stops it. Both processes read the same monotonic clock.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ecusim/EcuSimulator.h"

namespace bench {

using Ns = std::int64_t;  // steady clock nanoseconds, the same in both processes

Ns NowNs();
// CPU seconds this process has spent, user and system.
double CpuSeconds();

// How often the child looks at the simulator's byte counter: the resolution
// of the frame end times.
constexpr auto FRAME_WATCH_INTERVAL = std::chrono::microseconds(100);
// A frame end is seen up to a watch interval (and a wake-up) late, so the host
// may send its command a little before the end it reacted to is recorded.
// Frames are 16.9 ms apart, so 1 ms leaves no doubt which frame it was.
constexpr Ns WATCH_LAG_NS = 1'000'000;

// What the simulator saw.
struct SimRecord {
    EcuSimulatorCounters counters;
    struct Command {
        unsigned bytes[4];
        Ns firstByteAt;  // the host's first byte reached the ECU
        Ns receivedAt;   // the command took effect
    };
    std::vector<Command> commands;
    std::vector<Ns> frameEnds;
};

struct SimProcess {
    pid_t pid = -1;
    int controlFd = -1;  // closed by the parent to end the child
    int resultFd = -1;
    std::string path;    // the pseudo-terminal to open
};

// Forks the paced simulator; call it before any thread exists.
bool StartSimulatorProcess(SimProcess& sim);
SimRecord StopSimulatorProcess(SimProcess& sim);

// The host's reaction to each read command whose first byte came in
// [from, to): from the end of the last frame before it to that first byte.
std::vector<double> ReadReactionsMs(const SimRecord& sim, Ns from, Ns to);

double Percentile(std::vector<double> values, double fraction);

}  // namespace bench
