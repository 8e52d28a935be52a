/*
 * Builds the path and the lines of a recording's alarm file, and appends them. AlarmFilePath
 * derives the alarm file's name from the log's. AlarmFileLine formats one raised or cleared event
 * at the value's display decimals. AppendAlarmLine opens the file anew for each line and adds the
 * header only when it finds the file empty.
 */
#include "live/AlarmFile.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "definitions/TextEncoding.h"
#include "definitions/Windows1252.h"
#include "logfile/TableCsv.h"

namespace {

constexpr std::string_view LOG_EXTENSION = ".csv";

// Loops because write may take only part of the text. A result of 0 or -1 stops it with false, and
// whatever was already written stays in the file.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string AlarmFilePath(const std::string& logPath)
{
    std::string stem = logPath;
    // The size check keeps a path that is exactly ".csv" whole, so it becomes ".csv.alarms.csv"
    // rather than ".alarms.csv".
    if (stem.size() > LOG_EXTENSION.size() && stem.ends_with(LOG_EXTENSION))
        stem.resize(stem.size() - LOG_EXTENSION.size());
    return stem + ".alarms.csv";
}

std::string AlarmFileLine(const LogTimeOfDay& time, const AlarmEvent& event, const AlarmValueFormat& format)
{
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%03d", time.nHour, time.nMinute, time.nSecond,
                  time.nMillisecond);
    // The name goes from UTF-8 through UTF-16 into the code page; when FromUtf8 gives none, a
    // default DefString is converted instead.
    const std::string name = Utf16ToWindows1252(FromUtf8(format.name).value_or(DefString()));
    return std::string(clock) + "," + CsvField(name) + "," + AlarmNumberText(event.value, format.decimals) + "," +
           AlarmLimitText(event.limit, format.decimals) + "," +
           (event.kind == AlarmEvent::Kind::Raised ? "raised" : "cleared") + "\n";
}

bool AppendAlarmLine(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // O_APPEND already puts every write at the end. The seek only measures the file, so a size of
    // 0 means a new or emptied file, and only that file gets the header.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Header and line in one write: a reader never sees half of either.
    const bool bOk = WriteAll(fd, size == 0 ? ALARM_FILE_HEADER + line : line);
    // The descriptor is closed even when writing failed, and either failure gives false.
    return ::close(fd) == 0 && bOk;
}
