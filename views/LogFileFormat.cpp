/*
 * Builds the text pieces of the comma-separated log file: the names line, the units line and the
 * time that starts each data row. Each line break is written before what it introduces rather than
 * after it, so every piece can go to the file as it is made.
 */
#include "views/LogFileFormat.h"

#include <cstdio>

#include "definitions/Definitions.h"
#include "platform/LocalTime.h"
#include "views/AnsiText.h"

namespace {

// Written as CR LF whatever the platform, so the file has the same line ends everywhere.
constexpr const char* LOG_LINE_BREAK = "\r\n";

// Each field brings its own leading comma, so the first field of a line ("Time", the time pattern
// or the row's time) takes none; the text is converted to ANSI before it is quoted.
void AppendQuoted(std::string& line, const DefString& text)
{
    line += ",\"";
    line += ToAnsiText(text);
    line += '"';
}

}  // namespace

LocalTimeOfDay CurrentLocalTimeOfDay()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::string LogNamesLine(const std::vector<const ParameterDef*>& columns)
{
    std::string line = LOG_LINE_BREAK;
    line += LOG_LINE_BREAK;
    line += "Time";
    for (const ParameterDef* pColumn : columns)
        AppendQuoted(line, pColumn->name);
    line += LOG_LINE_BREAK;
    return line;
}

std::string LogUnitsLine(const std::vector<const ParameterDef*>& columns, bool bImperial)
{
    std::string line = "hh:mm:ss.sss";
    for (const ParameterDef* pColumn : columns) {
        if (pColumn->unit)
            AppendQuoted(line, pColumn->unit->Label(bImperial));
        else
            line += ',';
    }
    return line;
}

std::string LogRowStart(const LocalTimeOfDay& time)
{
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%s%2d:%02d:%02d.%03d", LOG_LINE_BREAK, time.nHour,
                                     time.nMinute, time.nSecond, time.nMillisecond);
    // snprintf returns the length it formatted; a negative result gives an empty string. Example:
    // 9, 41, 7, 250 gives CR LF then " 9:41:07.250", with the hour padded to two places by a
    // blank.
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}
