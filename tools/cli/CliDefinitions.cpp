#include "tools/cli/CliDefinitions.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file this command's output goes to: `defs dump > folder/my.txt` puts
// an empty file into a definitions folder before the command reads it.
bool IsOurOutput(const std::string& path)
{
    struct stat output {};
    struct stat file {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) && ::stat(path.c_str(), &file) == 0 &&
           file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

}  // namespace

bool LoadCliDefinitions(const char* pszCommand, DefinitionDatabase& database, const std::vector<std::string>& folders)
{
    const bool bLoaded = LoadProgramDefinitions(database, folders);
    for (const DefinitionFileProblem& problem : database.sources.skipped)
        if (!IsOurOutput(problem.path))
            std::fprintf(stderr, "vorneth-cli %s: skipped %s\n", pszCommand, problem.Text(problem.path).c_str());
    return bLoaded;
}
