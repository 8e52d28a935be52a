// Which processes hold which files open, as /proc shows them: the ports list
// names the program that holds a port, and the simulator tells its own
// pseudo-terminals from ones another program got since.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct OpenFile {
    pid_t pid = 0;
    int fd = -1;
    std::string target;  // what /proc/<pid>/fd/<fd> links to
};

// Every open file of every process this user may look into, read from
// procRoot (normally "/proc"). Processes that end meanwhile are skipped.
std::vector<OpenFile> ListOpenFiles(const std::string& procRoot = "/proc");

// The pseudo-terminal number behind a master descriptor (the "tty-index" the
// kernel gives in fdinfo); -1 when the file is no master or the kernel does
// not say.
int PseudoTerminalIndexOf(const OpenFile& file, const std::string& procRoot = "/proc");

// The short program name of a process ("comm"), empty when it has gone.
std::string ProgramNameOf(pid_t pid, const std::string& procRoot = "/proc");
// The program file of a process, empty when it has gone or is not ours to see.
std::string ExecutableOf(pid_t pid, const std::string& procRoot = "/proc");
