/*
 * Converts UTF-16 text to Windows-1252 bytes one character at a time. A character the code page
 * lacks becomes '?'.
 */
#include "views/AnsiText.h"

#include "logfile/Windows1252.h"

namespace {

char ToAnsiChar(char32_t c)
{
    // ASCII and the range 0xA0 to 0xFF have the same values in Windows-1252 as in Unicode.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // Table entry i is the character that byte 0x80+i stands for, and a zero entry keeps the C1
    // control itself. For example, a character found at i = 3 is written as 0x83.
    for (std::size_t i = 0; i < CP1252_HIGH_CONTROLS.size(); ++i) {
        const char16_t mapped = CP1252_HIGH_CONTROLS[i];
        const char32_t byteChar = static_cast<char32_t>(0x80 + i);
        if ((mapped != 0 && c == mapped) || (mapped == 0 && c == byteChar))
            return static_cast<char>(byteChar);
    }
    return '?';
}

}  // namespace

std::string ToAnsiText(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A surrogate pair is one character and becomes one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
            // 0x10000 is above 0xFF and cannot equal any char16_t table entry, so the pair becomes
            // a single '?'.
            c = 0x10000;
        }
        out.push_back(ToAnsiChar(c));
    }
    return out;
}
