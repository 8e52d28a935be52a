/*
 * Walks procRoot's numerically named process folders and each one's fd folder, recording every
 * descriptor whose link can be read, and reads single entries (fdinfo, comm, exe) for one process.
 * The error_code overloads are used throughout, so a process that ends or is closed to this user
 * gives fewer entries, -1 or an empty string instead of an exception.
 */
#include "serial/OpenFiles.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "serial/FirstLine.h"

namespace fs = std::filesystem;

namespace {

// The number a whole name spells, -1 for any other name.
long NumberOf(const std::string& name)
{
    long n = -1;
    // from_chars must use up the whole name: "12a" stops at 'a' and "-3" parses below zero, so
    // both give -1.
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    return (ec == std::errc() && end == name.data() + name.size() && n >= 0) ? n : -1;
}

}  // namespace

std::vector<OpenFile> ListOpenFiles(const std::string& procRoot)
{
    std::vector<OpenFile> files;
    std::error_code error;
    // The walk ends at the first error in the process folder itself; entries such as "self" fail
    // NumberOf and are skipped.
    for (fs::directory_iterator process(procRoot, error), end; !error && process != end; process.increment(error)) {
        const long pid = NumberOf(process->path().filename().string());
        if (pid <= 0)
            continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError); !fdError && fd != end; fd.increment(fdError)) {
            const long nFd = NumberOf(fd->path().filename().string());
            std::error_code linkError;
            const fs::path target = fs::read_symlink(fd->path(), linkError);
            if (nFd >= 0 && !linkError)
                files.push_back({static_cast<pid_t>(pid), static_cast<int>(nFd), target.string()});
        }
    }
    return files;
}

int PseudoTerminalIndexOf(const OpenFile& file, const std::string& procRoot)
{
    std::ifstream in(fs::path(procRoot) / std::to_string(file.pid) / "fdinfo" / std::to_string(file.fd));
    const std::string key = "tty-index:";
    // A missing fdinfo file leaves the stream failed, so the loop never runs and -1 comes back; a
    // line "tty-index:\t3" gives 3.
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const std::size_t start = line.find_first_not_of(" \t", key.size());
        return start == std::string::npos ? -1 : static_cast<int>(NumberOf(line.substr(start)));
    }
    return -1;
}

std::string ProgramNameOf(pid_t pid, const std::string& procRoot)
{
    return FirstLine(fs::path(procRoot) / std::to_string(pid) / "comm");
}

std::string ExecutableOf(pid_t pid, const std::string& procRoot)
{
    std::error_code error;
    const fs::path exe = fs::read_symlink(fs::path(procRoot) / std::to_string(pid) / "exe", error);
    return error ? std::string() : exe.string();
}
