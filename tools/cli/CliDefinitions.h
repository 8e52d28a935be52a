// The vehicle definitions as the program knows them at start: the embedded
// ones and the definitions files of the user's and the distribution's
// folders. A skipped file is told on stderr, one line each.
#pragma once

#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/UserDefinitions.h"

// False when the program carries no embedded definitions.
bool LoadCliDefinitions(const char* pszCommand, DefinitionDatabase& database,
                        const std::vector<std::string>& folders = DefinitionFolders());
