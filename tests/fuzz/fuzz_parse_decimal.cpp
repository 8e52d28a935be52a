// Any text through the number parser and on into a raw value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "definitions/Definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DefString text;
    // Each pair of bytes forms one UTF-16 unit, low byte first; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const float value = ParseDecimal(text);
    // Any text, however malformed, must parse to a number and never to NaN.
    if (std::isnan(value))
        std::abort();
    ParameterDef parameter;
    parameter.bits = size > 0 ? data[0] % 34 : 8;  // also widths outside 1..32
    parameter.flags = PARAM_SIGNED;
    // The scale ranges from 0 to 255/7, about 36.4.
    parameter.coefficients[1] = size > 1 ? static_cast<float>(data[1]) / 7.0f : 1.0f;
    parameter.ValueToRaw(value, false);
    // The raw goes back through RawToValue, so both directions run on whatever width and scale
    // were picked.
    parameter.RawToValue(static_cast<uint32_t>(parameter.ValueToRaw(value, false)), false);
    return 0;
}
