// vorneth-cli defs: print a definitions database as text, or write out the
// embedded definitions blob.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/ResChunk.h"
#include "tools/cli/Commands.h"

namespace {

const char* const DEFS_USAGE =
    "usage: vorneth-cli defs dump [FILE]\n"
    "       vorneth-cli defs export FILE\n"
    "\n"
    "  dump [FILE]   print the definitions (the embedded ones, or those of the\n"
    "                blob FILE) as text: units, vehicles, modules, parameters\n"
    "                with all their fields, groups, trouble codes and maps, in\n"
    "                the form of resources/definitions.txt\n"
    "  export FILE   write the embedded definitions blob to FILE\n"
    "\n"
    "Exit status: 0 on success, 1 when the definitions cannot be read or\n"
    "written (or a blob ends inside a record), 2 for a usage error.\n";

int UsageError(const std::string& message)
{
    return ReportUsageError("defs", message, DEFS_USAGE);
}

int Failure(const std::string& message)
{
    return ReportFailure("defs", message);
}

// Bytes of whole records from the start of the stream; less than the total
// when the stream ends inside a record.
template <typename Chunk>
long long WholeRecordBytes(Chunk& chunk)
{
    long long bytes = 0;
    while (chunk.ReadNext())
        bytes += static_cast<long long>(chunk.m_nSize) + CHUNK_HEADER_BYTES;
    return bytes;
}

// Says so when the blob holds bytes after its last whole record.
bool ReportTruncation(const std::string& source, long long wholeBytes, long long totalBytes)
{
    if (wholeBytes == totalBytes)
        return false;
    std::fprintf(stderr, "vorneth-cli defs: %s ends inside a record at byte %lld of %lld; showing what was read\n",
                 source.c_str(), wholeBytes, totalBytes);
    return true;
}

// The embedded blob is a few kilobytes; anything this large, such as
// /dev/zero, is not a definitions blob and must not be read forever.
constexpr std::size_t MAX_DEFINITIONS_BYTES = 16 * 1024 * 1024;

bool ReadWholeSource(const std::string& source, std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* file = std::fopen(source.c_str(), "rb");
    if (!file) {
        error = "cannot open " + source + ": " + std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    bool bTooLarge = false;
    std::size_t n = 0;
    while (!bTooLarge && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        bTooLarge = bytes.size() > MAX_DEFINITIONS_BYTES;
    }
    const bool bReadError = std::ferror(file) != 0;
    const int nError = errno;
    std::fclose(file);
    if (bTooLarge) {
        error = source + " holds more than " + std::to_string(MAX_DEFINITIONS_BYTES / (1024 * 1024)) +
                " MiB: not a definitions blob";
        return false;
    }
    if (bReadError) {
        error = "cannot read " + source + ": " + std::strerror(nError);
        return false;
    }
    return true;
}

int Dump(const CliArgs& args)
{
    if (args.size() > 2)
        return UsageError("dump takes at most one FILE");
    DefinitionDatabase database;
    std::string source = "the embedded definitions";
    bool truncated = false;
    if (args.size() == 1) {
        const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
        if (!database.LoadFromResource(IDR_DEFINITIONS)) {
            return Failure("this program carries no definitions");
        }
        CResChunk chunk(blob.data(), blob.size());
        truncated = ReportTruncation(source, WholeRecordBytes(chunk), static_cast<long long>(blob.size()));
    } else {
        source = args[1];
        // Read once, so that a pipe, a FIFO or /dev/stdin works like a file.
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeSource(source, bytes, error))
            return Failure(error);
        CResChunk wholeRecords(bytes.data(), bytes.size());
        const long long wholeBytes = WholeRecordBytes(wholeRecords);
        const long long totalBytes = static_cast<long long>(bytes.size());
        CResChunk chunk(bytes.data(), bytes.size());
        if (!database.Load(chunk)) {
            return Failure(source + " holds no definitions record (empty or shorter than one record)");
        }
        truncated = ReportTruncation(source, wholeBytes, totalBytes);
    }
    if (database.units.empty() && database.vehicles.empty()) {
        return Failure("no definitions found in " + source);
    }
    WriteDefinitionText(std::cout, database);
    std::cout.flush();
    if (!std::cout) {
        return Failure("cannot write the output");
    }
    return truncated ? EXIT_FAILED : EXIT_OK;
}

int Export(const CliArgs& args)
{
    if (args.size() != 2)
        return UsageError("export needs exactly one FILE");
    const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
    if (blob.empty()) {
        return Failure("this program carries no definitions");
    }
    const std::string& path = args[1];
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        const std::string reason = std::strerror(errno);
        return Failure("cannot create " + path + ": " + reason);
    }
    const bool written = std::fwrite(blob.data(), 1, blob.size(), file) == blob.size();
    if (std::fclose(file) != 0 || !written) {
        return Failure("cannot write " + path);
    }
    return EXIT_OK;
}

}  // namespace

int RunDefsCommand(const CliArgs& args)
{
    if (args.empty())
        return UsageError("missing subcommand");
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(DEFS_USAGE, stdout);
        return EXIT_OK;
    }
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(DEFS_USAGE, stdout);
            return EXIT_OK;
        }
    }
    if (args[0] == "dump")
        return Dump(args);
    if (args[0] == "export")
        return Export(args);
    return UsageError("unknown subcommand '" + args[0] + "'");
}
