// One definitions file as a user writes it: the text form of DefinitionText.h
// in UTF-8 or Windows-1252, read whole or not at all, and held to the limits
// the embedded definitions meet.
#pragma once

#include <cstdint>
#include <string>

#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"

// The embedded definitions take 37 KB as text; a file a hundred times that
// size is no vehicle file, and reading it must not hold up the start.
constexpr std::uintmax_t MAX_DEFINITION_FILE_BYTES = 4 * 1024 * 1024;

// How much a file defines: "N vehicles, M parameters, K memory maps".
struct DefinitionFileCounts {
    int vehicles = 0;
    int parameters = 0;
    int memoryMaps = 0;
};

// The bytes of a definitions file as UTF-8 text: UTF-8 (a byte order mark
// dropped) as it is, Windows-1252 converted. False, with the line and the
// reason, for any other encoding.
bool DecodeDefinitionText(const std::string& bytes, std::string& utf8, DefinitionTextError& error);

// Reads the file at `path` into `database` (expected empty): its vehicles
// carry `path` as their source. False, with the reason in `problem`, when
// the file cannot be read, is too large, is in another encoding, breaks the
// text form or the limits, or defines no vehicle; the database is then to
// be thrown away.
bool ReadDefinitionFile(const std::string& path, DefinitionDatabase& database, DefinitionFileProblem& problem);

DefinitionFileCounts CountDefinitions(const DefinitionDatabase& database);
