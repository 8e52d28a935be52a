// Vehicles beyond the embedded ones: every *.txt of the user's definitions
// folder, then of the distribution's, added to the database at start-up.
//
// Precedence: a vehicle of the user's folder over one of the distribution's,
// either over an embedded vehicle of the same manufacturer and name, which it
// replaces in place. Two files of one folder defining the same vehicle are an
// error of the later one (in name order). A file with any error is skipped
// whole; the others load. database.sources records what happened.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "definitions/DefinitionFile.h"
#include "definitions/Definitions.h"

// Where a distribution puts definitions files.
inline constexpr const char* SYSTEM_DEFINITIONS_FOLDER = "/usr/share/vorneth/definitions";

// The folders searched, the one that takes precedence first:
// $XDG_DATA_HOME/vorneth/definitions ($HOME/.local/share/... when
// XDG_DATA_HOME is unset, empty or relative; left out without a home), then
// `systemFolder`.
std::vector<std::string> DefinitionFolders(const std::string& systemFolder = SYSTEM_DEFINITIONS_FOLDER);

// Adds definitions files, one at a time, to a database that holds the
// embedded definitions (or none).
class CDefinitionFileMerger {
public:
    explicit CDefinitionFileMerger(DefinitionDatabase& database) : m_database(database) {}

    // Reads the file and adds its vehicles. Files of the same `rank` are
    // peers; a vehicle already added from a file of a lower rank wins over
    // this file's. False when the file has an error or clashes with a peer:
    // then nothing of it was added, and the reason is in database.sources.
    bool Add(const std::string& path, int rank);
    // What the file added last defines (also when it was skipped for a clash).
    const DefinitionFileCounts& LastCounts() const { return m_lastCounts; }

private:
    using Identity = std::pair<DefString, DefString>;  // manufacturer, name
    struct Origin {
        int rank;
        std::string path;
        int32_t line;
    };

    void TakeUnits(DefinitionDatabase& file);

    DefinitionDatabase& m_database;
    std::map<Identity, Origin> m_origins;  // vehicles added from files
    DefinitionFileCounts m_lastCounts;
};

// Adds every definitions file of `folders` (DefinitionFolders order), each
// folder's in name order.
void AddDefinitionFiles(DefinitionDatabase& database, const std::vector<std::string>& folders);

// What the program knows at start: the embedded definitions, then the files
// of `folders`. The embedded load's result (false: no embedded definitions).
bool LoadProgramDefinitions(DefinitionDatabase& database,
                            const std::vector<std::string>& folders = DefinitionFolders());
