#include <cstdio>

#include "tools/cli/Commands.h"

int RunEcuCommand(const CliArgs&)
{
    std::fputs("vorneth-cli: 'ecu' is not available in this build\n", stderr);
    return 2;
}
