// vorneth-cli defs: print, list and check vehicle definitions, or write out
// the embedded definitions blob.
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
#include "definitions/TextEncoding.h"
#include "definitions/UserDefinitions.h"
#include "tools/cli/CliDefinitions.h"
#include "tools/cli/Commands.h"

namespace {

// Printed on stdout for --help and on stderr after every usage error of defs.
const char* const DEFS_USAGE =
    "usage: vorneth-cli defs dump [--vehicle NAME] [FILE]\n"
    "       vorneth-cli defs list\n"
    "       vorneth-cli defs check FILE...\n"
    "       vorneth-cli defs export FILE\n"
    "\n"
    "  dump [FILE]   print the definitions as text: units, vehicles, modules,\n"
    "                parameters with all their fields, groups, trouble codes and\n"
    "                maps, in the form of resources/definitions.txt. Without FILE\n"
    "                the program's own: the embedded ones and the vehicles of the\n"
    "                definitions files (a comment names the file of each); with\n"
    "                FILE those of that blob\n"
    "  --vehicle NAME  print only that vehicle and the units it uses: a file to\n"
    "                start a new vehicle from (see \"Adding a vehicle\" in the README)\n"
    "  list          print every vehicle the program knows, one a line:\n"
    "                manufacturer, name and where it comes from (embedded, or the\n"
    "                definitions file), separated by tabs\n"
    "  check FILE... read definitions files as the program does and print\n"
    "                \"FILE: N vehicles, M parameters, K memory maps\" for each, or\n"
    "                what is wrong with it\n"
    "  export FILE   write the embedded definitions blob to FILE\n"
    "\n"
    "The program reads every *.txt in $XDG_DATA_HOME/vorneth/definitions\n"
    "(~/.local/share/vorneth/definitions), then in /usr/share/vorneth/definitions.\n"
    "\n"
    "Exit status: 0 on success, 1 when the definitions cannot be read or\n"
    "written (or a blob ends inside a record, or a checked file has an error),\n"
    "2 for a usage error.\n";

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
    // Each record read adds its payload size plus its header. ReadNext fails at the end or at a
    // partial record, so records of 10 and 20 bytes give 30 + 2 × CHUNK_HEADER_BYTES, and any
    // bytes after them are left out.
    while (chunk.ReadNext())
        bytes += static_cast<long long>(chunk.m_nSize) + CHUNK_HEADER_BYTES;
    return bytes;
}

// Says so when the blob holds bytes after its last whole record.
bool ReportTruncation(const std::string& source, long long wholeBytes, long long totalBytes)
{
    // Equal counts mean the blob ends exactly on a record boundary; any difference means trailing
    // bytes that are not a whole record.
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
    // The loop stops after the first buffer that pushes the size past the limit, so at most the
    // limit plus 64 KiB is ever held.
    while (!bTooLarge && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        bTooLarge = bytes.size() > MAX_DEFINITIONS_BYTES;
    }
    // Both the error flag and errno are taken before fclose, which may change errno.
    const bool bReadError = std::ferror(file) != 0;
    const int nError = errno;
    std::fclose(file);
    // An oversized source is reported as too large even if a read error happened too.
    if (bTooLarge) {
        // MAX_DEFINITIONS_BYTES / (1024 * 1024) gives 16, so the text says "16 MiB".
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

// Prints the database, or one vehicle of it.
int Print(const DefinitionDatabase& database, const std::string& vehicleName)
{
    if (vehicleName.empty()) {
        WriteDefinitionText(std::cout, database);
    } else {
        const VehicleDef* pVehicle = nullptr;
        // Names are compared as UTF-8 text. When several vehicles share a name, the first one wins
        // because pVehicle is set only while still null.
        for (const VehicleDef& vehicle : database.vehicles) {
            if (!pVehicle && ToUtf8(vehicle.name) == vehicleName)
                pVehicle = &vehicle;
        }
        if (!pVehicle)
            return Failure("no vehicle is named '" + vehicleName + "'; 'vorneth-cli defs list' shows them all");
        WriteVehicleDefinitionText(std::cout, database, *pVehicle);
    }
    // The flush makes a failed write, such as a full disk or a closed pipe, show in the stream
    // state, which turns it into EXIT_FAILED.
    std::cout.flush();
    if (!std::cout)
        return Failure("cannot write the output");
    return EXIT_OK;
}

int Dump(const CliArgs& args, const std::vector<std::string>& folders)
{
    std::string vehicleName;
    std::vector<std::string> files;
    // Index 0 is "dump" itself. --vehicle takes the next word, and a later --vehicle replaces an
    // earlier one.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--vehicle") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return UsageError("--vehicle needs the name of a vehicle");
            vehicleName = args[++i];
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() > 1)
        return UsageError("dump takes at most one FILE");
    DefinitionDatabase database;
    std::string source = "the embedded definitions";
    bool truncated = false;
    if (files.empty()) {
        // The truncation check below covers only this embedded blob; LoadCliDefinitions also
        // merges the definitions files of the folders.
        const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
        // A false result ends dump with EXIT_FAILED before anything is printed.
        if (!LoadCliDefinitions("defs", database, folders)) {
            return Failure("this program carries no definitions");
        }
        CResChunk chunk(blob.data(), blob.size());
        truncated = ReportTruncation(source, WholeRecordBytes(chunk), static_cast<long long>(blob.size()));
    } else {
        source = files.front();
        // Read once, so that a pipe, a FIFO or /dev/stdin works like a file.
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeSource(source, bytes, error))
            return Failure(error);
        // The counting pass consumes its reader to the end, so a second reader over the same bytes
        // is made for Load.
        CResChunk wholeRecords(bytes.data(), bytes.size());
        const long long wholeBytes = WholeRecordBytes(wholeRecords);
        const long long totalBytes = static_cast<long long>(bytes.size());
        CResChunk chunk(bytes.data(), bytes.size());
        if (!database.Load(chunk)) {
            return Failure(source + " holds no definitions record (empty or shorter than one record)");
        }
        // A truncation is only reported here; the database keeps what was read and is still
        // printed.
        truncated = ReportTruncation(source, wholeBytes, totalBytes);
    }
    // A blob that loads but holds neither units nor vehicles has nothing to print.
    if (database.units.empty() && database.vehicles.empty()) {
        return Failure("no definitions found in " + source);
    }
    const int printed = Print(database, vehicleName);
    // A print failure takes priority. Otherwise a truncated source turns a successful print into
    // EXIT_FAILED, so a blob cut inside its last record prints its records and exits 1.
    return printed != EXIT_OK ? printed : truncated ? EXIT_FAILED : EXIT_OK;
}

int List(const CliArgs& args, const std::vector<std::string>& folders)
{
    if (args.size() > 1)
        return UsageError("list takes no arguments");
    DefinitionDatabase database;
    // Failure needs both a false load and no vehicles, so vehicles from definitions files are
    // still listed when the load reports false.
    if (!LoadCliDefinitions("defs", database, folders) && database.vehicles.empty())
        return Failure("this program carries no definitions");
    for (const VehicleDef& vehicle : database.vehicles) {
        // An empty source marks a vehicle loaded from the embedded blob; otherwise it names its
        // definitions file.
        std::printf("%s\t%s\t%s\n", ToUtf8(vehicle.manufacturer).c_str(), ToUtf8(vehicle.name).c_str(),
                    vehicle.source.empty() ? "embedded" : vehicle.source.c_str());
    }
    std::fflush(stdout);
    // The flush pushes buffered output out, so a write error shows in ferror before the status is
    // chosen.
    return std::ferror(stdout) ? Failure("cannot write the output") : EXIT_OK;
}

// Reads each file as the program would at start, in the order given: files
// named together are peers, so two that define the same vehicle clash.
int Check(const CliArgs& args)
{
    if (args.size() < 2)
        return UsageError("check needs at least one FILE");
    DefinitionDatabase database;
    // The embedded definitions are loaded first, so a checked file that repeats an embedded
    // vehicle clashes as it would at start; the load's result is not checked.
    database.LoadFromResource(IDR_DEFINITIONS);
    CDefinitionFileMerger merger(database);
    bool bAllGood = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& path = args[i];
        // Every file is tried even after a failure, so one run reports on all of them.
        if (merger.Add(path, 0)) {
            const DefinitionFileCounts& n = merger.LastCounts();
            std::printf("%s: %d vehicles, %d parameters, %d memory maps\n", path.c_str(), n.vehicles, n.parameters,
                        n.memoryMaps);
        } else {
            // A failed Add is described by the newest skipped entry, formatted with the file's
            // path.
            std::printf("%s\n", database.sources.skipped.back().Text(path).c_str());
            bAllGood = false;
        }
    }
    std::fflush(stdout);
    // One bad file makes the whole check exit 1.
    return bAllGood ? EXIT_OK : EXIT_FAILED;
}

int Export(const CliArgs& args)
{
    if (args.size() != 2)
        return UsageError("export needs exactly one FILE");
    // Only the embedded blob is written, never the vehicles of the definitions files.
    const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
    if (blob.empty()) {
        return Failure("this program carries no definitions");
    }
    const std::string& path = args[1];
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        // The reason is copied at once, before later calls can change errno.
        const std::string reason = std::strerror(errno);
        return Failure("cannot create " + path + ": " + reason);
    }
    // The file is closed even after a short write. Both results are checked, so data that fails
    // only when flushed at close is still reported.
    const bool written = std::fwrite(blob.data(), 1, blob.size(), file) == blob.size();
    if (std::fclose(file) != 0 || !written) {
        return Failure("cannot write " + path);
    }
    return EXIT_OK;
}

}  // namespace

int RunDefsCommand(const CliArgs& args)
{
    // Searches the default definitions folders; the two-argument overload takes other folders.
    return RunDefsCommand(args, DefinitionFolders());
}

int RunDefsCommand(const CliArgs& args, const std::vector<std::string>& folders)
{
    if (args.empty())
        return UsageError("missing subcommand");
    // --help or -h anywhere wins over everything else: "defs bogus --help" prints the usage and
    // exits 0.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(DEFS_USAGE, stdout);
            return EXIT_OK;
        }
    }
    // Each subcommand gets the whole argument list, with its own name at index 0.
    if (args[0] == "dump")
        return Dump(args, folders);
    if (args[0] == "list")
        return List(args, folders);
    if (args[0] == "check")
        return Check(args);
    if (args[0] == "export")
        return Export(args);
    return UsageError("unknown subcommand '" + args[0] + "'");
}
