// Reads a log on a worker thread of its own and prepares it for the charts,
// so that the thread that asked (the window's, which also runs the logger)
// never waits for a file. The worker stops within a block of the file when
// cancelled; destroying the loader cancels it and waits for that.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "logfile/LogReader.h"
#include "logfile/LogSampleSource.h"

using LogLoadResult = std::variant<std::unique_ptr<CLogSampleSource>, LogReadError>;

class CLogLoader {
public:
    explicit CLogLoader(std::string path);
    ~CLogLoader();
    CLogLoader(const CLogLoader&) = delete;
    CLogLoader& operator=(const CLogLoader&) = delete;

    void Cancel() { m_control.Cancel(); }
    bool Cancelled() const { return m_control.Cancelled(); }
    // The share of the file read so far, 0 to 1.
    double Progress() const { return m_control.Progress(); }
    // The worker is done and Take may be called.
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    // Once finished: the log ready to show, or why not (LOG_READ_CANCELLED
    // when cancelled). Once only.
    LogLoadResult Take();

private:
    void Work(std::string path);

    CLogReadControl m_control;
    LogLoadResult m_result;  // written by the worker before m_finished is set
    std::atomic<bool> m_finished{false};
    std::thread m_worker;
};
