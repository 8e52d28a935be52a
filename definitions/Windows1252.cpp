/*
 * Converts between Windows-1252 bytes and Unicode using the header's table for bytes 0x80..0x9F;
 * every other byte is the character of the same number. Decoding appends each byte's character as
 * UTF-8, and encoding maps each UTF-16 unit back to one byte, joining a surrogate pair first so
 * that it yields a single '?'.
 */
#include "definitions/Windows1252.h"

#include "definitions/TextEncoding.h"

namespace {

char Windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // An undefined slot (0) matches the C1 control of its own number, so U+0081 gives 0x81, while
    // U+0080 gives '?' because slot 0 holds the euro sign.
    for (std::size_t i = 0; i < CP1252_HIGH_CONTROLS.size(); ++i) {
        const char16_t mapped = CP1252_HIGH_CONTROLS[i];
        const char32_t byteChar = static_cast<char32_t>(0x80 + i);
        if ((mapped != 0 && c == mapped) || (mapped == 0 && c == byteChar))
            return static_cast<char>(byteChar);
    }
    return '?';
}

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F && CP1252_HIGH_CONTROLS[byte - 0x80] != 0)
        return CP1252_HIGH_CONTROLS[byte - 0x80];
    return byte;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToWindows1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            c = 0x10000;  // beyond the code page, like any character of that plane
        }
        out.push_back(Windows1252Byte(c));
    }
    return out;
}
