#include "definitions/UserDefinitions.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "definitions/EmbeddedResource.h"
#include "definitions/TextEncoding.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* DEFINITIONS_SUBFOLDER = "vorneth/definitions";
constexpr const char* DEFINITIONS_EXTENSION = ".txt";

bool SameUnit(const UnitDef& a, const UnitDef& b)
{
    return a.metricName == b.metricName && a.imperialName == b.imperialName && a.coefficients == b.coefficients;
}

// The definitions files of a folder in name order: *.txt, not hidden (an
// editor's lock or backup file). A folder or a device named *.txt is listed
// too, so that it is named as skipped rather than passed over without a
// word. A folder that does not exist has none; one that cannot be listed is
// a problem.
std::vector<std::string> FilesIn(const std::string& folder, std::vector<DefinitionFileProblem>& problems)
{
    std::vector<std::string> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            problems.push_back({folder, 0, "the folder cannot be read: " + ec.message()});
        return files;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // A link that leads nowhere is listed, and then named as unreadable.
        if (name.starts_with(".") || path.extension() != DEFINITIONS_EXTENSION)
            continue;
        files.push_back(path.string());
    }
    if (ec)
        problems.push_back({folder, 0, "the folder cannot be read: " + ec.message()});
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> DefinitionFolders(const std::string& systemFolder)
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG base directory rules ignore a relative XDG_DATA_HOME.
    if (dataHome && fs::path(dataHome).is_absolute())
        folders.push_back((fs::path(dataHome) / DEFINITIONS_SUBFOLDER).string());
    else if (home && *home)
        folders.push_back((fs::path(home) / ".local/share" / DEFINITIONS_SUBFOLDER).string());
    if (!systemFolder.empty())
        folders.push_back(systemFolder);
    return folders;
}

bool CDefinitionFileMerger::Add(const std::string& path, int rank)
{
    DefinitionDatabase file;
    DefinitionFileProblem problem;
    m_lastCounts = {};
    if (!ReadDefinitionFile(path, file, problem)) {
        m_database.sources.skipped.push_back(problem);
        return false;
    }
    m_lastCounts = CountDefinitions(file);

    // A clash with a peer skips the whole file: decide before anything moves.
    for (const VehicleDef& vehicle : file.vehicles) {
        const auto origin = m_origins.find({vehicle.manufacturer, vehicle.name});
        if (origin != m_origins.end() && origin->second.rank == rank) {
            m_database.sources.skipped.push_back(
                {path, vehicle.sourceLine,
                 "vehicle '" + ToUtf8(vehicle.name) + "' of '" + ToUtf8(vehicle.manufacturer) + "' is already defined in " +
                     fs::path(origin->second.path).filename().string() + " line " +
                     std::to_string(origin->second.line)});
            return false;
        }
    }

    // A folder that takes precedence may define some of them already.
    for (auto it = file.vehicles.begin(); it != file.vehicles.end();) {
        const auto origin = m_origins.find({it->manufacturer, it->name});
        if (origin == m_origins.end()) {
            ++it;
            continue;
        }
        m_database.sources.replaced.push_back({it->manufacturer, it->name, path, origin->second.path});
        it = file.vehicles.erase(it);
    }
    TakeUnits(file);
    while (!file.vehicles.empty()) {
        const auto next = file.vehicles.begin();
        const Identity identity{next->manufacturer, next->name};
        m_origins[identity] = {rank, path, next->sourceLine};
        // Moving the node keeps every pointer into the vehicle valid.
        const auto embedded = std::find_if(m_database.vehicles.begin(), m_database.vehicles.end(), [&](const VehicleDef& v) {
            return v.manufacturer == identity.first && v.name == identity.second;
        });
        if (embedded != m_database.vehicles.end()) {
            m_database.sources.replaced.push_back({identity.first, identity.second, {}, path});
            m_database.vehicles.splice(embedded, file.vehicles, next);
            m_database.vehicles.erase(embedded);
        } else {
            m_database.vehicles.splice(m_database.vehicles.end(), file.vehicles, next);
        }
    }
    m_database.sources.files.push_back(path);
    return true;
}

// The units the file's vehicles use join the database's; one equal to a unit
// there already is that unit, so the database does not fill with copies.
void CDefinitionFileMerger::TakeUnits(DefinitionDatabase& file)
{
    std::unordered_set<const UnitDef*> used;
    for (const VehicleDef& vehicle : file.vehicles) {
        for (const ModuleDef& module : vehicle.modules) {
            for (const ParameterDef& parameter : module.parameters)
                used.insert(parameter.unit);
        }
    }
    std::unordered_map<const UnitDef*, const UnitDef*> replacement;
    for (auto it = file.units.begin(); it != file.units.end();) {
        const auto next = std::next(it);
        if (!used.count(&*it)) {
            it = next;
            continue;
        }
        const auto same = std::find_if(m_database.units.begin(), m_database.units.end(),
                                       [&](const UnitDef& unit) { return SameUnit(unit, *it); });
        if (same != m_database.units.end())
            replacement[&*it] = &*same;
        else
            m_database.units.splice(m_database.units.end(), file.units, it);
        it = next;
    }
    for (VehicleDef& vehicle : file.vehicles) {
        for (ModuleDef& module : vehicle.modules) {
            for (ParameterDef& parameter : module.parameters) {
                const auto it = replacement.find(parameter.unit);
                if (it != replacement.end())
                    parameter.unit = it->second;
            }
        }
    }
}

void AddDefinitionFiles(DefinitionDatabase& database, const std::vector<std::string>& folders)
{
    CDefinitionFileMerger merger(database);
    database.sources.folders = folders;
    for (size_t rank = 0; rank < folders.size(); ++rank) {
        for (const std::string& path : FilesIn(folders[rank], database.sources.skipped))
            merger.Add(path, static_cast<int>(rank));
    }
}

bool LoadProgramDefinitions(DefinitionDatabase& database, const std::vector<std::string>& folders)
{
    const bool bLoaded = database.LoadFromResource(IDR_DEFINITIONS);
    AddDefinitionFiles(database, folders);
    return bLoaded;
}
