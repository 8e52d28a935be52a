/*
 * Converts between the definitions' UTF-16 strings and UTF-8. ToUtf8 joins surrogate pairs into
 * code points and passes each one to AppendUtf8. FromUtf8 and IsUtf8 share one strict decoder that
 * rejects malformed input as a whole. ShortenForMessage reads text that is not UTF-8 as
 * Windows-1252, then cuts it short and masks control characters for display.
 */
#include "definitions/TextEncoding.h"

#include <algorithm>

#include "definitions/Windows1252.h"

namespace {

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Encodes one code point in 1 to 4 bytes, chosen by its range; U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(const DefString& text)
{
    std::string out;
    // Reserving text.size() bytes is a lower bound, since each code unit yields at least one byte.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

namespace {

// Walks the characters of UTF-8 text, handing each to `emit`; false at the
// first malformed sequence.
template <typename Emit>
bool DecodeUtf8(std::string_view text, Emit emit)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length;
        char32_t c;
        // The lead byte gives the sequence length and its own payload bits. A continuation byte
        // (10xxxxxx), or F8..FF, in lead position is rejected.
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text counts as malformed.
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, which is below 0x80 for a two-byte form, so it is rejected as
        // overlong.
        if (c < MIN_FOR_LENGTH[length] || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c))
            return false;
        emit(c);
        i += length;
    }
    return true;
}

}  // namespace

std::optional<DefString> FromUtf8(std::string_view text)
{
    DefString out;
    out.reserve(text.size());
    const bool bValid = DecodeUtf8(text, [&](char32_t c) {
        // Code points above U+FFFF become a surrogate pair, the reverse of ToUtf8's join.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    });
    // On malformed input nothing partial is returned.
    if (!bValid)
        return std::nullopt;
    return out;
}

bool IsUtf8(std::string_view text)
{
    return DecodeUtf8(text, [](char32_t) {});
}

std::string ShortenForMessage(std::string_view text)
{
    // Enough to recognise the text, short enough that a message stays a line.
    constexpr std::size_t MOST_CHARACTERS = 40;
    // Text that fails the UTF-8 check is read as Windows-1252 instead of being refused, so a
    // message can still show it.
    const std::string utf8 = IsUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // The limit is checked before the next character is added, so "..." appears only when more
        // characters remain, and a text of exactly 40 characters is shown whole.
        if (characters == MOST_CHARACTERS)
            return shown + "...";
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps a sequence cut short at the end of the string from reading past it.
        length = std::min(length, utf8.size() - i);
        // C0 and C1 controls (U+0080..U+009F are C2 80..C2 9F) are not shown.
        const bool control = lead < 0x20 || lead == 0x7F ||
                             (lead == 0xC2 && length == 2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0);
        // Each control character counts as one character and is shown as '?'.
        if (control)
            shown += '?';
        else
            shown.append(utf8, i, length);
        i += length;
        ++characters;
    }
    return shown;
}
