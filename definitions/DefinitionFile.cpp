/*
 * Turns a user's definitions file into a database in three steps. ReadBytes loads the whole file
 * under the size cap. DecodeDefinitionText brings the bytes to UTF-8, trying in order: UTF-16/32
 * byte order marks, NUL bytes, UTF-8 with or without its mark, then Windows-1252.
 * ReadDefinitionText parses the text with the limit checks on. A result with no vehicle is
 * refused, and every vehicle read is stamped with the file's path. Every failure leaves a line (0
 * when none applies) and a message in a DefinitionFileProblem, whose Text puts the file name in
 * front.
 */
#include "definitions/DefinitionFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "definitions/TextEncoding.h"
#include "definitions/Windows1252.h"

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string HexByte(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

int LineAt(const std::string& bytes, size_t offset)
{
    int line = 1;
    for (size_t i = 0; i < offset && i < bytes.size(); ++i)
        line += bytes[i] == '\n';
    return line;
}

bool IsAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Where a text that is not UTF-8 as a whole goes wrong, line by line.
struct Utf8Survey {
    int firstBadLine = 0;
    bool bSomeUtf8 = false;  // a line that is UTF-8 beyond ASCII
};

Utf8Survey SurveyLines(const std::string& bytes)
{
    Utf8Survey survey;
    int line = 1;
    // A trailing newline ends the loop without an empty last line, because start then equals the
    // size.
    for (size_t start = 0; start < bytes.size(); ++line) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string_view text(bytes.data() + start, end - start);
        // Only the first bad line is kept, since that is the one the message names.
        if (!IsUtf8(text)) {
            if (survey.firstBadLine == 0)
                survey.firstBadLine = line;
        } else if (!IsAscii(text)) {
            survey.bSomeUtf8 = true;
        }
        start = end + 1;
    }
    return survey;
}

// Not UTF-8 as a whole: either Windows-1252, or something that must be
// named. A file that is UTF-8 in places was meant to be UTF-8 throughout.
bool DecodeWindows1252(const std::string& bytes, std::string& utf8, DefinitionTextError& error)
{
    const Utf8Survey survey = SurveyLines(bytes);
    if (survey.bSomeUtf8) {
        error = {survey.firstBadLine, "the text is not valid UTF-8 here, though other lines are; save the file as UTF-8"};
        return false;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes 0x80 to 0x9F need a nonzero entry in CP1252_HIGH_CONTROLS to be decodable; any
        // other byte maps directly.
        if (byte >= 0x80 && byte <= 0x9F && CP1252_HIGH_CONTROLS[byte - 0x80] == 0) {
            error = {LineAt(bytes, i), "byte " + HexByte(byte) +
                                           " is neither UTF-8 nor Windows-1252; save the file as UTF-8"};
            return false;
        }
    }
    utf8 = Windows1252ToUtf8(bytes);
    return true;
}

// Reads a whole definitions file, refusing one larger than it may be
// without reading it.
bool ReadBytes(const std::string& path, std::string& bytes, std::string& reason)
{
    std::error_code ec;
    // status follows a symbolic link, so a link to a regular file is accepted.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) {
        reason = "cannot be read: " + ec.message();
        return false;
    }
    // A FIFO or a device would block the start or never end.
    if (!std::filesystem::is_regular_file(status)) {
        reason = "is not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // This refuses an oversized file before any byte is read. If file_size fails, ec stays set and
    // the bounded read loop below is the only guard.
    if (!ec && size > MAX_DEFINITION_FILE_BYTES) {
        reason = "holds " + std::to_string(size) + " bytes; a definitions file holds at most " +
                 std::to_string(MAX_DEFINITION_FILE_BYTES) + " bytes (" +
                 std::to_string(MAX_DEFINITION_FILE_BYTES / (1024 * 1024)) + " MiB)";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // Bounded as well, for a file that grows while it is read.
    bytes.reserve(ec ? 0 : static_cast<size_t>(size) + 1);
    char buffer[64 * 1024];
    size_t n = 0;
    // The loop stops once the text passes the cap, at most one buffer (64 KiB) beyond it. This
    // bounds a file that grows after file_size was taken.
    while (bytes.size() <= MAX_DEFINITION_FILE_BYTES && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool bReadError = std::ferror(file) != 0;
    // errno is saved before fclose, which may change it.
    const int nError = errno;
    std::fclose(file);
    if (bReadError) {
        reason = std::string("cannot be read: ") + std::strerror(nError);
        return false;
    }
    if (bytes.size() > MAX_DEFINITION_FILE_BYTES) {
        reason = "holds more than " + std::to_string(MAX_DEFINITION_FILE_BYTES) +
                 " bytes, the most a definitions file holds (" +
                 std::to_string(MAX_DEFINITION_FILE_BYTES / (1024 * 1024)) + " MiB)";
        return false;
    }
    return true;
}

}  // namespace

std::string DefinitionFileProblem::Text() const
{
    return Text(std::filesystem::path(path).filename().string());
}

std::string DefinitionFileProblem::Text(const std::string& shownName) const
{
    return shownName + (line > 0 ? " line " + std::to_string(line) : std::string()) + ": " + message;
}

bool DecodeDefinitionText(const std::string& bytes, std::string& utf8, DefinitionTextError& error)
{
    const std::string_view view(bytes);
    // This is checked before the NUL search because UTF-16 text is full of NULs, and the mark
    // allows the clearer message.
    if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
        error = {1, "the file is in UTF-16 or UTF-32; save it as UTF-8"};
        return false;
    }
    const size_t nul = view.find('\0');
    if (nul != std::string_view::npos) {
        error = {LineAt(bytes, nul), "the file holds a NUL byte: it is no text, or UTF-16; save it as UTF-8"};
        return false;
    }
    const bool bMarked = view.starts_with(UTF8_BYTE_ORDER_MARK);
    const std::string_view text = bMarked ? view.substr(UTF8_BYTE_ORDER_MARK.size()) : view;
    if (IsUtf8(text)) {
        utf8.assign(text);
        return true;
    }
    if (bMarked) {
        // The survey runs over all bytes, mark included; the mark is valid UTF-8, so it never
        // becomes the bad line.
        error = {SurveyLines(bytes).firstBadLine, "the text is not valid UTF-8 here, though the file is marked as UTF-8"};
        return false;
    }
    return DecodeWindows1252(bytes, utf8, error);
}

bool ReadDefinitionFile(const std::string& path, DefinitionDatabase& database, DefinitionFileProblem& problem)
{
    // The problem is reset to this path with no line, so a message from an earlier file cannot
    // leak into this one.
    problem = {path, 0, {}};
    std::string bytes;
    if (!ReadBytes(path, bytes, problem.message))
        return false;
    std::string text;
    DefinitionTextError error;
    if (!DecodeDefinitionText(bytes, text, error) ||
        !ReadDefinitionText(text, database, error, DefinitionTextCheck::Limits)) {
        problem.line = error.line;
        problem.message = error.message;
        return false;
    }
    if (database.vehicles.empty()) {
        problem.message = "defines no vehicle";
        return false;
    }
    // The path is stamped only after every check has passed.
    for (VehicleDef& vehicle : database.vehicles)
        vehicle.source = path;
    return true;
}

DefinitionFileCounts CountDefinitions(const DefinitionDatabase& database)
{
    DefinitionFileCounts counts;
    for (const VehicleDef& vehicle : database.vehicles) {
        ++counts.vehicles;
        for (const ModuleDef& module : vehicle.modules) {
            counts.parameters += static_cast<int>(module.parameters.size());
            counts.memoryMaps += static_cast<int>(module.memoryMaps.size());
        }
    }
    return counts;
}
