// vorneth-cli defs: dump and export, and what it says about bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "definitions/EmbeddedResource.h"
#include "tests/support/CommandTest.h"

namespace {

CommandResult RunDefs(const CliArgs& args)
{
    return RunCaptured(RunDefsCommand, args);
}

class DefsCommandTest : public CCommandTest {
protected:
    std::string EmbeddedBlob()
    {
        const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
        return std::string(blob.begin(), blob.end());
    }
};

TEST_F(DefsCommandTest, DumpsTheEmbeddedDefinitions)
{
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
    const std::string path = (m_dir / "out.blob").string();
    const CommandResult exported = RunDefs({"export", path});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), EmbeddedBlob());

    const CommandResult fromFile = RunDefs({"dump", path});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, RunDefs({"dump"}).out);
}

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
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, RunDefs({"dump"}).out);

    const CommandResult zeros = RunDefs({"dump", "/dev/zero"});
    EXPECT_EQ(zeros.exitCode, 1);
    EXPECT_NE(zeros.err.find("not a definitions blob"), std::string::npos) << zeros.err;
}

TEST_F(DefsCommandTest, HelpExplainsTheSubcommands)
{
    for (const CliArgs& args : {CliArgs{"--help"}, CliArgs{"dump", "--help"}}) {
        const CommandResult r = RunDefs(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("export FILE"), std::string::npos);
        EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    }
}

}  // namespace
