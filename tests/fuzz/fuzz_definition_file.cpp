// Any bytes as a user's definitions file: no crash, no undefined behaviour;
// a text that is accepted is within the program's limits, writes out and
// reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "definitions/DefinitionFile.h"
#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    DefinitionTextError error;
    if (!DecodeDefinitionText(bytes, text, error))
        return 0;
    DefinitionDatabase database;
    if (!ReadDefinitionText(text, database, error, DefinitionTextCheck::Limits))
        return 0;
    std::ostringstream written;
    WriteDefinitionText(written, database);
    DefinitionDatabase reread;
    if (!ReadDefinitionText(written.str(), reread, error, DefinitionTextCheck::Limits))
        std::abort();
    std::ostringstream again;
    WriteDefinitionText(again, reread);
    if (again.str() != written.str())
        std::abort();
    return 0;
}
