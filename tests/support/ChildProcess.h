// Runs a program of the project as a child process, as a user runs it from a
// shell, and collects its exit status and output within a bounded time.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    bool bStarted = false;
    bool bTimedOut = false;  // killed at the bound
    int exitCode = -1;       // -1 when it did not exit normally
    std::string out;
    std::string err;
    long long elapsedMs = 0;
};

// argv[0] is the program's path. inChild runs in the child before the
// program starts (for instance to drop to another user); when it returns
// false the child exits with 127. onOutput, when given, sees what the program
// has written so far each time more arrives, on the calling thread.
ProcessResult RunProcess(const std::vector<std::string>& argv, int timeoutMs,
                         const std::function<bool()>& inChild = {},
                         const std::function<void(const ProcessResult& soFar)>& onOutput = {});
