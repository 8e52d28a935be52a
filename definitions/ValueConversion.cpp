// Raw ECU values to engineering values and back, and the lenient number
// parser for typed values. Results are single precision; intermediates are
// double and rounded to float only where noted, so every caller (live list,
// log file, map cells, editors) sees the same digits.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "definitions/Definitions.h"

namespace {

enum { COEF_OFFSET = 0, COEF_SCALE = 1, COEF_RECIPROCAL = 2 };

// The low `bits` bits; widths outside 1..32 keep none or all of them.
uint32_t LowBitsMask(int32_t bits)
{
    if (bits <= 0)
        return 0;
    if (bits >= 32)
        return 0xFFFFFFFFu;
    return (uint32_t(1) << bits) - 1;
}

}  // namespace

float ParameterDef::RawToValue(uint32_t raw, bool imperial) const
{
    if (flags & PARAM_BOOLEAN) {
        bool on = (raw & static_cast<uint32_t>(mask)) != 0;
        if (coefficients[COEF_SCALE] == -1.0f)
            on = !on;  // a scale of -1 marks an active-low bit
        return on ? 1.0f : 0.0f;
    }

    const uint32_t r = raw & LowBitsMask(bits);
    const double reciprocal = r != 0 ? double(coefficients[COEF_RECIPROCAL]) / r : 0.0;
    float v = static_cast<float>(double(r) * coefficients[COEF_SCALE] + coefficients[COEF_OFFSET] + reciprocal);

    if ((flags & PARAM_SIGNED) && bits >= 1 && bits <= 32 && ((r >> (bits - 1)) & 1))
        v = static_cast<float>(double(v) - std::ldexp(1.0, bits) * coefficients[COEF_SCALE]);

    if (imperial && unit) {
        const double t = v != 0.0f ? double(unit->coefficients[COEF_RECIPROCAL]) / v : 0.0;
        v = static_cast<float>(double(v) * unit->coefficients[COEF_SCALE] + unit->coefficients[COEF_OFFSET] + t);
    }
    return v;
}

int32_t ParameterDef::ValueToRaw(float value, bool imperial) const
{
    if (flags & PARAM_BOOLEAN)
        return value == 0.0f ? 0 : mask;

    if (imperial && unit)
        value = unit->ToMetric(value);

    const double t = (double(value) - coefficients[COEF_OFFSET]) / coefficients[COEF_SCALE];
    // Truncate toward zero; a value outside 32 bits wraps modulo 2^32 like one
    // outside `bits` wraps modulo 2^bits. Nothing finite is left undefined.
    if (!std::isfinite(t))
        return 0;
    double wrapped = std::fmod(std::trunc(t), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    const uint32_t r = static_cast<uint32_t>(wrapped);
    return static_cast<int32_t>(r & LowBitsMask(bits));
}

float UnitDef::ToMetric(float imperial) const
{
    return static_cast<float>((double(imperial) - coefficients[COEF_OFFSET]) / coefficients[COEF_SCALE]);
}

float ParseDecimal(const DefString& text)
{
    float sum = 0.0f;
    // The divisor is an exact power of ten (times -1) for up to 22 fraction
    // digits; a double keeps long fractions from overflowing it.
    double divisor = 1.0;
    bool fraction = false;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            if (fraction)
                divisor *= 10.0;
            sum = static_cast<float>(double(sum) * 10.0 + (c - u'0'));
        } else if (c == u'.') {
            fraction = true;
        } else if (c == u'-') {
            divisor = -1.0;  // replaces the scale of any fraction digits so far
        }
    }
    const float result = static_cast<float>(double(sum) / divisor);
    return std::isnan(result) ? 0.0f : result;
}

std::string FormatDecimal(float value, int decimals)
{
    // printf takes a negative precision as none given: 6 digits.
    const int precision = decimals < 0 ? 6 : decimals;
    // A float's exact value has at most 149 digits after the point; every
    // digit asked for beyond them is a zero.
    constexpr int MAX_SIGNIFICANT_DECIMALS = 149;
    const int computed = precision < MAX_SIGNIFICANT_DECIMALS ? precision : MAX_SIGNIFICANT_DECIMALS;
    // Sign, 39 integer digits of FLT_MAX, the point and the decimals.
    char buffer[48 + MAX_SIGNIFICANT_DECIMALS];
    // to_chars ignores the locale: the point stays a point under de_DE.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, computed);
    if (result.ec != std::errc())
        return std::string();
    std::string text(buffer, result.ptr);
    if (precision > computed && std::isfinite(value))
        text.append(static_cast<std::size_t>(precision - computed), '0');
    // A value that rounds to zero reads 0.0, never -0.0 (a pressure a hair
    // under the atmosphere's is no negative reading).
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}
