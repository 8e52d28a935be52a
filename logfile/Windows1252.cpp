/*
 * Converts text between the Windows-1252 code page and Unicode. Bytes 0x80..0x9F decode through
 * CP1252_HIGH_CONTROLS where its entry is nonzero, and every other byte stands for itself; the
 * result is then encoded as UTF-8. UTF-16 text goes back one character at a time by reverse
 * lookup, with '?' for anything the code page cannot hold. IsValidUtf8 tells whether text is
 * already well-formed UTF-8.
 */
#include "logfile/Windows1252.h"

namespace {

// Writes one, two or three bytes by size. For example, 0xE9 becomes 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Every character of the code page lies in the basic plane.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char Windows1252Byte(char32_t c)
{
    // These ranges are the bytes that decode to themselves, so the code point is the byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < CP1252_HIGH_CONTROLS.size(); ++i) {
        const char16_t mapped = CP1252_HIGH_CONTROLS[i];
        const char32_t byteChar = static_cast<char32_t>(0x80 + i);
        // A zero entry means that byte decodes to itself, so it matches its own code point; a
        // nonzero entry matches only the character it maps to.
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
        // A surrogate pair becomes one '?' rather than two, since 0x10000 matches neither a table
        // entry nor a byte.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            c = 0x10000;  // beyond the code page, like any character of that plane
        }
        out.push_back(Windows1252Byte(c));
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The lead byte plus extra bytes must fit before the end; a sequence cut short at the end
        // fails here.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms (C0 80 gives 0, below 0x80), code points past 0x10FFFF, and
        // surrogates.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
