// Reads the definitions text form (see DefinitionText.h) into a database.
#include <cctype>
#include <cstdio>
#include <charconv>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <iterator>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

#include "definitions/DefinitionLimitCheck.h"
#include "definitions/DefinitionLimits.h"
#include "definitions/DefinitionText.h"
#include "definitions/TextEncoding.h"

namespace {

struct TextValue {
    int line = 0;  // where the value begins
    // Whether the value was written in double quotes. Text fields must be quoted. Integers, reals
    // and the word none must not be, so a quoted "none" is read as a name and never as no
    // reference.
    bool quoted = false;
    std::string text;  // UTF-8, escapes resolved
};

// One record: the line that starts with its keyword, together with every indented line that
// follows it, up to the next keyword line.
struct TextRecord {
    int line = 0;
    std::string keyword;
    std::string body;  // fields, continuation lines joined
    // Where each line of the body begins in it, and its line number.
    std::vector<std::pair<size_t, int>> lineStarts;

    int LineAt(size_t offset) const
    {
        // An offset before the first continuation lies on the keyword line itself.
        int found = line;
        for (const auto& [start, number] : lineStarts) {
            if (start > offset)
                break;
            found = number;
        }
        return found;
    }
};

using TextError = DefinitionTextError;

// "0x1F" for a range written in hex, else decimal.
std::string IntegerText(int64_t value, bool hex)
{
    // Negative values are written in decimal even for a hex field, so that the text never shows a
    // huge unsigned pattern. For example, 0xFFFF is written as "0xFFFF", but -1 is written as
    // "-1".
    if (!hex || value < 0)
        return std::to_string(value);
    // "0x" plus at most 16 hex digits plus the terminator is 19 chars, so 24 leaves room.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
    return buffer;
}

// The integer fields whose range the program sets (DefinitionLimits.h),
// in the form they are written in.
struct FieldRange {
    // The field name as written in the text, which RangeOf compares against.
    const char* name;
    int64_t min, max;
    // Whether a message states the bounds in hex, the way the field is usually written.
    bool hex;
};

// Returns a pointer into a static table, so the pointer stays valid for the whole run. Fields
// without a range set by the program give nullptr. TakeInteger asks only under the Limits check,
// and uses the answer only to word a message.
const FieldRange* RangeOf(const std::string& name)
{
    namespace limits = definition_limits;
    static const FieldRange RANGES[] = {
        {"address", 0, limits::LAST_ADDRESS, true},
        {"baseAddress", 0, limits::LAST_ADDRESS, true},
        {"bits", limits::MIN_BITS, limits::MAX_BITS, false},
        {"decimals", 0, limits::MAX_DECIMALS, false},
        {"protocol", 1, 5, false},
    };
    for (const FieldRange& range : RANGES)
        if (name == range.name)
            return &range;
    return nullptr;
}

// Newline is not included because the text is split at '\n' before anything else. '\r' counts as
// space, so CRLF text reads the same as LF text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// The cast to unsigned char keeps std::isalnum defined for bytes above 0x7F.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Cuts a '#' comment that is not inside a quoted text.
std::string_view StripComment(std::string_view line)
{
    // Tracks quotes so that a '#' inside a text is kept. A backslash inside quotes skips the next
    // char, so an escaped \" does not end the text.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (quoted && line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == '#')
            return line.substr(0, i);
    }
    return line;
}

// Splits the text at newlines into records. Blank lines and comment-only lines are skipped but
// still counted, so every error line matches the file. A line starting with space, tab or '\r'
// continues the record before it. Any other line starts a record, whose keyword runs to the first
// space.
std::vector<TextRecord> SplitRecords(const std::string& text)
{
    std::vector<TextRecord> records;
    int lineNumber = 0;
    size_t start = 0;
    // The `<=` also reads the piece after the last newline, so a final line without '\n' is kept.
    // After a trailing '\n' that piece is empty and skipped, and start then passes the size.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        const std::string_view line = StripComment(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        if (IsSpace(line[0])) {
            // Thrown as TextError and caught by ReadDefinitionText, like every other failure in
            // this file.
            if (records.empty())
                throw TextError{lineNumber, "indented line before any record"};
            // The joining space keeps the last field of one line apart from the first field of the
            // next.
            records.back().body += ' ';
            // Stores the offset just after that space, where this line's own text begins in the
            // body, so LineAt can place values that are on it.
            records.back().lineStarts.emplace_back(records.back().body.size(), lineNumber);
            records.back().body += line;
            continue;
        }
        TextRecord& record = records.emplace_back();
        record.line = lineNumber;
        size_t keywordEnd = 0;
        while (keywordEnd < line.size() && !IsSpace(line[keywordEnd]))
            ++keywordEnd;
        // The keyword ends at the first space. A keyword directly followed by a '"' or '=' stays
        // part of the keyword and is refused later as an unknown record.
        record.keyword = line.substr(0, keywordEnd);
        record.body = line.substr(keywordEnd);
    }
    return records;
}

// Parses a record body into fields in name=value form. m_text views record.body, so the record
// must outlive the parser; Read uses it as a temporary within one statement.
class CFieldParser {
public:
    CFieldParser(const TextRecord& record) : m_record(record), m_text(record.body) {}

    // name -> list of values
    std::map<std::string, std::vector<TextValue>> Parse()
    {
        std::map<std::string, std::vector<TextValue>> fields;
        // For each field: name chars, then '=' with no space between them. "bits=8" parses, but
        // "bits = 8" fails because a space follows the name.
        for (SkipSpace(); m_pos < m_text.size(); SkipSpace()) {
            const size_t begin = m_pos;
            while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
                ++m_pos;
            const std::string name(m_text.substr(begin, m_pos - begin));
            // Errors in this field's first value point at the line where its name begins.
            m_valueLine = m_record.LineAt(begin);
            if (name.empty() || m_pos >= m_text.size() || m_text[m_pos] != '=')
                Fail("expected name=value, found '" + ShortenForMessage(m_text.substr(begin, 200)) + "'");
            ++m_pos;
            std::vector<TextValue> values;
            values.push_back(ParseValue());
            // Reads further values as long as a comma follows, allowing spaces around the comma.
            // With no comma, the position returns to just after the value and the outer loop skips
            // the spaces.
            for (;;) {
                const size_t mark = m_pos;
                SkipSpace();
                if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                    ++m_pos;
                    SkipSpace();
                    // Each list value records its own line, so a list spread over continuation
                    // lines reports the exact line of a bad element.
                    m_valueLine = m_record.LineAt(m_pos);
                    values.push_back(ParseValue());
                } else {
                    m_pos = mark;
                    break;
                }
            }
            // The map orders fields by name rather than by their place in the text. A name given
            // twice is refused whether or not the record knows the field.
            if (!fields.emplace(name, std::move(values)).second)
                Fail("field '" + ShortenForMessage(name) + "' given twice");
        }
        return fields;
    }

private:
    // Reports the line of the field being read, not the line of the record.
    [[noreturn]] void Fail(const std::string& message) { throw TextError{m_valueLine, message}; }

    void SkipSpace()
    {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
            ++m_pos;
    }

    // A quoted text, or a bare word ending at a space, comma or quote. In a=1"x" the value is "1",
    // and the quote then fails as a field with no name.
    TextValue ParseValue()
    {
        TextValue value;
        value.line = m_valueLine;
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            value.quoted = true;
            value.text = ParseQuoted();
            return value;
        }
        const size_t begin = m_pos;
        while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]) && m_text[m_pos] != ',' && m_text[m_pos] != '"')
            ++m_pos;
        // Catches "a=" at the end of the body and "a=,1", where no value comes before the comma.
        if (m_pos == begin)
            Fail("missing value");
        value.text = m_text.substr(begin, m_pos - begin);
        return value;
    }

    // Starts on the opening quote and returns with the position just past the closing quote. Bytes
    // at or above 0x80 are copied through unchecked; Decode validates them as UTF-8 later.
    std::string ParseQuoted()
    {
        std::string out;
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in a text; write it as an escape");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last char of the body falls through to the missing-quote failure.
            if (++m_pos >= m_text.size())
                break;
            switch (m_text[m_pos]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': out += ParseUnicodeEscape(); break;
            default: Fail(std::string("unknown escape '\\") + m_text[m_pos] + "'");
            }
        }
        // Fail never returns, so reaching the end of the body without a closing quote needs no
        // return value.
        Fail("text without closing quote");
    }

    // \uXXXX: one UTF-16 code unit, kept as a private marker until the text
    // is converted (so that lone surrogates survive a round trip).
    std::string ParseUnicodeEscape()
    {
        unsigned value = 0;
        const char* first = m_text.data() + m_pos + 1;
        if (m_text.size() - m_pos < 5 || std::from_chars(first, first + 4, value, 16).ptr != first + 4)
            Fail("\\u needs four hex digits");
        // A record field's text runs to its terminator, so a zero code unit would cut the text
        // short when it is loaded.
        if (value == 0)
            Fail("a text cannot hold \\u0000");
        m_pos += 4;
        return std::string(1, '\x01') + std::string(m_text.substr(m_pos - 3, 4));
    }

    const TextRecord& m_record;
    std::string_view m_text;
    size_t m_pos = 0;
    int m_valueLine = 0;  // the line of the field being read
};

// Applies records in text order. Modules attach to the vehicle added last. Parameters, groups,
// trouble codes, named values and maps attach to that vehicle's last module. Parameter references
// resolve against the parameters of the current module read so far.
class CDefinitionTextReader {
public:
    CDefinitionTextReader(DefinitionDatabase& database, DefinitionTextCheck check)
        : m_database(database), m_bCheckLimits(check == DefinitionTextCheck::Limits)
    {
    }

    // Per record, the steps are: check the keyword, parse the fields, note their lines, require
    // fields, let Apply take the fields it knows, refuse the leftovers, then run the limit check
    // on the record just added. The End check runs once after the last record.
    void Read(const std::string& text)
    {
        for (const TextRecord& record : SplitRecords(text)) {
            m_line = record.line;
            if (!IsRecordKeyword(record.keyword))
                Fail("unknown record '" + ShortenForMessage(record.keyword) + "'");
            m_fields = CFieldParser(record).Parse();
            // The lines are captured before Apply, because Take erases each field from m_fields as
            // it reads it.
            std::map<std::string, int> fieldLines;
            for (const auto& [name, values] : m_fields)
                fieldLines[name] = values.front().line;
            if (m_bCheckLimits)
                RequireFields(record.keyword);
            Apply(record.keyword);
            // FailAt never returns, so only the first leftover is reported, and that is the
            // alphabetically first name.
            for (const auto& [name, values] : m_fields)
                FailAt(values.front(), "unknown field '" + ShortenForMessage(name) + "' in " + record.keyword);
            // Runs after the record is stored, because the check reads the record last added to
            // the database.
            if (m_bCheckLimits)
                Check(m_limits.Record(m_database, record.keyword, m_line, fieldLines));
        }
        if (m_bCheckLimits)
            Check(m_limits.End(m_database));
    }

private:
    [[noreturn]] void Fail(const std::string& message) { throw TextError{m_line, message}; }
    // An error of one value names the line the value is on.
    [[noreturn]] void FailAt(const TextValue& value, const std::string& message)
    {
        throw TextError{value.line, message};
    }

    // An empty message means the limits hold. Otherwise the check's own line and message are
    // thrown unchanged.
    void Check(const DefinitionTextError& error)
    {
        if (!error.message.empty())
            throw error;
    }

    // What every record of a kind must say, however the defaults would fill it in.
    void RequireFields(const std::string& keyword)
    {
        // Static table: built once per program run. .at cannot throw here, because IsRecordKeyword
        // has already refused any keyword missing from the table.
        static const std::map<std::string, std::vector<const char*>> REQUIRED = {
            {"unit", {"metricName"}},
            {"vehicle", {"name", "manufacturer", "protocol"}},
            {"module", {"name"}},
            {"namedValue", {"name"}},
            {"parameter", {"name", "address"}},
            {"group", {"name", "members"}},
            {"troubleCode", {"current"}},
            {"memoryMap", {"name", "baseAddress", "rowLabels", "columnLabels"}},
        };
        for (const char* field : REQUIRED.at(keyword)) {
            if (m_fields.count(field))
                continue;
            std::string record = keyword;
            const auto name = m_fields.find("name");
            // The record is named only when name= holds exactly one value. Example: "parameter
            // 'Boost' lacks address=, which every parameter needs".
            if (name != m_fields.end() && name->second.size() == 1)
                record += " '" + ShortenForMessage(name->second.front().text) + "'";
            Fail(record + " lacks " + field + "=, which every " + keyword + " needs");
        }
    }

    // Must list the same keywords that Apply handles, because Apply's final else treats any other
    // keyword as memoryMap.
    static bool IsRecordKeyword(const std::string& keyword)
    {
        for (const char* known : {"unit", "vehicle", "module", "namedValue", "parameter", "group", "troubleCode", "memoryMap"}) {
            if (keyword == known)
                return true;
        }
        return false;
    }

    void Apply(const std::string& keyword)
    {
        if (keyword == "unit")
            ReadUnit();
        else if (keyword == "vehicle")
            ReadVehicle();
        else if (keyword == "module")
            ReadModule();
        else if (keyword == "namedValue")
            ReadNamedValue();
        else if (keyword == "parameter")
            ReadParameter();
        else if (keyword == "group")
            ReadGroup();
        else if (keyword == "troubleCode")
            ReadTroubleCode();
        else
            ReadMemoryMap();
    }

    // Takes a field out of the record, so that what is left is unknown.
    std::optional<std::vector<TextValue>> Take(const std::string& name)
    {
        // Moving the values out and erasing the entry is what lets Read treat whatever remains as
        // unknown.
        const auto it = m_fields.find(name);
        if (it == m_fields.end())
            return std::nullopt;
        std::vector<TextValue> values = std::move(it->second);
        m_fields.erase(it);
        return values;
    }

    // Returns a pointer to m_single, which the next TakeSingle overwrites. Every caller uses the
    // value before taking another field.
    const TextValue* TakeSingle(const std::string& name)
    {
        auto values = Take(name);
        if (!values)
            return nullptr;
        if (values->size() != 1)
            FailAt(values->back(), "field '" + name + "' takes one value");
        m_single = std::move(values->front());
        return &m_single;
    }

    DefString ToText(const TextValue& value, const std::string& name)
    {
        if (!value.quoted)
            FailAt(value, "field '" + name + "' needs a quoted text");
        // Resolve \uXXXX markers after the UTF-8 conversion of the pieces between them.
        DefString out;
        std::string_view rest = value.text;
        for (size_t marker; (marker = rest.find('\x01')) != std::string_view::npos;) {
            out += Decode(rest.substr(0, marker), value);
            unsigned unit = 0;
            // The result needs no check: ParseUnicodeEscape already verified that four hex digits
            // follow each marker, which also keeps marker + 5 within the view.
            std::from_chars(rest.data() + marker + 1, rest.data() + marker + 5, unit, 16);
            out += static_cast<char16_t>(unit);
            rest = rest.substr(marker + 5);
        }
        out += Decode(rest, value);
        return out;
    }

    DefString Decode(std::string_view utf8, const TextValue& value)
    {
        // An empty optional from FromUtf8 is reported as invalid UTF-8, with the line of the
        // value.
        std::optional<DefString> text = FromUtf8(utf8);
        if (!text)
            FailAt(value, "text is not valid UTF-8");
        return *text;
    }

    // An absent field leaves the target's default untouched.
    void TakeText(const std::string& name, DefString& target)
    {
        if (const TextValue* value = TakeSingle(name))
            target = ToText(*value, name);
    }

    // told: the range a message names, in the form the field is written.
    int64_t ToInteger(const TextValue& value, const std::string& name, int64_t min, int64_t max)
    {
        return ToInteger(value, name, min, max, FieldRange{name.c_str(), min, max, false});
    }

    // Accepts an optional '-' and an optional 0x prefix, then digits only. "+5" fails, and so does
    // "0x": with two chars the prefix is not removed, and the parse stops after the '0'. "-0x10"
    // gives -16.
    int64_t ToInteger(const TextValue& value, const std::string& name, int64_t min, int64_t max, const FieldRange& told)
    {
        std::string_view text = value.text;
        const bool negative = !text.empty() && text[0] == '-';
        if (negative)
            text.remove_prefix(1);
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            base = 16, text.remove_prefix(2);
        uint64_t magnitude = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
        // The value is computed before the test, but it is returned only once the magnitude is
        // known to be at most 2^40. That bound keeps the negation and the min/max comparisons
        // within int64.
        const int64_t result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (value.quoted || text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            magnitude > (uint64_t(1) << 40) || result < min || result > max)
            FailAt(value, "field '" + name + "' needs an integer from " + IntegerText(told.min, told.hex) + " to " +
                              IntegerText(told.max, told.hex) + ", not '" + ShortenForMessage(value.text) + "'");
        return result;
    }

    // Reads an integer field of type T. Decimal input into a signed T must fit int32. Hex input,
    // or any input into an unsigned T, must fit 0 to 0xFFFFFFFF.
    template <typename T>
    void TakeInteger(const std::string& name, T& target)
    {
        const TextValue* value = TakeSingle(name);
        if (!value)
            return;
        // A word written in hex is a bit pattern: 0xCDCDCDCD fits a signed field too.
        const bool hex = value->text.starts_with("0x") || value->text.starts_with("0X");
        // For example, mask=0xCDCDCDCD passes into an int32_t field, while mask=3435973837 fails
        // there.
        const int64_t min = std::is_signed_v<T> && !hex ? INT32_MIN : 0;
        const int64_t max = std::is_signed_v<T> && !hex ? INT32_MAX : UINT32_MAX;
        // What is read is what the record holds; a value that is no such
        // integer is told the range the program takes (the limit check
        // refuses the rest within it with its own words).
        const FieldRange* range = m_bCheckLimits ? RangeOf(name) : nullptr;
        // Under Limits, a field with a program range names that range when the text is no integer:
        // "bits=abc" is told 1 to 32. A value such as bits=40 parses here and is refused by the
        // limit check instead.
        const FieldRange told = range ? *range : FieldRange{name.c_str(), min, max, hex};
        // Hex values above INT32_MAX wrap into a signed T as their bit pattern, modulo 2^32 under
        // C++20 conversion rules.
        target = static_cast<T>(ToInteger(*value, name, min, max, told));
    }

    // std::from_chars reads without regard to locale, and takes no leading '+', so one '+' is
    // skipped first. Hex floats and quoted numbers are refused.
    float ToFloat(const TextValue& value, const std::string& name)
    {
        float result = 0;
        const char* first = value.text.data();
        const char* last = first + value.text.size();
        if (!value.quoted && !value.text.empty() && value.text[0] == '+')
            ++first;
        const auto [end, ec] = std::from_chars(first, last, result);
        if (value.quoted || ec != std::errc() || end != last)
            FailAt(value, "field '" + name + "' needs a number, not '" + ShortenForMessage(value.text) + "'");
        return result;
    }

    // offset, scale and reciprocal fill slots 0 to 2. spare must hold exactly three numbers, which
    // fill slots 3 to 5. A field that is left out keeps the slot's existing value.
    void TakeCoefficients(std::array<float, 6>& coefficients)
    {
        static const char* const NAMES[] = {"offset", "scale", "reciprocal"};
        for (int i = 0; i < 3; ++i) {
            if (const TextValue* value = TakeSingle(NAMES[i]))
                coefficients[i] = ToFloat(*value, NAMES[i]);
        }
        if (auto spare = Take("spare")) {
            if (spare->size() != 3)
                FailAt(spare->front(), "field 'spare' takes three numbers");
            for (int i = 0; i < 3; ++i)
                coefficients[3 + i] = ToFloat((*spare)[i], "spare");
        }
    }

    // Uses the last module of the last vehicle. A vehicle that has no module yet refuses
    // parameters, even when an earlier vehicle had modules.
    ModuleDef& CurrentModule(const char* what)
    {
        if (m_database.vehicles.empty() || m_database.vehicles.back().modules.empty())
            Fail(std::string(what) + " outside a module");
        return m_database.vehicles.back().modules.back();
    }

    // References count only parameters of the current module that have already been read, so
    // forward references fail. "none" is allowed only where allowNone is true; group members
    // cannot use it.
    ParameterDef* ToParameter(const TextValue& value, const std::string& name, bool allowNone)
    {
        if (allowNone && !value.quoted && value.text == "none")
            return nullptr;
        const int64_t index = ToInteger(value, name, 0, INT32_MAX);
        // By position in a table of its own: walking the module's list for
        // every reference would make a long file take quadratic time.
        if (static_cast<uint64_t>(index) >= m_moduleParameters.size())
            FailAt(value, "field '" + name + "' refers to parameter " + std::to_string(index) + ", which the module does not have (yet)");
        return m_moduleParameters[static_cast<size_t>(index)];
    }

    ParameterDef* TakeParameter(const std::string& name)
    {
        const TextValue* value = TakeSingle(name);
        return value ? ToParameter(*value, name, true) : nullptr;
    }

    // Accepts an unquoted position in the units read so far, or a quoted metricName, where the
    // first unit carrying that name wins. unit=none means no unit, but unit="none" looks for a
    // unit of that name.
    const UnitDef* ToUnit(const TextValue& value)
    {
        if (!value.quoted) {
            if (value.text == "none")
                return nullptr;
            const int64_t index = ToInteger(value, "unit", 0, INT32_MAX);
            if (static_cast<size_t>(index) >= m_database.units.size())
                FailAt(value, "field 'unit' refers to unit " + std::to_string(index) + ", which is not defined (yet)");
            // std::next walks from the start of the list, so this lookup takes time linear in the
            // index.
            return &*std::next(m_database.units.begin(), index);
        }
        const DefString label = ToText(value, "unit");
        for (const UnitDef& unit : m_database.units) {
            if (unit.metricName == label)
                return &unit;
        }
        FailAt(value, "field 'unit' names \"" + ShortenForMessage(value.text) + "\", which no unit defined so far has as its metricName");
    }

    // An absent field gives an empty list, and every element must be a quoted text.
    std::vector<DefString> TakeTextList(const std::string& name)
    {
        std::vector<DefString> texts;
        if (auto values = Take(name)) {
            for (const TextValue& value : *values)
                texts.push_back(ToText(value, name));
        }
        return texts;
    }

    void ReadUnit()
    {
        UnitDef unit;
        TakeText("metricName", unit.metricName);
        // imperialName defaults to metricName. TakeText then overwrites it only when imperialName
        // is actually given.
        unit.imperialName = unit.metricName;
        TakeText("imperialName", unit.imperialName);
        TakeCoefficients(unit.coefficients);
        m_database.units.push_back(std::move(unit));
    }

    void ReadVehicle()
    {
        VehicleDef& vehicle = m_database.vehicles.emplace_back();
        // Keeps the line of the vehicle's keyword in the vehicle itself.
        vehicle.sourceLine = m_line;
        TakeText("name", vehicle.name);
        TakeText("description", vehicle.description);
        TakeText("manufacturer", vehicle.manufacturer);
        TakeInteger("protocol", vehicle.protocol);
        // Each vehicle and each module empties the reference table, so references never reach an
        // earlier module's parameters.
        m_moduleParameters.clear();
    }

    void ReadModule()
    {
        if (m_database.vehicles.empty())
            Fail("module outside a vehicle");
        m_moduleParameters.clear();
        ModuleDef& module = m_database.vehicles.back().modules.emplace_back();
        TakeText("name", module.name);
        TakeText("description", module.description);
        TakeInteger("reservedA", module.reservedA);
        TakeInteger("reservedB", module.reservedB);
    }

    void ReadNamedValue()
    {
        NamedValueDef& value = CurrentModule("namedValue").namedValues.emplace_back();
        TakeText("name", value.name);
        TakeInteger("value1", value.value1);
        TakeInteger("value2", value.value2);
    }

    // Parameters are numbered by their order within the module. An optional index= only confirms
    // that order: with three parameters already read, the next one must say index=2.
    void ReadParameter()
    {
        ModuleDef& module = CurrentModule("parameter");
        if (const TextValue* index = TakeSingle("index")) {
            const int64_t expected = static_cast<int64_t>(module.parameters.size());
            if (ToInteger(*index, "index", 0, INT32_MAX) != expected)
                FailAt(*index, "parameter index " + ShortenForMessage(index->text) + " out of order: this is parameter " + std::to_string(expected));
        }
        ParameterDef& parameter = module.parameters.emplace_back();
        // Registered before its fields are read, so that later records can refer to it by
        // position.
        m_moduleParameters.push_back(&parameter);
        TakeText("name", parameter.name);
        TakeText("description", parameter.description);
        TakeInteger("bits", parameter.bits);
        TakeInteger("decimals", parameter.decimals);
        TakeInteger("address", parameter.address);
        TakeInteger("mask", parameter.mask);
        TakeInteger("flags", parameter.flags);
        TakeCoefficients(parameter.coefficients);
        if (const TextValue* unit = TakeSingle("unit"))
            parameter.unit = ToUnit(*unit);
        // Each limit stays unset unless the record gives it.
        TakeLimit("warnLow", parameter.limits.warnLow);
        TakeLimit("warnHigh", parameter.limits.warnHigh);
        TakeLimit("dangerLow", parameter.limits.dangerLow);
        TakeLimit("dangerHigh", parameter.limits.dangerHigh);
    }

    // A warning or danger limit, in the parameter's metric unit.
    void TakeLimit(const std::string& name, std::optional<float>& target)
    {
        if (const TextValue* value = TakeSingle(name))
            target = ToFloat(*value, name);
    }

    // Group members are parameter positions. Under the Limits check a parameter listed twice is
    // refused, while Format keeps duplicates so that any blob can make a round trip.
    void ReadGroup()
    {
        ModuleDef& module = CurrentModule("group");
        ParameterGroup& group = module.groups.emplace_back();
        TakeText("name", group.name);
        if (auto members = Take("members")) {
            std::set<const ParameterDef*> listed;
            for (const TextValue& member : *members) {
                ParameterDef* parameter = ToParameter(member, "members", false);
                // The live list shows, polls and logs a parameter once.
                if (m_bCheckLimits && !listed.insert(parameter).second)
                    FailAt(member, "group '" + ShortenForMessage(ToUtf8(group.name)) + "' lists parameter " +
                                       member.text + " twice");
                group.parameters.push_back(parameter);
            }
        }
    }

    // current, extra and history may each be none or left out. The descriptions of extra and
    // history are replaced by current's description, or emptied when current is none. This
    // replaces even a description those parameters gave for themselves.
    void ReadTroubleCode()
    {
        ModuleDef& module = CurrentModule("troubleCode");
        TroubleCodeDef& code = module.troubleCodes.emplace_back();
        code.current = TakeParameter("current");
        code.extra = TakeParameter("extra");
        code.history = TakeParameter("history");
        // As when loading: the further bits explain the same fault as the current one.
        const DefString description = code.current ? code.current->description : DefString();
        if (code.extra)
            code.extra->description = description;
        if (code.history)
            code.history->description = description;
    }

    // The map's size comes from its label lists. rows= and columns= are optional cross-checks,
    // which is why TakeCount runs only after the labels are taken.
    void ReadMemoryMap()
    {
        ModuleDef& module = CurrentModule("memoryMap");
        MemoryMapDef& map = module.memoryMaps.emplace_back();
        TakeText("name", map.name);
        TakeText("description", map.description);
        TakeInteger("baseAddress", map.baseAddress);
        TakeInteger("reservedC", map.reservedC);
        map.rowAxis = TakeParameter("rowAxis");
        map.columnAxis = TakeParameter("columnAxis");
        map.cell = TakeParameter("cell");
        map.rowLabels = TakeTextList("rowLabels");
        map.columnLabels = TakeTextList("columnLabels");
        // The size, when given, must agree with the labels, which are what
        // the map is built from.
        TakeCount(map, "rows", map.rowLabels.size(), "rowLabels");
        TakeCount(map, "columns", map.columnLabels.size(), "columnLabels");
    }

    // Example: rows=4 with three rowLabels fails with "has rows=4 but 3 rowLabels".
    void TakeCount(const MemoryMapDef& map, const std::string& name, size_t labels, const std::string& labelField)
    {
        const TextValue* value = TakeSingle(name);
        if (!value)
            return;
        const int64_t count = ToInteger(*value, name, 0, INT32_MAX);
        if (static_cast<uint64_t>(count) != labels)
            FailAt(*value, "memoryMap '" + ShortenForMessage(ToUtf8(map.name)) + "' has " + name + "=" + value->text + " but " +
                 std::to_string(labels) + " " + labelField);
    }

    DefinitionDatabase& m_database;
    const bool m_bCheckLimits;
    // Keeps names met across records, so one reader serves exactly one text.
    CDefinitionLimitCheck m_limits;
    std::map<std::string, std::vector<TextValue>> m_fields;
    TextValue m_single;
    // The parameters of the module being read, by position.
    std::vector<ParameterDef*> m_moduleParameters;
    // The keyword line of the record being read, used by Fail.
    int m_line = 0;
};

}  // namespace

// Only TextError is caught, so other exceptions propagate. After a failure, the database keeps
// every record added before the one that failed.
bool ReadDefinitionText(const std::string& text, DefinitionDatabase& database, DefinitionTextError& error,
                        DefinitionTextCheck check)
{
    try {
        CDefinitionTextReader(database, check).Read(text);
        return true;
    } catch (const TextError& e) {
        error = e;
        return false;
    }
}

bool ReadDefinitionText(const std::string& text, DefinitionDatabase& database, std::string& error)
{
    DefinitionTextError e;
    if (ReadDefinitionText(text, database, e, DefinitionTextCheck::Format))
        return true;
    error = std::to_string(e.line) + ": " + e.message;
    return false;
}
