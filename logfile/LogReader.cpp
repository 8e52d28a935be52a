#include "logfile/LogReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "logfile/LogParsers.h"

namespace {

// A step back of more than this is the next day; less is a clock correction.
constexpr double MIDNIGHT_WRAP_MIN_STEP_BACK_SECONDS = 60.0;
constexpr double SECONDS_PER_DAY = 86'400.0;

}  // namespace

std::string LogReadError::Message() const
{
    return line == 0 ? reason : "line " + std::to_string(line) + ": " + reason;
}

double CTimeOfDayUnwrapper::Unwrap(double secondsOfDay, bool first)
{
    double time = secondsOfDay + m_dayOffset;
    if (!first && time < m_last) {
        if (m_last - time > MIDNIGHT_WRAP_MIN_STEP_BACK_SECONDS) {
            // One or more midnights passed; times of day tell no more.
            m_dayOffset += SECONDS_PER_DAY;
            time += SECONDS_PER_DAY;
        } else {
            time = m_last;
        }
    }
    m_last = time;
    return time;
}

LogReadResult ParseLog(std::string_view bytes)
{
    if (bytes.empty())
        return LogReadError{0, "the file is empty"};
    // Text has no zero bytes; a file with them is binary (or not a log).
    if (const void* zero = std::memchr(bytes.data(), '\0', bytes.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data());
        const auto line = static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + at, '\n')) + 1;
        return LogReadError{line, "binary data (a zero byte), not a text log"};
    }
    if (LooksRecorded(bytes))
        return ParseRecordedLog(bytes);
    return ParseCsvLog(bytes);
}

LogReadResult ReadLogFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return LogReadError{0, "cannot open " + path + ": " + std::strerror(errno)};
    std::string bytes;
    // Reserve the size it has now, so that a large log is not copied as it
    // grows; a log still being recorded may have grown by the time it is read.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0)
            bytes.reserve(static_cast<std::size_t>(size));
        std::rewind(file);
    }
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return LogReadError{0, "cannot read " + path};
    return ParseLog(bytes);
}
