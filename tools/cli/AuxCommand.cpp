#include <cstdio>

#include "tools/cli/Commands.h"

int RunAuxCommand(const CliArgs&)
{
    std::fputs("vorneth-cli: 'aux' is not available in this build\n", stderr);
    return 2;
}
