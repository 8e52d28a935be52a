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

struct DefinitionTextError {
    int line = 0;
    std::string message;
};

// How strictly a text is read: Format takes every value the records can
// hold (so that any blob survives a round trip through the text form);
// Limits also refuses what the program cannot use (definition_limits:
// addresses past 0xFFFF, bits outside 1 to 32, texts longer than their
// field, duplicate names, missing required fields and the like). The
// embedded source and the user's files are read with Limits.
enum class DefinitionTextCheck { Format, Limits };

// Reads `text` (UTF-8) into `database` (expected empty). On failure returns
// false with the line and the reason; the database is then incomplete.
bool ReadDefinitionText(const std::string& text, DefinitionDatabase& database, DefinitionTextError& error,
                        DefinitionTextCheck check);
// The same with Format checks, the error as "LINE: message".
bool ReadDefinitionText(const std::string& text, DefinitionDatabase& database, std::string& error);

// Writes the database in the form ReadDefinitionText reads, with the names
// of referenced parameters as comments, and a comment before each vehicle
// that was read from a file naming that file.
void WriteDefinitionText(std::ostream& out, const DefinitionDatabase& database);
// Writes one vehicle of the database with the units it uses, numbered anew:
// a file of its own, to start a new vehicle from.
void WriteVehicleDefinitionText(std::ostream& out, const DefinitionDatabase& database, const VehicleDef& vehicle);
