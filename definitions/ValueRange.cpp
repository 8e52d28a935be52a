// The range of a parameter's values and the fitting of a typed value to its
// steps, both through RawToValue: the values are looked at, never derived
// from the coefficients a second time.
#include "definitions/ValueRange.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "definitions/Definitions.h"

namespace {

// Up to this width every raw is converted and looked at, which is exact for
// any shape of conversion (signed, offset, reciprocal, imperial); 65536
// conversions take well under a millisecond, so it can run on every key.
// Wider raws are sampled at their ends and looked up around ValueToRaw's
// answer, which holds for the evenly spaced conversions.
constexpr int32_t ENUMERATED_BITS_MAX = 16;
// A typed value within this part of a step of a value is that value: no one
// types a thousandth of a step on purpose, and the texts the user is shown
// (31.75, -58 for the float -57.999996 that -50 °C becomes in °F) come this
// close to the values they stand for.
constexpr float STEP_FRACTION_NEAR = 1.0f / 1000;
// And this many floats beyond, as the parser may land a float off a text.
constexpr int PARSER_SLACK_ULPS = 2;
// The most decimals a value is told with before its shortest exact digits
// are taken instead.
constexpr int MAX_TOLD_DECIMALS = 9;
// The most decimals a text is padded to, as FormatDecimal computes at most.
constexpr int MAX_PADDED_DECIMALS = 149;

uint32_t RawMask(int32_t bits)
{
    if (bits <= 0)
        return 0;
    return bits >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits) - 1;
}

bool IsEnumerated(const ParameterDef& p)
{
    return (p.flags & PARAM_BOOLEAN) || p.bits <= ENUMERATED_BITS_MAX;
}

// The distance from |value| to the next float away from zero.
float Ulp(float value)
{
    const float magnitude = std::fabs(value);
    return std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude;
}

// How near a typed value must come to a value to be it; never more than a
// quarter step, where floats are as coarse as the steps.
double Nearness(float step, float value)
{
    const double slack = PARSER_SLACK_ULPS * double(Ulp(value));
    if (step <= 0.0f)
        return slack;
    return std::min(double(step) * STEP_FRACTION_NEAR + slack, double(step) / 4);
}

// The shortest digits that read back as the same float, padded to decimals.
std::string ShortestDecimal(float value, int decimals)
{
    // Fixed notation: 39 integer digits at most, or about 50 decimals for
    // the tiniest floats.
    char buffer[128];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::string();
    std::string text(buffer, result.ptr);
    if (!std::isfinite(value))
        return text;
    const std::size_t point = text.find('.');
    const int shown = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    const int wanted = std::min(decimals, MAX_PADDED_DECIMALS);
    if (wanted > shown) {
        if (point == std::string::npos)
            text += '.';
        text.append(static_cast<std::size_t>(wanted - shown), '0');
    }
    return text;
}

struct RawValue {
    uint32_t raw;
    float value;
};

// The raws a parameter can hold, with their values; wide ones sampled at the
// ends of their unsigned and signed readings and where a reciprocal term is
// largest. Values that are not finite cannot be typed and are left out.
std::vector<RawValue> RawValues(const ParameterDef& p, bool imperial)
{
    std::vector<uint32_t> raws;
    const uint32_t mask = RawMask(p.bits);
    if (p.flags & PARAM_BOOLEAN) {
        raws = {0u, static_cast<uint32_t>(p.mask)};
    } else if (IsEnumerated(p)) {
        raws.resize(std::size_t(mask) + 1);
        for (uint32_t r = 0; r <= mask; ++r)
            raws[r] = r;
    } else {
        const uint32_t half = mask / 2 + 1;
        raws = {0u, 1u, 2u, half - 1, half, mask - 1, mask};
    }
    std::vector<RawValue> values;
    values.reserve(raws.size());
    for (uint32_t r : raws) {
        const float v = p.RawToValue(r, imperial);
        if (std::isfinite(v))
            values.push_back({r, v});
    }
    return values;
}

// The lowest and highest of the values and the smallest gap between two.
ValueRange RangeOf(const std::vector<RawValue>& values)
{
    ValueRange range;
    if (values.empty())
        return range;
    std::vector<float> sorted;
    sorted.reserve(values.size());
    for (const RawValue& rv : values)
        sorted.push_back(rv.value);
    std::sort(sorted.begin(), sorted.end());
    range.lowest = sorted.front();
    range.highest = sorted.back();
    // The samples of a wide raw lie far apart but for the neighbours at
    // each end, which set its finest gap.
    double finest = 0.0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double gap = double(sorted[i]) - sorted[i - 1];
        if (gap > 0.0 && (finest == 0.0 || gap < finest))
            finest = gap;
    }
    range.step = static_cast<float>(finest);
    return range;
}

}  // namespace

ValueRange GetValueRange(const ParameterDef& param, bool imperial)
{
    return RangeOf(RawValues(param, imperial));
}

TypedValue FitTypedValue(const ParameterDef& param, float typed, bool imperial)
{
    TypedValue result;
    std::vector<RawValue> candidates = RawValues(param, imperial);
    if (!std::isfinite(typed) || candidates.empty())
        return result;
    const ValueRange range = RangeOf(candidates);
    if (typed < range.lowest - Nearness(range.step, range.lowest) ||
        typed > range.highest + Nearness(range.step, range.highest))
        return result;

    if (!IsEnumerated(param)) {
        // An evenly spaced conversion puts the nearest step next to the raw
        // ValueToRaw truncates to; the sampled ends cover the edges.
        const uint32_t mask = RawMask(param.bits);
        const uint32_t guess = static_cast<uint32_t>(param.ValueToRaw(typed, imperial));
        for (uint32_t r : {guess - 1, guess, guess + 1}) {
            const float v = param.RawToValue(r & mask, imperial);
            if (std::isfinite(v))
                candidates.push_back({r & mask, v});
        }
    }
    // The nearest; a tie goes away from zero.
    RawValue best = candidates.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const RawValue& candidate : candidates) {
        const double distance = std::fabs(double(candidate.value) - typed);
        if (distance < bestDistance ||
            (distance == bestDistance && std::fabs(candidate.value) > std::fabs(best.value))) {
            best = candidate;
            bestDistance = distance;
        }
    }
    result.value = best.value;
    result.raw = static_cast<int32_t>(best.raw);
    result.fit = bestDistance <= Nearness(range.step, best.value) ? TypedValueFit::Exact : TypedValueFit::Rounded;
    return result;
}

std::string FormatStepValue(float value, float step, int decimals)
{
    if (!std::isfinite(value))
        return ShortestDecimal(value, decimals);
    const double near = double(step) * STEP_FRACTION_NEAR;
    for (int told = std::max(decimals, 0); step > 0.0f && told <= MAX_TOLD_DECIMALS; ++told) {
        std::string text = FormatDecimal(value, told);
        double shown = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), shown);
        if (std::fabs(shown - value) <= near) {
            if (shown == 0.0 && text.front() == '-')
                text.erase(0, 1);  // no "-0.0"
            return text;
        }
    }
    return ShortestDecimal(value == 0.0f ? 0.0f : value, decimals);
}
