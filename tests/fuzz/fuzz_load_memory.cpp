// Any byte string loaded from memory: no crash, no undefined behaviour, no
// allocation beyond what the bytes hold; what loads writes out again.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"
#include "definitions/ResChunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DefinitionDatabase database;
    CResChunk chunk(data, size);
    database.Load(chunk);
    // Everything that loaded must be printable and convertible.
    std::ostringstream text;
    WriteDefinitionText(text, database);
    for (const VehicleDef& vehicle : database.vehicles)
        for (const ModuleDef& module : vehicle.modules)
            for (const ParameterDef& parameter : module.parameters)
                parameter.ValueToRaw(parameter.RawToValue(0xA5A5A5A5u, true), true);
    return 0;
}
