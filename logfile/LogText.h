// The text pieces of a log: lines, fields, numbers and times. Locale
// independent: a log reads the same on every machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Walks the lines of a text; a line ends at LF, CR LF or a lone CR.
class CLineCursor {
public:
    explicit CLineCursor(std::string_view text) : m_text(text) {}

    // The next line without its break; false at the end of the text.
    bool Next(std::string_view& line);
    // 1-based number of the line Next returned last.
    std::size_t LineNumber() const { return m_lineNumber; }
    // The line Next returned last had no line break after it: the end of the
    // file, possibly cut short while it was written.
    bool LastWasUnterminated() const { return m_unterminated; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lineNumber = 0;
    bool m_unterminated = false;
};

std::string_view TrimBlanks(std::string_view text);

// Splits at every delimiter; no quoting (the program's own files escape
// nothing).
void SplitPlain(std::string_view line, char delimiter, std::vector<std::string_view>& fields);
// Splits at delimiters outside double quotes; fields keep their quotes.
void SplitQuoted(std::string_view line, char delimiter, std::vector<std::string_view>& fields);
// A quoted CSV field's text ("" inside quotes is one quote), blanks trimmed.
std::string UnquoteCsv(std::string_view field);

// A number in plain or exponent notation, blanks and surrounding quotes
// allowed; a decimal comma when allowed. False for anything else, infinities
// and NaN included. decimals: digits after the point.
bool ParseNumber(std::string_view field, bool allowDecimalComma, double& value, int& decimals);

// "h:mm:ss", "h:mm:ss.sss" (up to nine fraction digits, after a point, a
// colon as in "hh:mm:ss:fff", or a decimal comma), hours 0 to 23, or 1 to 12
// with " AM"/" PM" after; blanks around allowed: seconds since midnight.
bool ParseTimeOfDay(std::string_view field, double& seconds);

// A text from a file as a message quotes it: at most 40 characters, control
// characters and bytes that are no character as '?', "..." when cut.
std::string QuoteForMessage(std::string_view text);

// "9:41:07.250": seconds since midnight, whole days dropped.
std::string FormatTimeOfDay(double seconds);
// Fixed-point text with the given digits after the point, '.' always.
std::string FormatFixed(double value, int decimals);
