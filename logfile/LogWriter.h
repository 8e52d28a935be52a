// Writes the program's own log file: header blocks and rows, in the bytes the
// reader (RecordedLogParser.cpp) takes back. It only formats; each piece goes
// to a sink the owner gives (a file, or a string in tests), so that the
// format has one home whatever carries it.
//
// A row begins with its line break and the time of day and grows field by
// field as the values come. It is whole once it holds a field for every
// column of its block. A row still short when the next row begins lost its
// values to a link that went or a walk that restarted: it is ended with empty
// fields first, never left looking cut. A row still short when a header block
// follows is left as it is: the selection changed in mid-row, and the reader
// takes the short last row of a block as just that.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A column of a header block: the name and, when it has one, the unit label.
struct LogColumn {
    std::u16string name;
    std::optional<std::u16string> unit = std::nullopt;  // none: an empty units field
};

// Local time of day as written at the start of a row.
struct LogTimeOfDay {
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMillisecond = 0;
};

class CLogWriter {
public:
    // Takes one piece; false when it could not be written whole.
    using Sink = std::function<bool(std::string_view piece)>;

    explicit CLogWriter(Sink sink);

    // The header block for these columns: two empty lines, the names line,
    // the units line. Written at once.
    bool WriteHeader(const std::vector<LogColumn>& columns);
    // Begins a row at this time. Held, with the fields added after it, until
    // Flush: a row reaches the sink together with its first value.
    void BeginRow(const LogTimeOfDay& time);
    // Adds a field to the row begun; ignored when no row is open or the row
    // already has all its fields.
    void AddField(std::string_view text);
    // Ends the row open with an empty field for each column still without
    // one: a time at which those inputs had no value.
    void EndRow();
    // Hands what is held to the sink; true when there was nothing to write.
    bool Flush();

    bool IsRowOpen() const { return m_bRowOpen; }
    // The row open holds a field for every column.
    bool IsRowWhole() const { return m_bRowOpen && m_nFields == m_columns.size(); }
    std::size_t ColumnCount() const { return m_columns.size(); }
    // Rows made whole since the writer was made.
    int WholeRows() const { return m_nWholeRows; }
    // Bytes handed to the sink, and those that end with the last whole row or
    // header block: where a file is cut back to when a piece fails.
    long long BytesWritten() const { return m_nBytesWritten; }
    long long WholeBytes() const { return m_nWholeBytes; }

    // The pieces themselves, for whoever needs them outside a writer.
    static std::string HeaderBlock(const std::vector<LogColumn>& columns);
    static std::string RowStart(const LogTimeOfDay& time);

private:

    Sink m_sink;
    std::vector<LogColumn> m_columns;
    std::string m_held;
    bool m_bRowOpen = false;
    std::size_t m_nFields = 0;
    int m_nWholeRows = 0;
    // Rows made whole in what is held, counted once it is written.
    int m_nHeldWholeRows = 0;
    long long m_nBytesWritten = 0;
    long long m_nWholeBytes = 0;
};
