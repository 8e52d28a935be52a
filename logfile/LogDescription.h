// What a log file holds besides its values, in the words `vorneth-cli log
// info` prints and the viewer's File Info shows, so that both say the same.
#pragma once

#include <string>
#include <vector>

#include "logfile/LogData.h"

// "Vorneth log, Windows-1252", or for CSV "CSV, semicolons, decimal comma,
// UTF-8, time in seconds (column 2)".
std::string FormatDescription(const LogData& log);

// A time as the log wrote it: "9:41:07.250 (+1 day)" or "12.500 s".
std::string LogTimeText(const LogData& log, double seconds);

// A figure with its digits; one too large for a double says "inf".
std::string FigureText(double value, int decimals);

// The lines from "Format:" to "Channels:": format, preamble, segments, rows,
// lines left out, first and last time, duration, channel count.
std::vector<std::string> DescribeLog(const LogData& log);
