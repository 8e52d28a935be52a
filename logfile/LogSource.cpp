/*
 * Supplies a log's bytes from either a string view in memory or a regular file opened by Open and
 * read with pread. CLineBlocks walks a byte range of an ILogBytes. Next first asks View for the
 * bytes without a copy and falls back to ReadAt into its own buffer. It hands out the block up to
 * its last line end and moves m_pos past it, so each call returns whole lines. A line with no end
 * within MAX_LINE_BYTES is skipped by PassLongLine, which reports LongLine and leaves m_pos after
 * that line.
 */
#include "logfile/LogSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/LogLimits.h"

namespace {

// Turns the file kind in st_mode into the reason Open gives for a path that is not a regular file;
// any kind not tested here gets the general reason.
std::string WhatItIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a log file";
    if (S_ISFIFO(mode))
        return "it is a pipe (FIFO), not a log file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a log file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a log file";
    return "it is not a regular file";
}

}  // namespace

bool CMemoryLogBytes::View(std::uint64_t offset, std::size_t length, std::string_view& bytes) const
{
    // An offset equal to the size is allowed and gives an empty view; substr cuts length down to
    // the bytes left, so a view near the end is shorter than asked.
    if (offset > m_bytes.size())
        return false;
    bytes = m_bytes.substr(static_cast<std::size_t>(offset), length);
    return true;
}

bool CMemoryLogBytes::ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t& got,
                             std::string&) const
{
    // When offset lies past the end, View leaves bytes empty, so nothing is copied, got is 0 and
    // the call still reports success.
    std::string_view bytes;
    View(offset, length, bytes);
    std::memcpy(buffer, bytes.data(), bytes.size());
    got = bytes.size();
    return true;
}

std::variant<std::unique_ptr<CFileLogBytes>, LogReadError> CFileLogBytes::Open(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return LogReadError{0, std::string("cannot open the file: ") + std::strerror(errno)};
    struct stat info {};
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names a moment later.
    if (::fstat(fd, &info) != 0) {
        // errno is kept before close, which may overwrite it.
        const int error = errno;
        ::close(fd);
        return LogReadError{0, std::string("cannot open the file: ") + std::strerror(error)};
    }
    // The descriptor is closed on every refusal; only a returned object owns it, and its
    // destructor closes it.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return LogReadError{0, WhatItIs(info.st_mode)};
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > MAX_LOG_BYTES) {
        ::close(fd);
        // size >> 20 rounds down to whole MiB: 3,221,225,472 bytes shows as 3072.
        return LogReadError{0, "the file is " + std::to_string(size >> 20) + " MiB; the reader takes logs of at most " +
                                   MAX_LOG_BYTES_TEXT};
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // The constructor is private, so Open is the only way to get a CFileLogBytes, and only for an
    // open regular file within the size limit.
    return std::unique_ptr<CFileLogBytes>(new CFileLogBytes(fd, size));
}

CFileLogBytes::~CFileLogBytes()
{
    ::close(m_fd);
}

bool CFileLogBytes::ReadAt(std::uint64_t offset, char* buffer, std::size_t length, std::size_t& got,
                           std::string& error) const
{
    got = 0;
    while (got < length) {
        // pread takes its own offset and leaves the descriptor's file position alone, which lets
        // two threads read at once; each pass asks for the rest after what has arrived.
        const ssize_t n = ::pread(m_fd, buffer + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR)
                continue;
            error = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        // Zero means end of file: the loop stops with got below length and still returns true,
        // leaving the caller to judge the short read.
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

CLineBlocks::CLineBlocks(const ILogBytes& source, std::uint64_t begin, std::uint64_t end, char lineEnd)
    : m_source(source), m_begin(begin), m_pos(begin), m_end(end), m_lineEnd(lineEnd)
{
}

CLineBlocks::Step CLineBlocks::Next(std::string_view& lines, bool& final, std::string& error)
{
    if (m_pos >= m_end)
        return Step::Done;
    // A block, and more when no line ends in it, up to the longest line.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK_BYTES, m_end - m_pos));
    while (true) {
        std::string_view bytes;
        // Sources without a view are read into m_buffer, which is reused by every call, so lines
        // handed out from it hold only until the next call.
        if (!m_source.View(m_pos, want, bytes)) {
            m_buffer.resize(want);
            std::size_t got = 0;
            if (!m_source.ReadAt(m_pos, m_buffer.data(), want, got, error))
                return Step::Fault;
            // The stretch was measured at open, so fewer bytes than asked means the file shrank;
            // Next treats that as a fault, unlike PassLongLine.
            if (got < want) {
                error = "the file became shorter while it was read";
                return Step::Fault;
            }
            bytes = std::string_view(m_buffer.data(), got);
        }
        // The block that reaches end is handed out whole, including a last line that may lack its
        // line end.
        final = m_pos + bytes.size() >= m_end;
        if (final) {
            lines = bytes;
            m_pos = m_end;
            return Step::Lines;
        }
        // Cutting after the last line end leaves a line split by the block edge for the next call,
        // which starts on its first byte.
        const std::size_t brk = bytes.rfind(m_lineEnd);
        if (brk != std::string_view::npos) {
            lines = bytes.substr(0, brk + 1);
            m_pos += lines.size();
            return Step::Lines;
        }
        // Once a read of MAX_LINE_BYTES + 1 bytes holds no line end, the line at m_pos is over the
        // limit; otherwise the read is retried at that size.
        if (want >= MAX_LINE_BYTES + 1)
            return PassLongLine(error);
        want = static_cast<std::size_t>(std::min<std::uint64_t>(MAX_LINE_BYTES + 1, m_end - m_pos));
    }
}

CLineBlocks::Step CLineBlocks::PassLongLine(std::string& error)
{
    // Block by block to the line's end, or to the end of the stretch.
    while (m_pos < m_end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK_BYTES, m_end - m_pos));
        std::string_view bytes;
        if (!m_source.View(m_pos, want, bytes)) {
            m_buffer.resize(want);
            std::size_t got = 0;
            if (!m_source.ReadAt(m_pos, m_buffer.data(), want, got, error))
                return Step::Fault;
            // A read that returns nothing ends the skip at the stretch's end rather than as a
            // fault.
            if (got == 0)
                break;
            bytes = std::string_view(m_buffer.data(), got);
        }
        // The first line end found closes the long line; m_pos moves just past it, so the next
        // call to Next starts on the following line.
        const std::size_t brk = bytes.find(m_lineEnd);
        if (brk != std::string_view::npos) {
            m_pos += brk + 1;
            return Step::LongLine;
        }
        m_pos += bytes.size();
    }
    // A long line that runs to end leaves nothing more, so the next call returns Done.
    m_pos = m_end;
    return Step::LongLine;
}
