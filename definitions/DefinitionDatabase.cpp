// The database's sources and sinks (embedded resource, files) and its
// unit lookup.
#include <cstdio>
#include <span>

#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/FileChunk.h"
#include "definitions/ResChunk.h"

namespace {

// Case folding for unit labels: ASCII and Latin-1 letters, which is every
// letter a unit label uses.
char16_t FoldCase(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool EqualsIgnoringCase(const DefString& a, const DefString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

}  // namespace

bool DefinitionDatabase::LoadFromResource(int id)
{
    const std::span<const uint8_t> bytes = FindEmbeddedResource(id);
    if (bytes.data() == nullptr)
        return false;
    CResChunk chunk(bytes.data(), bytes.size());
    return Load(chunk);
}

bool DefinitionDatabase::LoadFromFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    CFileChunk chunk(file);
    const bool loaded = Load(chunk);
    std::fclose(file);
    return loaded;
}

bool DefinitionDatabase::SaveToFile(const std::string& path) const
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    CFileChunk chunk(file);
    const bool written = Save(chunk);
    // A full disk may only show when the buffered bytes are flushed.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

const UnitDef* DefinitionDatabase::FindUnit(const DefString& metricName) const
{
    for (const UnitDef& unit : units) {
        if (EqualsIgnoringCase(unit.metricName, metricName))
            return &unit;
    }
    return nullptr;
}
