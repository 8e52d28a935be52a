#include "definitions/EmbeddedResource.h"

#include <map>
#include <mutex>

namespace {

struct ResourceTable {
    std::mutex mutex;
    std::map<int, std::span<const uint8_t>> entries;
};

// Built on first use, so registrations from other translation units'
// static initialisers never meet an unconstructed table.
ResourceTable& Table()
{
    static ResourceTable table;
    return table;
}

}  // namespace

void RegisterEmbeddedResource(int id, std::span<const uint8_t> bytes)
{
    ResourceTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.entries[id] = bytes;
}

std::span<const uint8_t> FindEmbeddedResource(int id)
{
    ResourceTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(id);
    return it == table.entries.end() ? std::span<const uint8_t>() : it->second;
}
