// The line a protocol worker runs on, held where other threads can reach it
// safely. When the adapter is unplugged the worker drops the line, closes the
// port and opens it again later, while Disconnect (another thread) must still
// be able to wake whatever the worker waits on: here both meet under a lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "serial/ILine.h"

// An unplugged adapter is looked for again this often: soon enough that the
// link is back moments after the cable, rare enough to cost nothing.
inline constexpr std::uint32_t REPLUG_RETRY_MS = 1000;
// A port opened again after an unplug may lead to another program's
// terminal: what it sends must make sense as the device's own protocol
// within this long of its first byte, or the port is closed, not held.
inline constexpr std::uint32_t FOREIGN_ANSWER_LIMIT_MS = 1000;

class CLineSlot {
public:
    // Opens and configures the port again; null while the device is missing.
    using Opener = std::function<std::unique_ptr<ILine>()>;
    // Closes the port that the dropped line ran on.
    using Closer = std::function<void()>;

    // The thread that installs (Connect before the worker starts, the worker
    // while it runs) reads the line without the lock: no other thread writes it.
    ILine* Get() const { return m_pLine.get(); }
    void Install(std::unique_ptr<ILine> line);
    void Release();

    // Any thread. Wake ends every wait of the worker at once, on the line
    // and between reopening attempts, until ResetWake.
    void Wake();
    void ResetWake();
    void Nudge();
    void SetBreak();

    // Worker, after its line hung up: drops the line and closes the port at
    // once, so that the kernel can give the device its name back, then tries
    // to open it again every REPLUG_RETRY_MS. True with the new line
    // installed; false when woken first.
    bool Replug(const Closer& closePort, const Opener& openPort);

private:
    // Sleeps up to ms; false when woken.
    bool Sleep(std::uint32_t ms);

    mutable std::mutex m_mutex;  // orders other threads' calls against Install and Release
    std::condition_variable m_wakeUp;
    std::unique_ptr<ILine> m_pLine;
    bool m_bWoken = false;  // guarded by m_mutex
};
