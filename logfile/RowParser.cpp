#include "logfile/RowParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

#include <sys/mman.h>

#include "logfile/LogLimits.h"
#include "logfile/LogText.h"

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// A room of rows a new header's columns are given before they grow: the
// rows left in the stretch at the bytes a row takes.
constexpr std::size_t LEAST_ROWS_RESERVED = 64;
// A run begun where the time went back grows as it needs: a log whose time
// keeps going back must not reserve a stretch's rows for every run.
constexpr std::size_t ROWS_RESERVED_AFTER_TIME_BACK = 0;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Text that a time being written may have been cut to: digits and the
// marks of times and dates.
bool LooksLikeTimeSoFar(std::string_view text)
{
    text = TrimBlanks(text);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == ':' || c == '.' || c == ',' || c == '-' || c == '/' || c == ' ' ||
               c == 'T';
    });
}

// Powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Digits whose number a double holds exactly (below 2^53).
constexpr int EXACT_DIGITS = 15;

// What loggers write most, "-12.50", read in one pass: with at most 15
// digits the integer of the digits and the power of ten are both exact, so
// their quotient is the correctly rounded value, as std::from_chars gives.
// Anything else (an exponent, more digits) is left to from_chars.
bool ReadPlainDecimal(const char* p, const char* end, double& value, int& decimals)
{
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (++digits > EXACT_DIGITS)
                return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            fraction += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    value = static_cast<double>(mantissa) / EXACT_POWERS_OF_TEN[fraction];
    value = negative ? -value : value;
    decimals = fraction;
    return true;
}

// Room for columns in pages of 2 MiB where the system offers them: a
// million rows fault in a few hundred pages instead of a hundred thousand.
void AskForLargePages(std::vector<double>& column)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(column.data());
    const std::uintptr_t end = begin + column.capacity() * sizeof(double);
    const std::uintptr_t from = (begin + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const std::uintptr_t to = end & ~(LARGE_PAGE - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)column;
#endif
}

}  // namespace

void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields,
                 std::vector<std::string>& scratch)
{
    fields.clear();
    if (!std::memchr(line.data(), '"', line.size())) {
        // Fields are a few characters long: a plain loop beats a call per field.
        const char* start = line.data();
        const char* const end = start + line.size();
        for (const char* p = start; p < end; ++p) {
            if (*p == separator) {
                fields.emplace_back(start, static_cast<std::size_t>(p - start));
                start = p + 1;
            }
        }
        fields.emplace_back(start, static_cast<std::size_t>(end - start));
        return;
    }
    SplitQuoted(line, separator, fields);
    scratch.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (TrimBlanks(fields[i]).starts_with('"')) {
            scratch[i] = UnquoteCsv(fields[i]);
            fields[i] = scratch[i];
        }
    }
}

CRowParser::CRowParser(const LogDialect& dialect, const RowSchema* pSchema, const HeaderBlockRules* pBlocks,
                       bool continued, std::size_t stretchBytes, double bytesPerRow)
    : m_dialect(dialect), m_pBlocks(pBlocks), m_stretchBytes(stretchBytes), m_bytesPerRow(bytesPerRow)
{
    if (continued)
        StartRun(LogRun::CONTINUED, pSchema ? *pSchema : RowSchema::TimeThenValues(0));
}

void CRowParser::SetFault(std::size_t line, std::string reason)
{
    if (!m_stretch.fault)
        m_stretch.fault = LogReadError{line, std::move(reason)};
}

bool CRowParser::Feed(std::string_view lines, bool final)
{
    if (m_stretch.fault || m_ended)
        return false;
    const char end = m_dialect.lineEnd;
    // A zero byte is no text: what a crash or a power cut leaves. The lines
    // before it are read, the text before it on its line as a last line that
    // may have been cut while it was written, and the stretch ends there.
    bool binary = false;
    bool binaryAtLineStart = false;
    if (const void* zero = std::memchr(lines.data(), '\0', lines.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(zero) - lines.data());
        binary = true;
        binaryAtLineStart = at == 0 || lines[at - 1] == end;
        lines = lines.substr(0, at);
        final = true;
    }
    // On the final piece, the start of the last line that is not blank: the
    // file's last row, which may have been cut while it was written.
    std::size_t lastStart = std::string_view::npos;
    if (final) {
        std::size_t i = lines.size();
        while (i > 0 && (IsBlank(lines[i - 1]) || lines[i - 1] == '\r' || lines[i - 1] == '\n'))
            --i;
        if (i > 0) {
            const std::size_t brk = lines.substr(0, i).rfind(end);
            lastStart = brk == std::string_view::npos ? 0 : brk + 1;
        }
    }
    std::size_t pos = 0;
    while (pos < lines.size()) {
        const char* start = lines.data() + pos;
        const auto* brk = static_cast<const char*>(std::memchr(start, end, lines.size() - pos));
        const std::size_t length = brk ? static_cast<std::size_t>(brk - start) : lines.size() - pos;
        std::string_view line(start, length);
        if (end == '\n' && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Line(line, pos == lastStart, brk != nullptr);
        if (m_stretch.fault || m_ended)
            return false;
        pos += length + (brk ? 1 : 0);
    }
    m_bytesSeen += lines.size();
    if (binary) {
        EndAtBinary(m_stretch.lines + (binaryAtLineStart ? 1 : 0));
        return false;
    }
    return true;
}

void CRowParser::SkipLongLine()
{
    ++m_stretch.lines;
    m_line = std::string_view();  // passed over unread
    Skip(std::string("a line is longer than ") + MAX_LINE_BYTES_TEXT);
}

bool CRowParser::EndIfBinary(std::string_view line)
{
    // Controls that no text holds (tab, the line ends, form feed and escape
    // may be met in text).
    const bool binary = std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x01 && byte <= 0x08) || (byte >= 0x0E && byte <= 0x1F && byte != 0x1B);
    });
    if (binary)
        EndAtBinary(m_stretch.lines);
    return binary;
}

void CRowParser::EndAtBinary(std::size_t line)
{
    // The lines of noise just before are the start of the binary data: no
    // longer counted as skipped.
    if (m_skipRun.count > 0 && m_skipRun.last + 1 >= line) {
        line = m_skipRun.first;
        m_stretch.skippedLines -= m_skipRun.count;
        if (m_stretch.skippedLines == 0) {
            m_stretch.firstSkippedLine = 0;
            m_stretch.firstSkippedReason.clear();
        }
    }
    m_stretch.binaryLine = line;
    m_ended = true;
}

void CRowParser::Line(std::string_view line, bool last, bool terminated)
{
    ++m_stretch.lines;
    if (m_namesPending) {
        HeaderBlock(line);
        return;
    }
    if (TrimBlanks(line).empty())
        return;
    if (m_pBlocks && m_pBlocks->isNamesLine(line)) {
        m_pendingNames.assign(line);
        m_namesPending = true;
        return;
    }
    m_line = line;
    if (!m_pRun) {
        if (EndIfBinary(line))
            return;
        SetFault(m_stretch.lines, m_pBlocks ? m_pBlocks->rowBeforeHeader : "a data row comes before the header");
        return;
    }
    SplitFields(line, m_dialect.separator, m_fields, m_unquoted);
    Row(last, terminated);
}

void CRowParser::HeaderBlock(std::string_view units)
{
    m_namesPending = false;
    std::vector<LogColumnHeader> columns;
    if (auto fault = m_pBlocks->readColumns(m_pendingNames, units, m_stretch.lines, columns)) {
        SetFault(fault->line, std::move(fault->reason));
        return;
    }
    if (columns.size() > MAX_LOG_COLUMNS) {
        SetFault(m_stretch.lines - 1, TooManyColumns(columns.size()));
        return;
    }
    m_stretch.headers.push_back({m_stretch.lines - 1, std::move(columns)});
    StartRun(m_stretch.headers.size() - 1, RowSchema::TimeThenValues(m_stretch.headers.back().columns.size()));
}

void CRowParser::StartRun(std::size_t header, const RowSchema& schema, std::optional<std::size_t> rows)
{
    const double left = static_cast<double>(m_stretchBytes > m_bytesSeen ? m_stretchBytes - m_bytesSeen : 0);
    const std::size_t reserve =
        rows ? *rows
             : std::max(LEAST_ROWS_RESERVED, static_cast<std::size_t>(left / std::max(m_bytesPerRow, 1.0) * 1.1));
    LogRun& run = m_stretch.runs.emplace_back();
    run.header = header;
    run.schema = schema;
    const auto prepare = [reserve](std::vector<double>& column) {
        column.reserve(reserve);
        AskForLargePages(column);
    };
    prepare(run.times);
    run.groupTimes.resize(schema.groupCount - 1);
    for (auto& times : run.groupTimes)
        prepare(times);
    run.values.resize(schema.valueCount);
    for (auto& values : run.values)
        prepare(values);
    run.decimals.assign(schema.valueCount, 0);
    m_pRun = &run;
}

bool CRowParser::Cell(std::string_view field, double& value, int& decimals)
{
    while (!field.empty() && IsBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back()))
        field.remove_suffix(1);
    if (field.empty())
        return false;
    const char* const begin = field.data();
    const char* const end = begin + field.size();
    if (ReadPlainDecimal(begin, end, value, decimals))
        return true;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc() && ptr == end && std::isfinite(value)) {
        decimals = 0;
        if (const auto* dot = static_cast<const char*>(std::memchr(begin, '.', field.size())))
            for (const char* d = dot + 1; d < end && *d >= '0' && *d <= '9'; ++d)
                ++decimals;
        return true;
    }
    // A leading '+', a decimal comma: the careful way.
    if (!ParseNumber(field, m_dialect.decimalComma, value, decimals))
        return false;
    if (m_dialect.decimalComma && field.find(',') != std::string_view::npos)
        m_stretch.usedDecimalComma = true;
    return true;
}

void CRowParser::Skip(std::string reason)
{
    if (EndIfBinary(m_line))
        return;
    if (m_skipRun.count > 0 && m_skipRun.last + 1 == m_stretch.lines) {
        ++m_skipRun.count;
    } else {
        m_skipRun.first = m_stretch.lines;
        m_skipRun.count = 1;
    }
    m_skipRun.last = m_stretch.lines;
    if (m_stretch.skippedLines++ == 0) {
        m_stretch.firstSkippedLine = m_stretch.lines;
        m_stretch.firstSkippedReason = std::move(reason);
    }
}

bool CRowParser::CheckTime(std::size_t group, double time)
{
    if (m_stretch.firstTimes.size() <= group) {
        m_stretch.firstTimes.resize(group + 1, NO_VALUE);
        m_stretch.lastTimes.resize(group + 1, NO_VALUE);
        m_stretch.firstTimeLines.resize(group + 1, 0);
    }
    // Times of day wrap at midnight and are mended after; a count of
    // seconds that goes back starts a new segment (a logger restarted).
    const bool back = !std::isnan(m_stretch.firstTimes[group]) && time < m_stretch.lastTimes[group] &&
                      m_dialect.time.form != LogTimeForm::TimeOfDay;
    if (std::isnan(m_stretch.firstTimes[group])) {
        m_stretch.firstTimes[group] = time;
        m_stretch.firstTimeLines[group] = m_stretch.lines;
    }
    m_stretch.lastTimes[group] = time;
    return !back;
}

void CRowParser::Row(bool last, bool terminated)
{
    LogRun& run = *m_pRun;
    RowSchema& schema = run.schema;
    std::size_t n = m_fields.size();
    if (TrimBlanks(m_fields[0]).empty() &&
        std::all_of(m_fields.begin(), m_fields.end(), [](std::string_view f) { return TrimBlanks(f).empty(); }))
        return;  // separators only: an empty row
    if (run.header == LogRun::CONTINUED && m_pBlocks) {
        // The own format's header of this stretch is read by the stretch
        // before: take the row as it comes and check it against it after.
        if (n > MAX_LOG_COLUMNS + 1) {
            SetFault(m_stretch.lines, TooManyColumns(n - 1));
            return;
        }
        if (n > schema.fields.size()) {
            run.firstLineWithFields.resize(n + 1, 0);
            run.firstLineWithFields[n] = m_stretch.lines;
            while (schema.fields.size() < n) {
                schema.Add({FieldRole::Value, 0});
                run.values.emplace_back(run.times.size(), NO_VALUE);
                run.decimals.push_back(0);
            }
        }
    } else if (n > schema.fields.size()) {
        for (std::size_t k = schema.fields.size(); k < n; ++k) {
            if (!TrimBlanks(m_fields[k]).empty()) {
                Skip("the row has " + std::to_string(n) + " fields, " + (m_pBlocks ? "its header " : "the header ") +
                     std::to_string(schema.fields.size()));
                return;
            }
        }
        n = schema.fields.size();
    }
    if (last) {
        m_stretch.last.seen = true;
        m_stretch.last.terminated = terminated;
        m_stretch.last.fields = n;
    }
    const bool maybeCut = last && (n < schema.usedWidth || (m_dialect.rowsEndWithBreak && !terminated));
    const std::size_t timeField = schema.mainTimeField;
    double time = 0.0;
    if (timeField >= n || !m_dialect.time.Parse(m_fields[timeField], time)) {
        const bool timeCut = maybeCut && (timeField >= n || (timeField + 1 == n && LooksLikeTimeSoFar(m_fields[timeField])));
        if (timeCut)
            m_stretch.last.timeCut = true;
        else if (timeField >= n)
            Skip("the row has no time field");
        else
            Skip(QuoteForMessage(TrimBlanks(m_fields[timeField])) + " is not a time" +
                 (m_dialect.time.form == LogTimeForm::TimeOfDay ? " of day" : ""));
        return;
    }
    // A last line cut inside its time: "10.0" of "10.05" may well read as a
    // time, but nothing of the row is whole.
    if (maybeCut && timeField + 1 == n) {
        m_stretch.last.timeCut = true;
        return;
    }
    if (!CheckTime(0, time)) {
        // The row is read again into a run of its own (run is moved then).
        const RowSchema continuing = schema;
        StartRun(run.header, continuing, ROWS_RESERVED_AFTER_TIME_BACK);
        m_pRun->timeWentBackLine = m_stretch.lines;
        Row(last, terminated);
        return;
    }
    for (std::size_t k = 0; k < schema.fields.size(); ++k) {
        const FieldRole role = schema.fields[k];
        const bool present = k < n;
        switch (role.kind) {
        case FieldRole::Ignore: break;
        case FieldRole::Value: {
            double value = NO_VALUE;
            int decimals = 0;
            if (present && Cell(m_fields[k], value, decimals))
                run.decimals[role.index] = std::max(run.decimals[role.index], decimals);
            else
                value = NO_VALUE;
            run.values[role.index].push_back(value);
            break;
        }
        case FieldRole::ClockValue: {
            double seconds = NO_VALUE;
            if (present && !ParseTimeOfDay(m_fields[k], seconds)) {
                std::int64_t day = 0;
                if (!ParseDateTime(m_fields[k], DateOrderOf(m_fields[k]), day, seconds))
                    seconds = NO_VALUE;
            }
            if (!std::isnan(seconds))
                run.decimals[role.index] = std::max(run.decimals[role.index], 3);
            run.values[role.index].push_back(seconds);
            break;
        }
        case FieldRole::Time:
            if (role.index > 0) {
                double groupTime = NO_VALUE;
                if (present && m_dialect.time.Parse(m_fields[k], groupTime)) {
                    CheckTime(role.index, groupTime);
                } else {
                    groupTime = NO_VALUE;
                }
                run.groupTimes[role.index - 1].push_back(groupTime);
            }
            break;
        }
    }
    run.times.push_back(time);
    if (run.header == LogRun::CONTINUED && m_pBlocks) {
        // Up to the last filled field, as a row under a known header is judged.
        std::size_t filled = n;
        while (filled > 1 && TrimBlanks(m_fields[filled - 1]).empty())
            --filled;
        run.rowFields.push_back(static_cast<std::uint16_t>(filled));
    }
    m_stretch.last.rowAdded = last;
}
