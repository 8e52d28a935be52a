/*
 * Formats the program's own log text and keeps it in m_held until Flush hands it to the owner's
 * sink. Counters for rows, bytes and whole bytes move only after the sink takes a piece, so a
 * failed write leaves them unchanged. The columns of the last header block set how many fields
 * each row takes.
 */
#include "logfile/LogWriter.h"

#include <cstdio>
#include <utility>

#include "definitions/Windows1252.h"
#include "logfile/RecordedLogFormat.h"

namespace {

// Nothing is escaped: a quote inside a name is written as it is, which the
// reader expects.
void AppendQuoted(std::string& line, std::u16string_view text)
{
    // Each field is preceded by the separator, so the fields follow the time column.
    line += LOG_FIELD_SEPARATOR;
    line += '"';
    line += Utf16ToWindows1252(text);
    line += '"';
}

}  // namespace

CLogWriter::CLogWriter(Sink sink) : m_sink(std::move(sink))
{
}

std::string CLogWriter::HeaderBlock(const std::vector<LogColumn>& columns)
{
    std::string block;
    // The block ends without a line break; each row supplies its own at its start.
    block += LOG_LINE_BREAK;
    block += LOG_LINE_BREAK;
    block += LOG_TIME_NAME;
    for (const LogColumn& column : columns)
        AppendQuoted(block, column.name);
    block += LOG_LINE_BREAK;
    block += LOG_TIME_UNITS;
    for (const LogColumn& column : columns) {
        if (column.unit)
            AppendQuoted(block, *column.unit);
        else
            block += LOG_FIELD_SEPARATOR;
    }
    return block;
}

std::string CLogWriter::RowStart(const LogTimeOfDay& time)
{
    // Hours padded with a blank, as the program has always written them.
    char text[48];
    // The line break is written with an explicit length, as a string_view need not end in a NUL;
    // 9:41:07.250 gives " 9:41:07.250" after it.
    const int length = std::snprintf(text, sizeof text, "%.*s%2d:%02d:%02d.%03d", int(LOG_LINE_BREAK.size()),
                                     LOG_LINE_BREAK.data(), time.nHour, time.nMinute, time.nSecond,
                                     time.nMillisecond);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool CLogWriter::WriteHeader(const std::vector<LogColumn>& columns)
{
    // A short open row is left as it is, not padded.
    m_bRowOpen = false;
    m_columns = columns;
    m_held += HeaderBlock(columns);
    return Flush();
}

void CLogWriter::BeginRow(const LogTimeOfDay& time)
{
    // A short open row is padded before the next one begins.
    EndRow();
    m_held += RowStart(time);
    m_bRowOpen = true;
    m_nFields = 0;
    // With no columns a row is whole as soon as it begins.
    if (m_columns.empty())
        ++m_nHeldWholeRows;
}

void CLogWriter::AddField(std::string_view text)
{
    if (!m_bRowOpen || m_nFields >= m_columns.size())
        return;
    m_held += LOG_FIELD_SEPARATOR;
    m_held += text;
    if (++m_nFields == m_columns.size())
        ++m_nHeldWholeRows;
}

void CLogWriter::EndRow()
{
    // Each empty field goes through AddField, so the last one counts the row as whole.
    while (m_bRowOpen && m_nFields < m_columns.size())
        AddField({});
}

bool CLogWriter::Flush()
{
    if (m_held.empty())
        return true;
    // On failure the held text stays and is offered again by the next Flush.
    if (!m_sink(m_held))
        return false;
    m_nBytesWritten += static_cast<long long>(m_held.size());
    m_held.clear();
    m_nWholeRows += std::exchange(m_nHeldWholeRows, 0);
    // WholeBytes moves only when the written text ends at a row boundary.
    if (!m_bRowOpen || IsRowWhole())
        m_nWholeBytes = m_nBytesWritten;
    return true;
}
