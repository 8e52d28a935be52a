// The alarms of a recording, in a file of their own beside the log so that
// the log's format stays as it is: NAME.alarms.csv beside NAME.csv, a line
// per alarm raised or cleared: time of day, name, value, limit, "raised" or
// "cleared". Each line is written whole with one call.
#pragma once

#include <string>

#include "live/AlarmText.h"
#include "logfile/LogWriter.h"

inline constexpr const char* ALARM_FILE_HEADER = "Time,Name,Value,Limit,Alarm\n";

// "drive.csv" -> "drive.alarms.csv"; a log without the extension gets it added.
std::string AlarmFilePath(const std::string& logPath);
// "14:05:09.250,Coolant Temperature,112,110,raised\n", the name in the log's code page.
std::string AlarmFileLine(const LogTimeOfDay& time, const AlarmEvent& event, const AlarmValueFormat& format);
// Appends the line, with the header first when the file is new; false when
// the file cannot be written.
bool AppendAlarmLine(const std::string& path, const std::string& line);
