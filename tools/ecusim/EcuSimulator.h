// A simulated engine control unit of the first vehicle on a pseudo-terminal:
// the host opens SlavePath() (or the registered COM number) as its serial port
// and talks to the ECU as over the real cable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/ecusim/EcuCommand.h"
#include "tools/ecusim/EcuFaults.h"
#include "tools/ecusim/EcuResponder.h"
#include "tools/ecusim/SimulatedDevice.h"

struct EcuSimulatorOptions {
    // Real line timing (5.6 ms a byte out, 22.5 ms a command in); when false,
    // frames go out as fast as the host takes them and commands count at once.
    bool paced = true;
    // Register the device as COM<comPort> while running; 0 registers nothing.
    int comPort = 0;
    // How many of the last commands the log keeps.
    std::size_t commandLogSize = 256;
};

struct EcuSimulatorCounters {
    std::uint64_t commands = 0;  // every command, of every kind
    std::uint64_t reads = 0;
    std::uint64_t verifies = 0;
    std::uint64_t writes = 0;
    std::uint64_t stops = 0;
    std::uint64_t probes = 0;
    std::uint64_t frames = 0;         // frames (whole or short, noise included) put on the line
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
};

struct EcuCommandRecord {
    EcuCommand command;
    EcuClock::time_point firstByteAt;  // the host's first byte reached the ECU
    EcuClock::time_point receivedAt;   // the command took effect
};

class CEcuSimulator : public CSimulatedDevice {
public:
    explicit CEcuSimulator(EcuSimulatorOptions options = {});
    CEcuSimulator(const CEcuSimulator&) = delete;
    CEcuSimulator& operator=(const CEcuSimulator&) = delete;
    ~CEcuSimulator() override;

    // Opens the pseudo-terminal, registers the COM alias and starts answering.
    // False, with LastError(), when any of it fails; nothing is left behind.
    bool Start() override;
    // Ends the thread at once, removes the alias and closes the device.
    void Stop() override;

    // The ECU's memory, as the next frame will read it.
    std::uint8_t Peek(std::uint16_t address) const;
    void Poke(std::uint16_t address, std::uint8_t value);
    // Back to the memory of power-up.
    void ResetImage();
    // Answers as the vehicle of `profile` (none: the first embedded vehicle,
    // built in), from its power-up memory on.
    void SetVehicle(std::shared_ptr<const EcuVehicleProfile> profile);
    // Whether engine speed, temperatures and the like move by themselves;
    // tests that need fixed values turn it off.
    void SetLiveValues(bool bMoving);

    EcuFaults Faults() const;
    void SetFaults(const EcuFaults& faults);

    EcuSimulatorCounters Counters() const;
    std::vector<EcuCommandRecord> CommandLog() const;
    // Waits until at least nCommands commands have been received in all, or
    // the time-out has passed; true when they have.
    bool WaitForCommands(std::uint64_t nCommands, std::chrono::milliseconds timeout) const;

private:
    struct PendingCommand {
        EcuReceivedCommand received;
        EcuClock::time_point effectiveAt;
    };

    void Run();
    void ReceiveBytes(EcuClock::time_point now);
    void ApplyDueCommands(EcuClock::time_point now);
    void TakeCommand(const PendingCommand& pending);
    bool SendPaced(EcuClock::time_point now);
    bool SendUnpaced(EcuClock::time_point now);
    void StartFrame(EcuClock::time_point now);
    void WriteBytes(const std::uint8_t* bytes, int count);
    EcuClock::time_point NextWake(EcuClock::time_point now) const;
    void WaitUntil(EcuClock::time_point wakeAt);

    const EcuSimulatorOptions m_options;
    int m_hWake[2] = {-1, -1};  // a byte in the pipe ends the thread's wait
    std::atomic<bool> m_bStopping{false};

    // Shared with the callers; guarded by m_mutex.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_commandTaken;
    CEcuResponder m_responder;
    EcuSimulatorCounters m_counters;
    std::deque<EcuCommandRecord> m_log;

    // The thread's own.
    EcuClock::time_point m_startedAt;
    CEcuCommandAssembler m_assembler;
    std::deque<PendingCommand> m_pending;
    EcuClock::time_point m_rxWireFreeAt;  // when the last command's bytes finished on the wire
    EcuFrame m_frame;                     // the frame being sent
    int m_nFramePos = 0;                  // its next byte; == count when none is in progress
    bool m_bFrameDropped = false;         // nobody reads: the frame is not written
    EcuClock::time_point m_nextByteAt;    // when the line is free for the next byte
    EcuClock::time_point m_lastWriteAt;   // unpaced: when the last frame was written
    std::chrono::microseconds m_unpacedRecheck{};
};
