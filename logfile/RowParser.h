// Reads the rows of one stretch of a log into columns: fed whole lines a
// block at a time, it splits fields, parses numbers and times, and keeps one
// growing column per value, so that two stretches of one file can be read
// on two threads and joined after. A cell that is no number is a gap; a row
// whose time cannot be read is left out and counted; a time that goes back
// starts a new run; binary data ends the stretch where it begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logfile/ColumnNames.h"
#include "logfile/LogReader.h"
#include "logfile/RowSchema.h"

// The header blocks of the program's own format, which may come anywhere
// among the rows: a names line, then a units line.
struct HeaderBlockRules {
    bool (*isNamesLine)(std::string_view line) = nullptr;
    // The columns of a names line and its units line; an error names the
    // line given.
    std::optional<LogReadError> (*readColumns)(std::string_view names, std::string_view units, std::size_t unitsLine,
                                               std::vector<LogColumnHeader>& columns) = nullptr;
    const char* rowBeforeHeader = "";  // the fault of a row before the first header
};

// The rows read under one header.
struct LogRun {
    // Index into the stretch's headers, or CONTINUED for the header in force
    // where the stretch began (known only once the stretch before is read).
    static constexpr std::size_t CONTINUED = static_cast<std::size_t>(-1);
    std::size_t header = CONTINUED;
    RowSchema schema;  // of a continued run of the own format: grown from its rows
    std::vector<double> times;                    // the row times (group 0)
    std::vector<std::vector<double>> groupTimes;  // groups 1 on; NaN where none
    std::vector<std::vector<double>> values;      // by value column
    std::vector<int> decimals;                    // by value column
    // A continued run of the own format: the first line with more fields
    // than any before, by field count, to check against its header later.
    std::vector<std::size_t> firstLineWithFields;
    // A continued run of the own format: every row's field count, so that
    // the rows wider than the header are left out once it is known.
    std::vector<std::uint16_t> rowFields;
    // The line whose time went back and began this run; 0 for a run that
    // begins at a header or where the stretch begins.
    std::size_t timeWentBackLine = 0;

    std::size_t RowCount() const { return times.size(); }
};

struct LogHeaderFound {
    std::size_t line = 0;  // the names line, counted within the stretch
    std::vector<LogColumnHeader> columns;
};

// The last line of the file, kept as read: whether it was cut is settled
// once the whole header it belongs to is known.
struct LastLine {
    bool seen = false;       // the stretch holds the file's last row
    bool terminated = true;  // a line break followed it
    std::size_t fields = 0;  // fields it had
    bool timeCut = false;    // its time could not be read: dropped
    bool rowAdded = false;   // it became the stretch's last row
};

struct RowStretch {
    std::vector<LogHeaderFound> headers;
    std::vector<LogRun> runs;
    std::optional<LogReadError> fault;  // the first, counted within the stretch
    std::size_t lines = 0;
    std::size_t skippedLines = 0;
    std::size_t firstSkippedLine = 0;
    std::string firstSkippedReason;
    bool usedDecimalComma = false;
    // The line where binary data (a crash's zero bytes, garbage) began: the
    // stretch, and the log, end before it. 0 when there is none.
    std::size_t binaryLine = 0;
    LastLine last;
    // Per time group: the first row's time and line, the last row's time;
    // to check that times do not go back where two stretches meet.
    std::vector<double> firstTimes, lastTimes;
    std::vector<std::size_t> firstTimeLines;
};

class CRowParser {
public:
    // pSchema: the rows' schema when the stretch has one header (CSV); none
    // for the own format, whose header blocks come among the rows (pBlocks).
    // continued: the stretch begins under a header read by the stretch before.
    // Columns are given room for the rows that stretchBytes hold at
    // bytesPerRow, so that they do not grow by copying.
    CRowParser(const LogDialect& dialect, const RowSchema* pSchema, const HeaderBlockRules* pBlocks, bool continued,
               std::size_t stretchBytes, double bytesPerRow);

    // Whole lines, each ended by the line end; on the final piece the last
    // line may lack it. False once the stretch has a fault.
    bool Feed(std::string_view lines, bool final);
    void SetFault(std::size_t line, std::string reason);
    // A line past the longest the reader takes, passed over whole.
    void SkipLongLine();
    std::size_t Lines() const { return m_stretch.lines; }
    RowStretch Take() { return std::move(m_stretch); }

private:
    void Line(std::string_view line, bool last, bool terminated);
    void HeaderBlock(std::string_view units);
    void Row(bool last, bool terminated);
    // rows: the rows to reserve room for; by default those left in the stretch.
    void StartRun(std::size_t header, const RowSchema& schema, std::optional<std::size_t> rows = std::nullopt);
    bool Cell(std::string_view field, double& value, int& decimals);
    void Skip(std::string reason);
    // False when the time of the main group went back.
    bool CheckTime(std::size_t group, double time);
    // Ends the stretch when the line holds bytes no text has.
    bool EndIfBinary(std::string_view line);
    void EndAtBinary(std::size_t line);

    LogDialect m_dialect;
    const HeaderBlockRules* m_pBlocks;
    RowStretch m_stretch;
    LogRun* m_pRun = nullptr;
    std::string m_pendingNames;  // a names line waiting for its units line
    bool m_namesPending = false;
    std::string_view m_line;  // the line being read
    bool m_ended = false;     // binary data ended the stretch
    // The lines skipped one after another last: first, last, how many.
    struct {
        std::size_t first = 0, last = 0, count = 0;
    } m_skipRun;
    std::size_t m_stretchBytes;
    double m_bytesPerRow;
    std::size_t m_bytesSeen = 0;
    std::vector<std::string_view> m_fields;
    std::vector<std::string> m_unquoted;
};

// Splits a line at the separator into fields; with double quotes present,
// quoted fields keep separators and lose their quotes (into scratch).
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields,
                 std::vector<std::string>& scratch);
