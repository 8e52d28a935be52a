// vorneth-cli ecu map: a memory map read through the command line.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/EcuSession.h"

struct MemoryMapDef;
struct ModuleDef;

// The map named by action ("map", NAME) among the module's; none, with a
// message naming the maps there are, for a missing or unknown name.
const MemoryMapDef* FindEcuMap(const ModuleDef& module, const std::vector<std::string>& action, std::string& error);

// Reads the whole map and prints it as CSV; the exit status.
int RunEcuMap(CEcuSession& session, const MemoryMapDef& map, bool bImperial);
