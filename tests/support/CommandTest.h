// For tests of vorneth-cli commands run in-process: a fresh folder per test
// for the files they read and write, and the exit code and output of one run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tools/cli/Commands.h"

struct CommandResult {
    int exitCode;
    std::string out;
    std::string err;
};

template <typename Command>
CommandResult RunCaptured(Command command, const CliArgs& args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = command(args);
    std::fflush(stdout);
    CommandResult result{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return result;
}

class CCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("vorneth-cli-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Writes the bytes into a file of the test's folder; its path.
    std::string Write(const char* name, const std::string& bytes)
    {
        const std::filesystem::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path m_dir;
};
