// The readable text form of a definitions database: the source from which
// the embedded blob is generated, and what `vorneth-cli defs dump` prints.
//
// A record starts at the beginning of a line with its keyword (unit,
// vehicle, module, namedValue, parameter, group, troubleCode, memoryMap);
// indented lines continue it. Fields are name=value: texts in double quotes
// (escapes \" \\ \n \r \t \uXXXX), integers in decimal or 0x hex, reals as
// decimals, `none` for no reference, lists separated by commas. '#' outside
// a text starts a comment. Fields left out keep the defaults of a new object.
#pragma once

#include <iosfwd>
#include <string>

#include "definitions/Definitions.h"

// Reads `text` into `database` (expected empty). On failure returns false and
// sets `error` to "LINE: message"; the database is then incomplete.
bool ReadDefinitionText(const std::string& text, DefinitionDatabase& database, std::string& error);

// Writes the database in the form ReadDefinitionText reads, with the names
// of referenced parameters as comments.
void WriteDefinitionText(std::ostream& out, const DefinitionDatabase& database);
