// Where the reader takes a log's bytes from: a file, read in large blocks
// with pread (a file truncated under a memory map would end the program), or
// bytes already in memory. Whole lines are handed on a block at a time, so
// that a stretch of a file can be read alone and a reading can be stopped
// between blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "logfile/LogReader.h"

class ILogBytes {
public:
    virtual ~ILogBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // The bytes at offset, without copying, when the source holds them.
    virtual bool View(std::uint64_t offset, std::size_t length, std::string_view& bytes) const = 0;
    // Reads up to length bytes at offset; got < length only at the end. Safe
    // to call from two threads at once.
    virtual bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t& got,
                        std::string& error) const = 0;
};

class CMemoryLogBytes : public ILogBytes {
public:
    explicit CMemoryLogBytes(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    bool View(std::uint64_t offset, std::size_t length, std::string_view& bytes) const override;
    bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t& got,
                std::string& error) const override;

private:
    std::string_view m_bytes;
};

class CFileLogBytes : public ILogBytes {
public:
    // Opens a regular file for reading without waiting on anything (a FIFO
    // or a device is refused, never read); the error says why not.
    static std::variant<std::unique_ptr<CFileLogBytes>, LogReadError> Open(const std::string& path);
    ~CFileLogBytes() override;
    CFileLogBytes(const CFileLogBytes&) = delete;
    CFileLogBytes& operator=(const CFileLogBytes&) = delete;

    std::uint64_t Size() const override { return m_size; }
    bool View(std::uint64_t, std::size_t, std::string_view&) const override { return false; }
    bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t& got,
                std::string& error) const override;

private:
    CFileLogBytes(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    int m_fd;
    std::uint64_t m_size;  // as it was when opened: a growing log is read to there
};

// Whole lines of [begin, end) of a source, a block at a time.
class CLineBlocks {
public:
    // Lines per block: large enough that a block's parsing dwarfs the call,
    // small enough that Cancel is obeyed within a few tens of milliseconds.
    static constexpr std::size_t BLOCK_BYTES = std::size_t{2} << 20;

    CLineBlocks(const ILogBytes& source, std::uint64_t begin, std::uint64_t end, char lineEnd);

    enum class Step { Lines, LongLine, Done, Fault };
    // The next block of whole lines; final on the block that reaches end,
    // whose last line may have no line end. LongLine: a line longer than
    // MAX_LINE_BYTES was passed over. Fault: error says why.
    Step Next(std::string_view& lines, bool& final, std::string& error);
    // Bytes handed out so far.
    std::uint64_t Done() const { return m_pos - m_begin; }

private:
    Step PassLongLine(std::string& error);

    const ILogBytes& m_source;
    std::uint64_t m_begin;
    std::uint64_t m_pos;  // the first byte not handed out
    std::uint64_t m_end;
    char m_lineEnd;
    std::vector<char> m_buffer;
};

// Reads a log from any source; ParseLog and ReadLogFile in one.
LogReadResult ReadLogBytes(const ILogBytes& source, CLogReadControl* pControl);
