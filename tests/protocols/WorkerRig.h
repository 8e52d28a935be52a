// A stepped SSM1 worker on the fake line with the test ECU: no thread, the
// simulated clock only moves when the worker waits.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Window.h"
#include "protocols/SSM1Worker.h"
#include "tests/protocols/SSM1TestEcu.h"
#include "tests/support/FakeLine.h"
#include "tests/support/MessageLog.h"

struct CWorkerRig {
    FakeLine line;
    CSSM1TestEcu ecu{line};
    std::atomic<bool> bRunning{true};
    std::atomic<bool> bConnected{false};
    std::recursive_timed_mutex mutex;
    std::deque<ProtocolRequest> requests;
    SSM1Frame rx{};
    SSM1Command tx{};
    CMessageLog owner;
    CMessageLog target;
    CSSM1Worker worker;

    // sampleBatch: poll samples posted together, at most.
    explicit CWorkerRig(int sampleBatch = 1)
        : worker(line, SSM1WorkerShared{bRunning, bConnected, mutex, requests, owner.Handle(), rx, tx, sampleBatch})
    {
        worker.Begin();
    }

    // Runs cycles until done() holds or maxCycles ran; delivers posted
    // messages after each. True when done() held.
    bool RunUntil(const std::function<bool()>& done, int maxCycles = 500)
    {
        for (int i = 0; i < maxCycles; ++i) {
            if (done())
                return true;
            const bool bGoOn = worker.RunCycle();
            DispatchMessages();
            if (!bGoOn)
                return done();
        }
        return done();
    }
    bool RunUntilIdle(int maxCycles = 500)
    {
        return RunUntil(
            [this] {
                std::lock_guard lock(mutex);
                return requests.empty();
            },
            maxCycles);
    }
    // Runs through the first link start-up until the probe is answered.
    void ConnectLink()
    {
        RunUntil([this] {
            std::lock_guard lock(mutex);
            return bConnected && (requests.empty() || requests.front().kind != REQUEST_PROBE);
        });
    }
    // Appends as the protocol does: a request that becomes the head nudges
    // the worker.
    void Queue(const ProtocolRequest& request)
    {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        if (requests.size() == 1)
            line.Nudge();
    }
    // Queues request once a wait of the worker reaches atUs: a request that
    // the GUI thread adds while the worker waits for the next frame.
    void QueueAt(std::uint64_t atUs, const ProtocolRequest& request)
    {
        line.ScheduleCall(atUs, [this, request] { Queue(request); });
    }
    // The 4-byte commands written, in order.
    std::vector<SSM1Command> Commands() const
    {
        std::vector<SSM1Command> out;
        for (const auto& w : TimedCommands())
            out.push_back(w.command);
        return out;
    }
    struct TimedCommand {
        std::uint64_t timeUs;
        SSM1Command command;
    };
    // The same with the time each write started.
    std::vector<TimedCommand> TimedCommands() const
    {
        std::vector<TimedCommand> out;
        for (const auto& w : line.Writes())
            if (w.bytes.size() == 4)
                out.push_back({w.timeUs, {w.bytes[0], w.bytes[1], w.bytes[2], w.bytes[3]}});
        return out;
    }
};
