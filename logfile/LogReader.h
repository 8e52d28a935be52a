// Reads a log for the viewer and `vorneth-cli log`: the program's own files
// and the CSV files of other loggers. Bad input gives an error with the line
// and the reason, never a crash or a hang; a reading can be watched and
// stopped from another thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "logfile/LogData.h"

struct LogReadError {
    std::size_t line = 0;  // 1-based; 0 when the fault belongs to no line
    std::string reason;

    // "line 7: the row has 4 fields, its header 3", or the reason alone.
    std::string Message() const;
};

using LogReadResult = std::variant<LogData, LogReadError>;

// Shared by a reading and the thread that watches it.
class CLogReadControl {
public:
    // Asks the reading to stop; it does so within a block of the file.
    void Cancel() { m_cancelled.store(true); }
    bool Cancelled() const { return m_cancelled.load(); }
    // The share of the file read so far, 0 to 1.
    double Progress() const;

    // For the reader.
    void Start(std::uint64_t totalBytes);
    void Advance(std::uint64_t bytes) { m_done.fetch_add(bytes); }

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_done{0};
};

// What a cancelled reading returns.
inline constexpr const char* LOG_READ_CANCELLED = "the reading was cancelled";

// Parses the bytes of a whole log file.
LogReadResult ParseLog(std::string_view bytes, CLogReadControl* pControl = nullptr);

// Reads and parses the file at path (UTF-8 file name). The messages do not
// repeat the path: the caller names it once.
LogReadResult ReadLogFile(const std::string& path, CLogReadControl* pControl = nullptr);
