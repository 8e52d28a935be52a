// vorneth-cli defs: dump and export, and what it says about bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "definitions/EmbeddedResource.h"
#include "tests/support/CommandTest.h"
#include "tests/support/UserDefinitionTexts.h"

namespace {

// Runs the defs command with definitions folders under the test's own m_dir, so no folder outside
// the test is read.
class DefsCommandTest : public CCommandTest {
protected:
    // The definitions folders are the test's own: a user's and a distribution's.
    CommandResult RunDefs(const CliArgs& args)
    {
        // The user folder is passed first and the system folder second, and each run gets these
        // two folders.
        const std::vector<std::string> folders = {UserFolder().string(), SystemFolder().string()};
        return RunCaptured([&](const CliArgs& a) { return RunDefsCommand(a, folders); }, args);
    }
    std::filesystem::path UserFolder() const { return m_dir / "user"; }
    std::filesystem::path SystemFolder() const { return m_dir / "system"; }

    std::string EmbeddedBlob()
    {
        // The embedded definitions blob, as bytes in a string, so that an exported file can be
        // compared with it byte for byte.
        const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
        return std::string(blob.begin(), blob.end());
    }
};

TEST_F(DefsCommandTest, DumpsTheEmbeddedDefinitions)
{
    // With no FILE argument, dump shows the embedded definitions. Its text is UTF-8, and
    // references carry comments naming what they point to.
    const CommandResult r = RunDefs({"dump"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("vehicle name=\"Legacy SS\""), std::string::npos);
    EXPECT_NE(r.out.find("unit metricName=\"\u00B0C\" imperialName=\"\u00B0F\""), std::string::npos) << "UTF-8 output";
    EXPECT_NE(r.out.find("cell=73  # Fuel Trim Memory"), std::string::npos);
    EXPECT_NE(r.out.find("history=8  # Error 11 - Crank Angle Sensor (History)"), std::string::npos);
}

TEST_F(DefsCommandTest, ExportWritesTheBlobThatDumpReads)
{
    // Exporting writes exactly the embedded blob. Dumping that file then gives the same output as
    // dumping the embedded definitions.
    const std::string path = (m_dir / "out.blob").string();
    const CommandResult exported = RunDefs({"export", path});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), EmbeddedBlob());

    const CommandResult fromFile = RunDefs({"dump", path});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, RunDefs({"dump"}).out);
}

// Exit code 1 is for input that cannot be read or is not a definitions blob, and 2 is for wrong
// arguments. Only the truncated blob prints anything, because the records before the cut are still
// shown.
TEST_F(DefsCommandTest, BadInputIsReportedNeverCrashes)
{
    const std::string blob = EmbeddedBlob();
    struct Case {
        CliArgs args;
        int exitCode;
        std::string err;       // a piece of the message
        bool printsSomething;  // what was read is still shown
    };
    const std::vector<Case> cases = {
        {{"dump", (m_dir / "missing.blob").string()}, 1, "cannot open", false},
        {{"dump", Write("empty.blob", "")}, 1, "holds no definitions record", false},
        {{"dump", Write("garbage.blob", std::string(100, 'x'))}, 1, "holds no definitions record", false},
        {{"dump", Write("other.blob", std::string("\x07\0\0\0\x04\0\0\0abcd", 12))}, 1, "no definitions found", false},
        {{"dump", Write("cut.blob", blob.substr(0, blob.size() - 10))}, 1, "ends inside a record at byte", true},
        {{"dump", "a", "b"}, 2, "at most one FILE", false},
        {{"export"}, 2, "exactly one FILE", false},
        {{"export", (m_dir / "no-such-dir" / "x.blob").string()}, 1, "cannot create", false},
        {{"frobnicate"}, 2, "unknown subcommand 'frobnicate'", false},
        {{}, 2, "missing subcommand", false},
    };
    // For each case, the test checks the exit code, a piece of the stderr message, and whether
    // stdout got any output.
    for (const Case& c : cases) {
        const CommandResult r = RunDefs(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(!r.out.empty(), c.printsSomething) << c.err;
    }
}

// A pipe can be read only once: dump must not read its source twice.
TEST_F(DefsCommandTest, DumpReadsAFifoOnceAndEndsAnEndlessSource)
{
    const std::string fifo = (m_dir / "blob.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string blob = EmbeddedBlob();
    // The child writes the whole blob into the FIFO. Its open for writing waits until dump opens
    // the read end, so the writer and the reader meet. A second read by dump would find the pipe
    // drained.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        std::size_t done = 0;
        while (fd >= 0 && done < blob.size()) {
            const ssize_t n = ::write(fd, blob.data() + done, blob.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(done == blob.size() ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    const CommandResult r = RunDefs({"dump", fifo});
    int status = 0;
    // Waiting for the child reaps it before the parent's output is compared.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, RunDefs({"dump"}).out);

    // /dev/zero never ends, so dump must stop on its own and refuse the input rather than read
    // forever.
    const CommandResult zeros = RunDefs({"dump", "/dev/zero"});
    EXPECT_EQ(zeros.exitCode, 1);
    EXPECT_NE(zeros.err.find("not a definitions blob"), std::string::npos) << zeros.err;
}

TEST_F(DefsCommandTest, HelpExplainsTheSubcommands)
{
    // The top-level --help and a subcommand's --help both print the usage, including the
    // subcommands and the exit statuses, and both exit with 0.
    for (const CliArgs& args : {CliArgs{"--help"}, CliArgs{"dump", "--help"}}) {
        const CommandResult r = RunDefs(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("export FILE"), std::string::npos);
        EXPECT_NE(r.out.find("check FILE..."), std::string::npos);
        EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    }
}

// The user's vehicles, one of them replacing an embedded one, as list and
// dump show them; a broken file is told on stderr and the others still load.
TEST_F(DefsCommandTest, ListAndDumpShowTheUsersVehiclesAndWhereTheyCameFrom)
{
    // One user file adds a new vehicle, and a file in the system folder replaces the embedded
    // Legacy SS. The broken file is rejected for protocol=9, while the other files still load.
    const std::string own = WriteDefinitionsFile(UserFolder(), "legacy-rs.txt", USER_VEHICLE_TEXT);
    const std::string replacing = WriteDefinitionsFile(SystemFolder(), "legacy-ss.txt", REPLACED_VEHICLE_TEXT);
    WriteDefinitionsFile(UserFolder(), "broken.txt", "vehicle name=\"X\" manufacturer=\"Y\" protocol=9\n");

    const CommandResult list = RunDefs({"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Each line holds manufacturer, name and source, separated by tabs. The replacing vehicle
    // appears where the embedded Legacy SS would, and the user's new vehicle comes after the
    // embedded ones.
    EXPECT_EQ(list.out, "Subaru\tLegacy SS\t" + replacing +
                            "\n"
                            "Subaru\tSVX (Alcyone)\tembedded\n"
                            "Subaru\tLegacy RS/GT\tembedded\n"
                            "Subaru\tImpreza WRX/STi\tembedded\n"
                            "Subaru\tLegacy 5MT, 1990 - 1991\tembedded\n"
                            "Subaru\tLegacy 4EAT, 1990 - 1991\tembedded\n"
                            "Subaru\tLegacy, 1992 - 1994\tembedded\n"
                            "Subaru\tLegacy RS Turbo\t" + own + "\n");
    // The skipped file is reported on stderr with its path, line and reason, and the command still
    // exits with 0.
    EXPECT_EQ(list.err, "vorneth-cli defs: skipped " + (UserFolder() / "broken.txt").string() +
                            " line 1: vehicle 'X' has protocol=9; protocol is 1 to 5\n");

    const CommandResult dump = RunDefs({"dump"});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_NE(dump.out.find("# From the definitions file " + own + "\nvehicle name=\"Legacy RS Turbo\""),
              std::string::npos);
    EXPECT_NE(dump.out.find("# From the definitions file " + replacing + "\nvehicle name=\"Legacy SS\""),
              std::string::npos);
    EXPECT_NE(dump.out.find("vehicle name=\"SVX (Alcyone)\""), std::string::npos);
    // The "From the definitions file" comment is put before the file's own vehicle only, not
    // before the embedded vehicle that follows it.
    EXPECT_EQ(dump.out.find("# From the definitions file " + replacing + "\nvehicle name=\"SVX"), std::string::npos);
}

// The road the README describes: dump one vehicle, change it, check it.
TEST_F(DefsCommandTest, OneVehiclesDumpIsAFileThatChecks)
{
    WriteDefinitionsFile(UserFolder(), "legacy-rs.txt", USER_VEHICLE_TEXT);
    struct Case {
        const char* vehicle;
        const char* file;
        const char* counts;
    };
    for (const Case& c : {Case{"Legacy SS", "ss.txt", "1 vehicles, 92 parameters, 3 memory maps"},
                          Case{"SVX (Alcyone)", "svx.txt", "1 vehicles, 12 parameters, 0 memory maps"},
                          Case{"Legacy RS Turbo", "rs.txt", "1 vehicles, 7 parameters, 1 memory maps"}}) {
        // A dump of one vehicle, written to a file, must pass check with the counts shown. This
        // holds for embedded vehicles and for a user's vehicle.
        const CommandResult dump = RunDefs({"dump", "--vehicle", c.vehicle});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n') > 10, true);
        // Searching again from just after the first "vehicle name=" finds none, so only one
        // vehicle was dumped.
        EXPECT_EQ(dump.out.find("vehicle name=", dump.out.find("vehicle name=") + 1), std::string::npos)
            << "one vehicle only";
        const std::string path = Write(c.file, dump.out);
        const CommandResult check = RunDefs({"check", path});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        EXPECT_EQ(check.out, path + ": " + c.counts + "\n");
    }
    // Only the units the vehicle uses, numbered from 0.
    const CommandResult svx = RunDefs({"dump", "--vehicle", "SVX (Alcyone)"});
    // The SVX dump declares 7 units and holds no "on/off" unit, so the units the vehicle does not
    // use are left out.
    EXPECT_NE(svx.out.find("# Vehicle definitions: 7 units, 1 vehicles."), std::string::npos) << svx.out;
    EXPECT_EQ(svx.out.find("on/off"), std::string::npos);

    const CommandResult unknown = RunDefs({"dump", "--vehicle", "Brat"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no vehicle is named 'Brat'"), std::string::npos);
    // --vehicle with no name is a usage error (exit code 2), while a name that matches no vehicle
    // is exit code 1.
    EXPECT_EQ(RunDefs({"dump", "--vehicle"}).exitCode, 2);
}

// The README's first step: the shell makes the empty file in the folder
// before the command reads the folder; that file is the command's output,
// not a definitions file to warn about.
TEST_F(DefsCommandTest, DumpIntoTheDefinitionsFolderDoesNotWarnAboutItsOwnOutput)
{
    std::filesystem::create_directories(UserFolder());
    const std::string path = (UserFolder() / "my.txt").string();
    // stdout is flushed before and after the redirect, so buffered output lands in the right file.
    // Then the saved descriptor is put back.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    // This does what a shell's '>' does: the empty my.txt exists in the user folder before
    // RunDefsCommand scans that folder.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    testing::internal::CaptureStderr();
    const std::vector<std::string> folders = {UserFolder().string(), SystemFolder().string()};
    const int code = RunDefsCommand({"dump", "--vehicle", "Legacy SS"}, folders);
    std::fflush(stdout);
    const std::string err = testing::internal::GetCapturedStderr();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(code, 0);
    // The empty output file must not be warned about as a bad definitions file.
    EXPECT_EQ(err, "");
    const CommandResult check = RunDefs({"check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out, path + ": 1 vehicles, 92 parameters, 3 memory maps\n");
}

TEST_F(DefsCommandTest, CheckNamesFileLineAndFaultAndFailsOnAnyError)
{
    const std::string good = Write("good.txt", USER_VEHICLE_TEXT);
    std::string text = USER_VEHICLE_TEXT;
    // Changing "bits=16" to "bits=40" breaks the range check in the otherwise good text. The 7 is
    // the length of "bits=16".
    text.replace(text.find("bits=16"), 7, "bits=40");
    const std::string bad = Write("legacy-rs.txt", text);
    const std::string twin = Write("twin.txt", USER_VEHICLE_TEXT);

    // check reports every file it is given and exits with 1 if any of them fails.
    const CommandResult r = RunDefs({"check", good, bad, twin, (m_dir / "missing.txt").string()});
    EXPECT_EQ(r.exitCode, 1);
    // twin.txt is found to repeat good.txt's vehicle, so files checked in one run are checked
    // against one another. A missing file is reported with the system's error text.
    EXPECT_EQ(r.out, good + ": 1 vehicles, 7 parameters, 1 memory maps\n" + bad +
                         " line 15: parameter 'Boost Pressure' has bits=40; bits is 1 to 32\n" + twin +
                         " line 8: vehicle 'Legacy RS Turbo' of 'Subaru' is already defined in good.txt line 8\n" +
                         (m_dir / "missing.txt").string() + ": cannot be read: No such file or directory\n");
    EXPECT_EQ(RunDefs({"check", good}).exitCode, 0);
    EXPECT_EQ(RunDefs({"check"}).exitCode, 2);
}

// A map is read and written a byte a cell: a wider cell parameter would show
// bytes of its value and write one byte of it, so the file is refused.
TEST_F(DefsCommandTest, CheckRefusesAMapCellWiderThanAByte)
{
    const std::string path = Write("wide-cell.txt", "vehicle name=\"V\" manufacturer=\"M\" protocol=4\n"
                                                    "module name=\"ECU\"\n"
                                                    "parameter name=\"Knock\" address=0x1000 bits=16 scale=1\n"
                                                    "memoryMap name=\"Knock Map\" baseAddress=0x1000\n"
                                                    "  rowLabels=\"1\" columnLabels=\"a\",\"b\"\n"
                                                    "  cell=0\n");
    const CommandResult r = RunDefs({"check", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, path + " line 6: memoryMap 'Knock Map' has a cell parameter of bits=16; a map's cells are one "
                            "byte each, so its cell parameter has bits=1 to 8\n");
    // The same file with a byte-wide cell checks.
    std::string text = "vehicle name=\"V\" manufacturer=\"M\" protocol=4\nmodule name=\"ECU\"\n"
                       "parameter name=\"Knock\" address=0x1000 bits=8 scale=1\n"
                       "memoryMap name=\"Knock Map\" baseAddress=0x1000 rowLabels=\"1\" columnLabels=\"a\" cell=0\n";
    EXPECT_EQ(RunDefs({"check", Write("byte-cell.txt", text)}).exitCode, 0);
}

}  // namespace
