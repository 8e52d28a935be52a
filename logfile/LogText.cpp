/*
 * Provides the low-level text pieces that log reading and writing share. A cursor hands out lines
 * as views into the text. Other helpers split and unquote fields, parse numbers and times of day
 * without the locale, and format times and fixed-point numbers. CLineCursor keeps its position,
 * line count and end-of-text flag between calls, so each Next continues where the previous one
 * stopped. Parsers report bad input by returning false rather than by partial results.
 */
#include "logfile/LogText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "definitions/TextEncoding.h"
#include "definitions/Windows1252.h"

bool CLineCursor::Next(std::string_view& line)
{
    // An empty text yields no lines, and a text ending in LF yields no empty line after it.
    if (m_pos >= m_text.size())
        return false;
    const char* start = m_text.data() + m_pos;
    const std::size_t left = m_text.size() - m_pos;
    // memchr is far faster than a loop over the bytes on long logs.
    const void* lf = std::memchr(start, '\n', left);
    // Without an LF the line runs to the end of the text and is marked unterminated.
    std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : left;
    std::size_t next = m_pos + length + (lf ? 1 : 0);
    m_unterminated = lf == nullptr;
    // A lone CR ends a line as well (old Macintosh files).
    if (const void* cr = std::memchr(start, '\r', length)) {
        const std::size_t crAt = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        // A CR as the last byte of the line belongs to a CR LF pair, or ends the text, and is
        // stripped below; an earlier CR ends the line, so "a\rb\n" gives "a" and then "b".
        if (crAt + 1 < length) {
            length = crAt;
            next = m_pos + crAt + 1;
            m_unterminated = false;
        }
    }
    line = std::string_view(start, length);
    // A CR at the very end of the text, with no LF, also counts as a terminated line.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
        m_unterminated = false;
    }
    m_pos = next;
    ++m_lineNumber;
    return true;
}

// Trims only spaces and tabs.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Produces one more field than there are delimiters: "a,,b" gives "a", "", "b", and an empty line
// gives one empty field.
void SplitPlain(std::string_view line, char delimiter, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t at = line.find(delimiter, start);
        if (at == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return;
        }
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
}

// A doubled quote inside a quoted field toggles twice and leaves the state unchanged; an
// unbalanced quote keeps the rest of the line in one field.
void SplitQuoted(std::string_view line, char delimiter, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == delimiter && !quoted) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(line.substr(start));
}

std::string UnquoteCsv(std::string_view field)
{
    field = TrimBlanks(field);
    // Only a field wrapped in quotes is unescaped; any other field comes back just trimmed.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return std::string(field);
    field = field.substr(1, field.size() - 2);
    std::string text;
    text.reserve(field.size());
    // Each "" pair becomes one quote: a""b gives a"b, and a lone quote is kept.
    for (std::size_t i = 0; i < field.size(); ++i) {
        text.push_back(field[i]);
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"')
            ++i;
    }
    // Trimmed again, so blanks just inside the quotes go too.
    return std::string(TrimBlanks(text));
}

bool ParseNumber(std::string_view field, bool allowDecimalComma, double& value, int& decimals)
{
    field = TrimBlanks(field);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = TrimBlanks(field.substr(1, field.size() - 2));
    // A leading '+' is removed because from_chars rejects it.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    // The 64-byte limit matches the buffer that a decimal comma is copied into.
    if (field.empty() || field.size() > 64)
        return false;
    char buffer[64];
    // With a decimal comma, "1,5" becomes "1.5", giving 1.5 and one decimal.
    if (allowDecimalComma && field.find(',') != std::string_view::npos) {
        std::memcpy(buffer, field.data(), field.size());
        for (std::size_t i = 0; i < field.size(); ++i)
            if (buffer[i] == ',')
                buffer[i] = '.';
        field = std::string_view(buffer, field.size());
    }
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // The whole field must be consumed and the result finite, so "12abc", "inf" and "nan" are
    // rejected.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return false;
    decimals = 0;
    // Counts only the digits right after the point, stopping at an exponent: "2.50e3" gives 2.
    const std::size_t point = field.find('.');
    if (point != std::string_view::npos)
        while (point + 1 + decimals < field.size() && field[point + 1 + decimals] >= '0' &&
               field[point + 1 + decimals] <= '9')
            ++decimals;
    return true;
}

namespace {

// Exactly count digits at text[pos...]; false otherwise.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& number)
{
    number = 0;
    for (std::size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        number = number * 10 + (text[pos] - '0');
    }
    return true;
}

}  // namespace

namespace {

// " AM" / " PM" after a time of day, any case; none leaves the field alone.
int TakeMeridiem(std::string_view& field)
{
    if (field.size() < 3)
        return 0;
    // OR with 0x20 lowercases ASCII letters, so "AM", "am" and "Pm" all match.
    const char a = static_cast<char>(field[field.size() - 2] | 0x20);
    const char m = static_cast<char>(field[field.size() - 1] | 0x20);
    if (m != 'm' || (a != 'a' && a != 'p'))
        return 0;
    // The blank before the marker is not required: "9:00:00PM" is taken too. Returns 1 for AM, 2
    // for PM and 0 for none.
    field = TrimBlanks(field.substr(0, field.size() - 2));
    return a == 'a' ? 1 : 2;
}

}  // namespace

bool ParseTimeOfDay(std::string_view field, double& seconds)
{
    field = TrimBlanks(field);
    const int meridiem = TakeMeridiem(field);
    // Where the colon falls gives the number of hour digits, one or two.
    const std::size_t colon = field.find(':');
    if (colon != 1 && colon != 2)
        return false;
    std::size_t pos = 0;
    int hour = 0, minute = 0, second = 0;
    // The colon after the hour is in range because its position was found above; the second colon
    // is bounds-checked before it is read.
    if (!ReadDigits(field, pos, colon, hour) || field[pos++] != ':' || !ReadDigits(field, pos, 2, minute) ||
        pos >= field.size() || field[pos++] != ':' || !ReadDigits(field, pos, 2, second))
        return false;
    if (minute > 59 || second > 59)
        return false;
    if (meridiem != 0) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM gives 0, 12 PM gives 12, 1 PM gives 13.
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    } else if (hour > 23) {
        return false;
    }
    double fraction = 0.0;
    if (pos < field.size()) {
        const char mark = field[pos++];
        // A fraction needs at least one digit and at most nine.
        if ((mark != '.' && mark != ':' && mark != ',') || pos == field.size() || field.size() - pos > 9)
            return false;
        double scale = 0.1;
        for (; pos < field.size(); ++pos, scale /= 10) {
            if (field[pos] < '0' || field[pos] > '9')
                return false;
            fraction += (field[pos] - '0') * scale;
        }
    }
    // For example "1:02:03.5" gives 3600 + 120 + 3 + 0.5 = 3723.5.
    seconds = hour * 3600.0 + minute * 60.0 + second + fraction;
    return true;
}

std::string QuoteForMessage(std::string_view text)
{
    return "\"" + ShortenForMessage(text) + "\"";
}

std::string FormatTimeOfDay(double seconds)
{
    constexpr long long MS_PER_DAY = 86'400'000;
    // Rounds to milliseconds before wrapping, so 86400 gives 0:00:00.000 and -1 wraps to
    // 23:59:59.000.
    long long ms = std::llround(seconds * 1000.0) % MS_PER_DAY;
    if (ms < 0)
        ms += MS_PER_DAY;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", static_cast<int>(ms / 3'600'000),
                  static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}

std::string FormatFixed(double value, int decimals)
{
    // Infinities and NaN give an empty string, as does a to_chars failure below.
    if (!std::isfinite(value))
        return std::string();
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return std::string();
    std::string result(text, end);
    // "-0" and "-0.00" from values that round to zero read as noise.
    if (result.front() == '-' && result.find_first_not_of("-0.") == std::string::npos)
        result.erase(0, 1);
    return result;
}
