/*
 * Splits a column header into name and unit, tells whether a cell reads as a unit, and judges
 * whether a header names a time column and in what form. SplitNameAndUnit relies on BracketedUnit.
 * TimeNameScore and TimeFormOfName first split the header, then break the name into lower-case
 * Words and look these up in TIME_WORDS or hand a trailing word to TimeFormOfUnit. Every
 * comparison lowers both sides first, so "RPM" and "rpm" match alike.
 */
#include "logfile/ColumnNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "logfile/LogText.h"

namespace {

// Each byte goes to tolower through unsigned char, so bytes of multi-byte UTF-8 sequences never
// reach it as negative values.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The size check avoids building two lowered copies when the lengths already differ.
    return a.size() == b.size() && Lower(a) == Lower(b);
}

constexpr std::array<std::string_view, 15> TIME_WORDS = {
    "time", "timestamp", "logtime", "seconds", "sec",   "secs",  "zeit", "stamp",
    "elapsed", "t", "marke", "zeitstempel", "sekunden", "tiempo", "temps",
};

// Units that loggers of engine data write (lower case, UTF-8).
constexpr std::string_view KNOWN_UNITS[] = {
    "s",      "sec",     "secs",   "seconds", "ms",      "msec",   "sec.ms",  "hh:mm:ss.sss", "h:mm:ss.sss",
    "hh:mm:ss", "h:mm:ss", "hh:mm:ss:fff", "min", "h",   "rpm",    "1/min",   "u/min",   "%",
    "\xC2\xB0" "c", "\xC2\xB0" "f", "\xC2\xB0", "c", "f", "deg", "degc", "degf", "deg c",  "deg f",
    "kpa",    "psi",     "psig",   "psia",    "bar",     "mbar",   "hpa",     "inhg",    "mmhg",
    "v",      "mv",      "a",      "ma",      "afr",     "lambda", "\xCE\xBB", "g/s",    "gm/s",
    "kg/h",   "lb/min",  "mg/stk", "mg/str",  "mg/stroke", "km/h", "kmh",    "mph",     "m/s",
    "nm",     "ft-lb",   "lb-ft",  "hp",      "kw",      "ps",     "hz",      "ratio",   "count",
    "counts", "raw",     "bits",   "on/off",  "-",       "x",      "g",       "mg",      "l/h",
    "/min",
    // The degree sign as Windows-1252 writes it, for the layout's look at raw bytes.
    "\xB0" "c", "\xB0" "f", "\xB0",
};

// Gives the text inside a final (...) or [...] and sets nameEnd to the opening bracket's offset in
// the trimmed text: "Boost [kPa]" gives "kPa" with nameEnd 6. A closing bracket without an opening
// one gives none and leaves nameEnd as it was.
std::optional<std::string> BracketedUnit(std::string_view text, std::size_t& nameEnd)
{
    text = TrimBlanks(text);
    if (text.size() < 3 || (text.back() != ')' && text.back() != ']'))
        return std::nullopt;
    const char open = text.back() == ')' ? '(' : '[';
    const std::size_t at = text.rfind(open);
    if (at == std::string_view::npos)
        return std::nullopt;
    nameEnd = at;
    return std::string(TrimBlanks(text.substr(at + 1, text.size() - at - 2)));
}

// The words of a name: letters and digits, split at anything else and where
// a lower-case letter meets an upper-case one ("LogEntrySeconds").
std::vector<std::string> Words(std::string_view name)
{
    std::vector<std::string> words;
    std::string word;
    char previous = 0;
    for (char c : name) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(c)) != 0;
        const bool camel = std::isupper(static_cast<unsigned char>(c)) && std::islower(static_cast<unsigned char>(previous));
        // A camel break closes the word before the upper-case letter, which then starts the next
        // word: "LogEntrySeconds" gives log, entry, seconds. A digit before an upper-case letter
        // causes no split.
        if ((!alnum || camel) && !word.empty())
            words.push_back(Lower(word)), word.clear();
        if (alnum)
            word += c;
        previous = c;
    }
    if (!word.empty())
        words.push_back(Lower(word));
    return words;
}

}  // namespace

LogColumnHeader SplitNameAndUnit(std::string_view text)
{
    text = TrimBlanks(text);
    std::size_t nameEnd = 0;
    // "Engine Speed (RPM)" gives name "Engine Speed" and unit "RPM". A bare "(RPM)" has an empty
    // name and falls through to the next check.
    if (auto unit = BracketedUnit(text, nameEnd)) {
        std::string name(TrimBlanks(text.substr(0, nameEnd)));
        if (!name.empty())
            return {std::move(name), std::move(*unit)};
    }
    // "Engine Speed(RPM) RPM": the unit in brackets and again after them.
    const std::size_t lastBlank = text.find_last_of(' ');
    if (lastBlank != std::string_view::npos) {
        const std::string_view tail = text.substr(lastBlank + 1);
        const std::string_view head = TrimBlanks(text.substr(0, lastBlank));
        // For "Engine Speed(RPM) RPM", tail is "RPM" and head is "Engine Speed(RPM)". Head's
        // bracketed unit equals the tail, so the name is "Engine Speed".
        if (auto unit = BracketedUnit(head, nameEnd); unit && EqualsIgnoringCase(*unit, tail)) {
            std::string name(TrimBlanks(head.substr(0, nameEnd)));
            if (!name.empty())
                return {std::move(name), std::move(*unit)};
        }
    }
    // Otherwise the whole trimmed text is the name and the unit is empty.
    return {std::string(text), std::string()};
}

std::string UnitOfCell(std::string_view cell)
{
    cell = TrimBlanks(cell);
    // Only one matching pair is stripped, so "[s]" gives "s".
    if (cell.size() >= 2 && ((cell.front() == '(' && cell.back() == ')') || (cell.front() == '[' && cell.back() == ']')))
        cell = TrimBlanks(cell.substr(1, cell.size() - 2));
    return std::string(cell);
}

bool IsUnitLike(std::string_view cell)
{
    cell = TrimBlanks(cell);
    if (cell.empty())
        return false;
    // Any bracketed cell counts as a unit, whatever it holds. Otherwise the lowered cell must
    // equal an entry of KNOWN_UNITS exactly.
    if (cell.size() >= 2 && ((cell.front() == '(' && cell.back() == ')') || (cell.front() == '[' && cell.back() == ']')))
        return true;
    const std::string lower = Lower(cell);
    return std::find(std::begin(KNOWN_UNITS), std::end(KNOWN_UNITS), lower) != std::end(KNOWN_UNITS);
}

int TimeNameScore(std::string_view name)
{
    const LogColumnHeader split = SplitNameAndUnit(name);
    const std::vector<std::string> words = Words(split.name);
    if (words.empty())
        return 0;
    const auto isTimeWord = [](const std::string& word) {
        return std::find(TIME_WORDS.begin(), TIME_WORDS.end(), word) != TIME_WORDS.end();
    };
    // "Time", "time_ms", "Time s", "Zeit [s]": a time word, at most a unit after it.
    if (isTimeWord(words[0]) && (words.size() == 1 || (words.size() == 2 && TimeFormOfUnit(words[1]))))
        return 3;
    return std::any_of(words.begin(), words.end(), isTimeWord) ? 1 : 0;
}

std::size_t GluedTimeWordLength(std::string_view name)
{
    // A banner is a sentence, not a word before the time ("DateTime").
    constexpr std::size_t LEAST_BANNER_CHARS = 12;
    // The result is the length of the longest time word, two or more letters, that ends the
    // lowered name with at least twelve characters before it. "LoggerBannerTextTime" gives 4; a
    // name ending "...texttimestamp" matches both "stamp" and "timestamp" and gives 9.
    const std::string lower = Lower(TrimBlanks(name));
    std::size_t longest = 0;
    for (std::string_view word : TIME_WORDS) {
        if (word.size() < 2 || lower.size() < word.size() + LEAST_BANNER_CHARS || !lower.ends_with(word))
            continue;
        // Glued: no blank or separator mark between banner and word.
        const auto before = static_cast<unsigned char>(lower[lower.size() - word.size() - 1]);
        if (std::isalnum(before) || before == '.')
            longest = std::max(longest, word.size());
    }
    return longest;
}

std::optional<LogTimeForm> TimeFormOfUnit(std::string_view unit)
{
    // UnitOfCell strips brackets first, so "(ms)" and "[s]" are recognised. Any unit starting
    // "hh:mm" or "h:mm" reads as time of day.
    const std::string lower = Lower(UnitOfCell(unit));
    if (lower == "s" || lower == "sec" || lower == "secs" || lower == "seconds" || lower == "sec.ms")
        return LogTimeForm::Seconds;
    if (lower == "ms" || lower == "msec" || lower == "millis" || lower == "milliseconds")
        return LogTimeForm::Milliseconds;
    if (lower.find("hh:mm") == 0 || lower.find("h:mm") == 0)
        return LogTimeForm::TimeOfDay;
    return std::nullopt;
}

std::optional<LogTimeForm> TimeFormOfName(std::string_view name)
{
    const LogColumnHeader split = SplitNameAndUnit(name);
    // A bracketed unit wins. Otherwise the last word of a name of two or more words is tried:
    // "Time ms" gives Milliseconds, while "Time" alone gives none.
    if (auto form = TimeFormOfUnit(split.unit))
        return form;
    const std::vector<std::string> words = Words(split.name);
    if (words.size() >= 2)
        return TimeFormOfUnit(words.back());
    return std::nullopt;
}
