#include "logfile/LogReader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "logfile/CsvLayout.h"
#include "logfile/LogLimits.h"
#include "logfile/LogParsers.h"
#include "logfile/LogSource.h"
#include "logfile/StretchJoin.h"

namespace {

// The head of a file in which its format and layout are found.
constexpr std::size_t HEAD_BYTES = MAX_LINE_BYTES;
// Below this a second thread costs more than it saves.
constexpr std::uint64_t TWO_THREADS_MIN_BYTES = std::uint64_t{4} << 20;
// Where the file is split in two, this much is looked at for a line to
// start the second stretch at.
constexpr std::size_t SPLIT_WINDOW_BYTES = 64 << 10;

LogReadError Cancelled()
{
    return LogReadError{0, LOG_READ_CANCELLED};
}

// A line of the own format that may begin a stretch: a data row (" 9:41:..."),
// not the units line of a header block whose names line lies before.
bool StartsAStretch(std::string_view line, bool recorded)
{
    if (!recorded)
        return true;
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string_view::npos && line[first] >= '0' && line[first] <= '9';
}

// The start of a line near `at` to begin the second stretch with; end for none.
std::uint64_t SplitPoint(const ILogBytes& source, std::uint64_t at, std::uint64_t end, char lineEnd, bool recorded)
{
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(SPLIT_WINDOW_BYTES, end - at)), '\0');
    std::string_view window;
    std::size_t got = 0;
    std::string error;
    if (!source.View(at, buffer.size(), window)) {
        if (!source.ReadAt(at, buffer.data(), buffer.size(), got, error))
            return end;
        window = std::string_view(buffer.data(), got);
    }
    std::size_t pos = window.find(lineEnd);
    while (pos != std::string_view::npos) {
        const std::size_t next = window.find(lineEnd, pos + 1);
        if (next == std::string_view::npos)
            break;
        if (StartsAStretch(window.substr(pos + 1, next - pos - 1), recorded))
            return at + pos + 1;
        pos = next;
    }
    return end;
}

void ReadStretch(const ILogBytes& source, std::uint64_t begin, std::uint64_t end, char lineEnd, CRowParser& parser,
                 CLogReadControl* pControl)
{
    CLineBlocks blocks(source, begin, end, lineEnd);
    std::string_view lines;
    bool final = false;
    std::string error;
    try {
        while (true) {
            if (pControl && pControl->Cancelled())
                return;
            const CLineBlocks::Step step = blocks.Next(lines, final, error);
            if (step == CLineBlocks::Step::Done)
                return;
            if (step == CLineBlocks::Step::LongLine) {
                parser.SkipLongLine();
                continue;
            }
            if (step == CLineBlocks::Step::Fault) {
                parser.SetFault(parser.Lines() + 1, error);
                return;
            }
            if (!parser.Feed(lines, final))
                return;
            if (pControl)
                pControl->Advance(lines.size());
        }
    } catch (const std::exception&) {
        // Columns that cannot grow (bad_alloc, length_error): no exception
        // may leave a thread.
        parser.SetFault(0, "not enough memory to read the log");
    }
}

// The head, or an error; a file cut short before its own size is one.
bool ReadHead(const ILogBytes& source, std::size_t length, std::string& buffer, std::string_view& head,
              std::string& error)
{
    if (source.View(0, length, head))
        return true;
    buffer.resize(length);
    std::size_t got = 0;
    if (!source.ReadAt(0, buffer.data(), length, got, error))
        return false;
    if (got < length) {
        error = "the file became shorter while it was read";
        return false;
    }
    head = buffer;
    return true;
}

struct LongLineInHead {
    std::size_t start = 0;        // its first byte
    std::uint64_t bytes = 0;      // its length, line end included
    std::size_t linesBefore = 0;  // lines before it
    bool headIsRest = false;      // the joined head reaches the end of the file
};

// The head's last line when it runs on past MAX_LINE_BYTES: joined is then
// the head before it, an empty line, and the bytes after it up to a head's
// length. None when the head ends otherwise; error when it cannot be read.
std::optional<LongLineInHead> FindLongLineInHead(const ILogBytes& source, std::string_view head, std::uint64_t size,
                                                 std::string& joined, std::string& error)
{
    const std::size_t tail = head.find_last_of('\n') + 1;  // 0 for none
    if (tail == 0 || head.size() - tail < HEAD_BYTES / 2)
        return std::nullopt;
    CLineBlocks blocks(source, tail, size, '\n');
    std::string_view lines;
    bool final = false;
    const CLineBlocks::Step step = blocks.Next(lines, final, error);
    if (step != CLineBlocks::Step::LongLine)
        return std::nullopt;
    const std::uint64_t after = tail + blocks.Done();
    const auto restLength = static_cast<std::size_t>(std::min<std::uint64_t>(size - after, HEAD_BYTES - tail));
    std::string rest(restLength, '\0');
    std::size_t got = 0;
    if (!source.ReadAt(after, rest.data(), restLength, got, error))
        return std::nullopt;
    rest.resize(got);
    joined.assign(head.substr(0, tail));
    joined += '\n';
    joined += rest;
    return LongLineInHead{tail, blocks.Done(),
                          static_cast<std::size_t>(std::count(head.begin(), head.begin() + tail, '\n')),
                          after + got >= size};
}

}  // namespace

LogReadResult ReadLogBytes(const ILogBytes& source, CLogReadControl* pControl)
{
    const std::uint64_t size = source.Size();
    if (size == 0)
        return LogReadError{0, "the file is empty"};
    if (pControl)
        pControl->Start(size);
    const auto headLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, HEAD_BYTES));
    const bool wholeFile = headLength == size;
    std::string headBuffer, error;
    std::string_view head;
    if (!ReadHead(source, headLength, headBuffer, head, error))
        return LogReadError{0, error};
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
        if (std::memchr(head.data(), '\0', std::min<std::size_t>(head.size(), 64)))
            return LogReadError{1, "the text is UTF-16; save the log as UTF-8 or ANSI text"};
    // Text has no zero bytes: a file that starts with them is binary (or not
    // a log); zero bytes after whole lines are a damaged tail, which the
    // layout is found without and the rows end at.
    bool wholeText = wholeFile;
    std::optional<LogReadError> binaryInHead;
    if (const void* zero = std::memchr(head.data(), '\0', head.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(zero) - head.data());
        const std::size_t lineStart = head.substr(0, at).find_last_of("\r\n") + 1;
        if (head.substr(0, lineStart).find_first_not_of(" \t\r\n") == std::string_view::npos)
            return LogReadError{static_cast<std::size_t>(std::count(head.begin(), head.begin() + at, '\n')) + 1,
                                "binary data (a zero byte), not a text log"};
        head = head.substr(0, lineStart);
        wholeText = true;
        binaryInHead = LogReadError{static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n')) + 1,
                                    "binary data (a zero byte), not a text log"};
    }
    if (!wholeFile && head.find('\n') == std::string_view::npos && head.find('\r') == std::string_view::npos)
        return LogReadError{1, std::string("a line is longer than ") + MAX_LINE_BYTES_TEXT + "; not a log"};
    // A line past the limit within the head (say right after the header):
    // the layout is found in the head with that line as an empty one and
    // what follows it, and the rows are read from it on, so that it is
    // passed over and counted like any other.
    std::string joinedHead;
    std::optional<LongLineInHead> longLine;
    if (!wholeText) {
        longLine = FindLongLineInHead(source, head, size, joinedHead, error);
        if (!error.empty())
            return LogReadError{0, error};
        if (longLine) {
            head = joinedHead;
            wholeText = longLine->headIsRest;
        }
    }

    ReadPlan plan;
    CsvLayout layout;
    double bytesPerRow = 0.0;
    std::uint64_t dataStart = 0;
    if (LooksRecorded(head)) {
        plan.log.format = LogFormat::Recorded;
        plan.log.timeForm = LogTimeForm::TimeOfDay;
        plan.dialect.rowsEndWithBreak = false;
        plan.dialect.time.form = LogTimeForm::TimeOfDay;
        plan.pBlocks = &RecordedHeaderBlocks();
        const auto lines = std::count(head.begin(), head.end(), '\n');
        bytesPerRow = static_cast<double>(head.size()) / static_cast<double>(std::max<std::ptrdiff_t>(lines, 1));
    } else {
        auto found = FindCsvLayout(head, wholeText);
        if (auto* pError = std::get_if<LogReadError>(&found))
            return binaryInHead ? *binaryInHead : *pError;
        layout = std::get<CsvLayout>(std::move(found));
        // The rows are read from the long line on when the header is above
        // it; a header below it is where the file has it, the line's length on.
        if (longLine && layout.dataOffset > longLine->start) {
            if (layout.headerLine <= longLine->linesBefore) {
                layout.dataOffset = longLine->start;
                layout.linesBefore = longLine->linesBefore;
            } else {
                layout.dataOffset += static_cast<std::size_t>(longLine->bytes) - 1;
            }
        }
        plan.pCsv = &layout;
        plan.dialect = layout.dialect;
        plan.linesBefore = layout.linesBefore;
        dataStart = layout.dataOffset;
        bytesPerRow = layout.bytesPerRow;
        LogData& log = plan.log;
        log.format = LogFormat::GenericCsv;
        log.timeForm = layout.dialect.time.form;
        log.utf8 = layout.utf8;
        log.separator = layout.dialect.separator;
        log.decimalComma = layout.usedDecimalComma;
        log.timeDated = layout.dialect.time.dateOrder != DateOrder::None;
        log.timeColumns = layout.timeColumns;
        log.preambleLines = layout.preambleLines;
        log.preamble = layout.preamble;
    }
    if (pControl)
        pControl->Advance(dataStart);

    // Two stretches on two threads when the file is large enough to pay.
    const bool recorded = plan.pCsv == nullptr;
    const std::uint64_t middle =
        size - dataStart >= TWO_THREADS_MIN_BYTES
            ? SplitPoint(source, dataStart + (size - dataStart) / 2, size, plan.dialect.lineEnd, recorded)
            : size;
    const RowSchema* pSchema = recorded ? nullptr : &layout.schema;
    try {
        // The first stretch's columns get room for the whole file (address
        // space only, until used), so that the second stretch's rows are
        // appended to them in place when the two are joined.
        CRowParser first(plan.dialect, pSchema, plan.pBlocks, !recorded, size - dataStart, bytesPerRow);
        std::unique_ptr<CRowParser> pSecond;
        std::thread second;
        if (middle < size) {
            pSecond = std::make_unique<CRowParser>(plan.dialect, pSchema, plan.pBlocks, true, size - middle, bytesPerRow);
            second = std::thread(
                [&] { ReadStretch(source, middle, size, plan.dialect.lineEnd, *pSecond, pControl); });
        }
        ReadStretch(source, dataStart, middle, plan.dialect.lineEnd, first, pControl);
        if (second.joinable())
            second.join();
        if (pControl && pControl->Cancelled())
            return Cancelled();
        std::vector<RowStretch> stretches;
        stretches.push_back(first.Take());
        if (pSecond)
            stretches.push_back(pSecond->Take());
        return JoinStretches(plan, stretches);
    } catch (const std::bad_alloc&) {
        return LogReadError{0, "not enough memory to read the log"};
    }
}

std::string LogReadError::Message() const
{
    return line == 0 ? reason : "line " + std::to_string(line) + ": " + reason;
}

double CLogReadControl::Progress() const
{
    const std::uint64_t total = m_total.load();
    return total == 0 ? 0.0 : std::min(1.0, static_cast<double>(m_done.load()) / static_cast<double>(total));
}

void CLogReadControl::Start(std::uint64_t totalBytes)
{
    m_total.store(totalBytes);
    m_done.store(0);
}

LogReadResult ParseLog(std::string_view bytes, CLogReadControl* pControl)
{
    return ReadLogBytes(CMemoryLogBytes(bytes), pControl);
}

LogReadResult ReadLogFile(const std::string& path, CLogReadControl* pControl)
{
    auto opened = CFileLogBytes::Open(path);
    if (auto* pError = std::get_if<LogReadError>(&opened))
        return *pError;
    return ReadLogBytes(*std::get<std::unique_ptr<CFileLogBytes>>(opened), pControl);
}
