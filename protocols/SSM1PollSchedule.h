// What a live poll asks the SSM1 worker for, cycle after cycle, when the user
// gives each parameter a rate: Fast, Normal or Slow.
//
// The model. The ECU streams the address last asked for, one frame every
// 16.9 ms (3 bytes of 11 bits at 1953 baud: 59.2 frames a second). Moving to
// another address costs a command (22.5 ms on the wire, sent after a frame)
// and the frame in progress: measured, taking the parameters in turn gives
// 19.7 samples a second, 3.0 frames a sample. So one sample of a Normal value
// costs SWITCH_FRAMES = 3 frames, and a dwell of k samples on a Fast value
// costs k + 2 frames (the first answer after the switch, then k - 1 frames
// of the same stream, with no command in between). A cycle is
//     C = nFast (k + 2) + 3 nNormal + 3 (Slow values due this cycle)
// frames. Normal values get 59.2 / C samples a second, Fast values k times
// that. The rate of a Fast value, 59.2 k / C, grows with k, so k is the
// largest that keeps C within CYCLE_FRAMES: 47 frames, 0.8 s, so that every
// Normal value keeps 1.25 samples a second, a quarter above the 1 a second it
// must have, for the frames that a busy line loses. A Slow value is read
// every N cycles, N the largest with N C within SLOW_PERIOD_FRAMES (4 s, so
// a slow value stays above 0.2 Hz with room), spread so that each cycle takes
// about the same number of them. A write or any other request waits at most
// one poll request: the worker serves it before the next one starts.
// Values wider than a byte need a command per byte whatever the order, so
// dwelling on them gains nothing: they are read once a cycle, as Normal.
// A single value alone is streamed: every frame is a sample.
#pragma once

#include <vector>

struct ParameterDef;

enum class PollRate { Fast, Normal, Slow };

struct PollEntry {
    const ParameterDef* pParameter = nullptr;
    PollRate rate = PollRate::Normal;
};

// One poll request: nSamples samples of a parameter, taken as a stream.
struct PollStep {
    const ParameterDef* pParameter = nullptr;
    int nSamples = 1;
};

class CSSM1PollSchedule {
public:
    // 3 bytes of 11 bits at 1953 baud.
    static constexpr double FRAME_SECONDS = 33.0 / 1953.0;
    // A switch of address costs the answering frame and two more (measured).
    static constexpr int SWITCH_FRAMES = 3;
    // 0.8 s: Normal values at 1.25 samples a second.
    static constexpr int CYCLE_FRAMES = 47;
    // 4 s: Slow values at 0.25 samples a second or more.
    static constexpr int SLOW_PERIOD_FRAMES = 237;
    // A Fast value gets at least this many samples a cycle however many
    // Normal values share the line.
    static constexpr int MIN_DWELL_SAMPLES = 2;
    // A value alone: one request a second, about 59 frames.
    static constexpr int ALONE_SAMPLES = 59;

    explicit CSSM1PollSchedule(std::vector<PollEntry> entries);

    // The requests of the next cycle, in order.
    std::vector<PollStep> NextCycle();

    // Samples of each Fast value per cycle (k of the model).
    int DwellSamples() const { return m_nDwell; }
    // A Slow value is read once every this many cycles (N of the model).
    int SlowEvery() const { return m_nSlowEvery; }
    // The model's frames per cycle, Slow values spread over their cycles.
    double CycleFrames() const;
    // The model's time between two samples of the parameter; 0 for one that
    // is not polled.
    double SamplePeriodSeconds(const ParameterDef* pParameter) const;

private:
    PollRate RateOf(const PollEntry& entry) const;
    int SwitchFrames(const ParameterDef* pParameter) const;

    std::vector<PollEntry> m_entries;
    int m_nDwell = 1;
    int m_nSlowEvery = 1;
    int m_nCycle = 0;
    bool m_bAlone = false;
};
