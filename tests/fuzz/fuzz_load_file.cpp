// Any byte string loaded from a file through CFileChunk, and written back:
// what was written loads again with the same shape. (Not always the same
// texts: trouble codes copy descriptions in stream order, so a chain of
// codes may move a description one step further on each load.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/FileChunk.h"

namespace {

std::vector<uint8_t> SaveToMemory(const DefinitionDatabase& database)
{
    std::FILE* file = std::tmpfile();
    CFileChunk out(file);
    database.Save(out);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
    return bytes;
}

DefinitionDatabase LoadFromMemory(const uint8_t* data, size_t size)
{
    DefinitionDatabase database;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return database;  // fmemopen refuses zero bytes
    CFileChunk chunk(file);
    database.Load(chunk);
    std::fclose(file);
    return database;
}

std::vector<size_t> Shape(const DefinitionDatabase& database)
{
    std::vector<size_t> shape = {database.units.size(), database.vehicles.size()};
    for (const VehicleDef& vehicle : database.vehicles) {
        shape.push_back(vehicle.modules.size());
        for (const ModuleDef& module : vehicle.modules) {
            shape.insert(shape.end(), {module.namedValues.size(), module.parameters.size(), module.groups.size(),
                                       module.troubleCodes.size(), module.memoryMaps.size()});
            for (const ParameterGroup& group : module.groups)
                shape.push_back(group.parameters.size());
        }
    }
    return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DefinitionDatabase first = LoadFromMemory(data, size);
    const std::vector<uint8_t> written = SaveToMemory(first);
    const DefinitionDatabase second = LoadFromMemory(written.data(), written.size());
    if (Shape(second) != Shape(first))
        std::abort();
    return 0;
}
