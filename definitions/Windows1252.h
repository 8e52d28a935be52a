// The 8-bit code page of the program's log files (Windows-1252): the program
// writes names and units in it and the log reader turns them back into UTF-8.
// A user's definitions file may be in it too.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Bytes 0x80..0x9F and the characters they stand for; 0 marks the five bytes
// the code page leaves undefined, which map to the C1 control of the same
// number. Every other byte is the Latin-1 character of the same number.
inline constexpr std::array<char16_t, 32> CP1252_HIGH_CONTROLS = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character a Windows-1252 byte stands for.
char32_t Windows1252ToUnicode(unsigned char byte);

// Windows-1252 text as UTF-8.
std::string Windows1252ToUtf8(std::string_view text);

// Wide text in Windows-1252, as the platform's own conversion makes it for
// the spreadsheet programs that read the log: a character the code page
// lacks becomes '?' (one for a surrogate pair); the five undefined bytes
// stand for the C1 controls of the same number.
std::string Utf16ToWindows1252(std::u16string_view text);
