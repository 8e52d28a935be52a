#include "views/AnsiText.h"

#include <array>

namespace {

// Bytes 0x80..0x9F of Windows-1252 and the characters they stand for; 0 marks
// the five bytes the code page leaves undefined, which map to the C1 control
// of the same number.
constexpr std::array<char16_t, 32> CP1252_HIGH_CONTROLS = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToAnsiChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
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
            c = 0x10000;
        }
        out.push_back(ToAnsiChar(c));
    }
    return out;
}
