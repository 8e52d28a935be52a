#include "tools/cli/CliDefinitions.h"

#include <cstdio>

bool LoadCliDefinitions(const char* pszCommand, DefinitionDatabase& database, const std::vector<std::string>& folders)
{
    const bool bLoaded = LoadProgramDefinitions(database, folders);
    for (const DefinitionFileProblem& problem : database.sources.skipped)
        std::fprintf(stderr, "vorneth-cli %s: skipped %s\n", pszCommand, problem.Text(problem.path).c_str());
    return bLoaded;
}
