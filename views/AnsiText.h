// Wide text to the 8-bit code page of the log file (Windows-1252). The log is
// read by spreadsheet programs that expect that code page; a character it
// lacks becomes '?', as the platform's own conversion does.
#pragma once

#include <string>
#include <string_view>

std::string ToAnsiText(std::u16string_view text);
