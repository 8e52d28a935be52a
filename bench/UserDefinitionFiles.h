// Definitions files as a user writes them, for the start-up reports: copies
// of the first embedded vehicle ("Legacy SS", 92 parameters, 3 maps, the
// largest), each under a name of its own, as after
// 'vorneth-cli defs dump --vehicle "Legacy SS"'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"

namespace bench {

// Writes `count` files into `folder` (made when missing); their bytes.
inline std::int64_t WriteUserDefinitionFiles(const std::filesystem::path& folder, int count)
{
    std::filesystem::create_directories(folder);
    DefinitionDatabase embedded;
    embedded.LoadFromResource(IDR_DEFINITIONS);
    std::ostringstream dump;
    WriteVehicleDefinitionText(dump, embedded, embedded.vehicles.front());
    const std::string text = dump.str();
    std::int64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        std::string renamed = text;
        renamed.replace(renamed.find("\"Legacy SS\""), 11, "\"Legacy SS " + std::to_string(i) + "\"");
        std::ofstream(folder / ("vehicle-" + std::to_string(i) + ".txt")) << renamed;
        bytes += static_cast<std::int64_t>(renamed.size());
    }
    return bytes;
}

}  // namespace bench
