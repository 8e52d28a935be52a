// The command groups of vorneth-cli; each takes the arguments after its name.
#pragma once

#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;

int RunDefsCommand(const CliArgs& args);
int RunEcuCommand(const CliArgs& args);
int RunAuxCommand(const CliArgs& args);
int RunPortsCommand(const CliArgs& args);
