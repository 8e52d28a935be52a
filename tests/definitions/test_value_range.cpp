// What a parameter's raw can hold once converted, and what a typed value
// becomes before it is written: over every writeable parameter and every map
// cell of the embedded definitions, in both unit systems, and for the shapes
// of conversion the embedded data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "definitions/TextEncoding.h"
#include "definitions/ValueRange.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/EmbeddedDefinitions.h"

namespace {

const char* FitName(TypedValueFit fit)
{
    switch (fit) {
    case TypedValueFit::OutOfRange:
        return "out of range";
    case TypedValueFit::Exact:
        return "exact";
    case TypedValueFit::Rounded:
        return "rounded";
    }
    return "?";
}

// Every parameter a user can write: the writeable ones and the cells of
// every memory map, of every embedded vehicle.
std::vector<const ParameterDef*> WrittenParameters()
{
    std::set<const ParameterDef*> found;
    for (const VehicleDef& vehicle : EmbeddedDatabase().vehicles)
        for (const ModuleDef& module : vehicle.modules) {
            for (const ParameterDef& p : module.parameters)
                if (p.flags & PARAM_WRITEABLE)
                    found.insert(&p);
            for (const MemoryMapDef& map : module.memoryMaps)
                if (map.cell)
                    found.insert(map.cell);
        }
    return {found.begin(), found.end()};
}

// Every numeric parameter whose unit converts in imperial mode, as if the
// user could write it: where a typed °F, mph, lb/hr or psig value lands.
std::vector<const ParameterDef*> ImperialParameters()
{
    std::vector<const ParameterDef*> found;
    for (const VehicleDef& vehicle : EmbeddedDatabase().vehicles)
        for (const ModuleDef& module : vehicle.modules)
            for (const ParameterDef& p : module.parameters)
                if (!(p.flags & PARAM_BOOLEAN) && p.unit && p.unit->metricName != p.unit->imperialName)
                    found.push_back(&p);
    return found;
}

// The values of all raws of an 8-bit parameter, lowest first.
std::vector<float> SortedValues(const ParameterDef& p, bool imperial)
{
    std::vector<float> values;
    for (uint32_t raw = 0; raw < 256; ++raw)
        values.push_back(p.RawToValue(raw, imperial));
    std::sort(values.begin(), values.end());
    return values;
}

// The checks every written parameter passes: each value a raw holds comes
// back as exactly that raw; both ends are exact, one step beyond each is
// refused; halfway between two steps rounds to the nearer of them.
void CheckFitsItsRaws(const ParameterDef& p, bool imperial)
{
    SCOPED_TRACE(ToUtf8(p.name) + (imperial ? " (imperial)" : " (metric)"));
    ASSERT_EQ(p.bits, 8);
    const ValueRange range = GetValueRange(p, imperial);
    const std::vector<float> values = SortedValues(p, imperial);
    EXPECT_EQ(range.lowest, values.front());
    EXPECT_EQ(range.highest, values.back());
    ASSERT_GT(range.step, 0.0f);

    for (uint32_t raw = 0; raw < 256; ++raw) {
        const float value = p.RawToValue(raw, imperial);
        const TypedValue typed = FitTypedValue(p, value, imperial);
        ASSERT_EQ(typed.fit, TypedValueFit::Exact) << raw << " " << value << ": " << FitName(typed.fit);
        ASSERT_EQ(typed.raw, static_cast<int32_t>(raw)) << value;
        ASSERT_EQ(typed.value, value);
        // Typing the value as the user is told it gives the same raw.
        const std::string told = FormatStepValue(value, range.step, p.decimals);
        const TypedValue retyped = FitTypedValue(p, ParseDecimal(*FromUtf8(told)), imperial);
        ASSERT_EQ(retyped.fit, TypedValueFit::Exact) << told << ": " << FitName(retyped.fit);
        ASSERT_EQ(retyped.raw, static_cast<int32_t>(raw)) << told;
    }

    for (const float beyond : {range.lowest - range.step, range.highest + range.step}) {
        const TypedValue typed = FitTypedValue(p, beyond, imperial);
        EXPECT_EQ(typed.fit, TypedValueFit::OutOfRange) << beyond << ": " << FitName(typed.fit);
    }

    for (std::size_t i = 1; i < values.size(); ++i) {
        const float below = values[i - 1];
        const float above = values[i];
        const float halfway = static_cast<float>((double(below) + above) / 2);
        const TypedValue typed = FitTypedValue(p, halfway, imperial);
        ASSERT_EQ(typed.fit, TypedValueFit::Rounded) << halfway << ": " << FitName(typed.fit);
        ASSERT_TRUE(typed.value == below || typed.value == above) << halfway << " became " << typed.value;
        EXPECT_LE(std::fabs(double(typed.value) - halfway),
                  std::min(std::fabs(double(below) - halfway), std::fabs(double(above) - halfway)));
        // The raw written reads back as the value the user was told.
        EXPECT_EQ(p.RawToValue(static_cast<uint32_t>(typed.raw), imperial), typed.value);
    }
}

}  // namespace

TEST(ValueRange, EveryWrittenParameterOfTheEmbeddedDefinitions)
{
    const std::vector<const ParameterDef*> params = WrittenParameters();
    // Three writeable parameters and the cells of three maps.
    ASSERT_GE(params.size(), 6u);
    for (const ParameterDef* p : params)
        for (bool imperial : {false, true})
            CheckFitsItsRaws(*p, imperial);
}

// ValueToRaw truncates (x - offset) / scale: a value typed in °F exactly as
// the list shows it may land a hair below its raw and be written one lower.
TEST(ValueRange, ImperialValuesComeBackAsTheirOwnRaw)
{
    const std::vector<const ParameterDef*> params = ImperialParameters();
    ASSERT_FALSE(params.empty());
    for (const ParameterDef* p : params)
        CheckFitsItsRaws(*p, true);
}

TEST(ValueRange, SparkAdvanceTrimAndOctaneFactor)
{
    const ParameterDef& trim = *FindParameter(FirstEmbeddedModule(), u"Spark Advance Trim");
    const ValueRange range = GetValueRange(trim, false);
    EXPECT_EQ(range.lowest, -32.0f);
    EXPECT_EQ(range.highest, 31.75f);
    EXPECT_EQ(range.step, 0.25f);
    EXPECT_EQ(FormatStepValue(range.lowest, range.step, trim.decimals), "-32.0");
    EXPECT_EQ(FormatStepValue(range.highest, range.step, trim.decimals), "31.75");

    const ParameterDef& octane = *FindParameter(FirstEmbeddedModule(), u"Octane Factor");
    struct Case {
        const ParameterDef& p;
        float typed;
        TypedValueFit fit;
        float value;
        int32_t raw;
    };
    const Case cases[] = {
        {trim, 99.0f, TypedValueFit::OutOfRange, 0.0f, 0},  // 396 steps do not fit a signed byte
        {trim, 32.0f, TypedValueFit::OutOfRange, 0.0f, 0},
        {trim, -32.25f, TypedValueFit::OutOfRange, 0.0f, 0},
        {trim, 1.1f, TypedValueFit::Rounded, 1.0f, 4},
        {trim, 12.5f, TypedValueFit::Exact, 12.5f, 50},
        {trim, -2.5f, TypedValueFit::Exact, -2.5f, 246},
        {trim, -32.0f, TypedValueFit::Exact, -32.0f, 128},
        {trim, 31.75f, TypedValueFit::Exact, 31.75f, 127},
        // A tie goes away from zero, on both sides of it.
        {trim, 1.125f, TypedValueFit::Rounded, 1.25f, 5},
        {trim, -1.125f, TypedValueFit::Rounded, -1.25f, 251},
        {trim, -0.1f, TypedValueFit::Rounded, 0.0f, 0},
        {octane, 52.0f, TypedValueFit::Rounded, 50.0f, 8},
        {octane, 55.0f, TypedValueFit::Rounded, 56.25f, 9},  // ValueToRaw truncates it to 8
        {octane, 100.0f, TypedValueFit::Exact, 100.0f, 16},
        {octane, 1593.75f, TypedValueFit::Exact, 1593.75f, 255},
        {octane, 1600.0f, TypedValueFit::OutOfRange, 0.0f, 0},
        {octane, -1.0f, TypedValueFit::OutOfRange, 0.0f, 0},
        {octane, std::numeric_limits<float>::infinity(), TypedValueFit::OutOfRange, 0.0f, 0},
        {octane, std::numeric_limits<float>::quiet_NaN(), TypedValueFit::OutOfRange, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.p.name) + " " + std::to_string(c.typed));
        const TypedValue typed = FitTypedValue(c.p, c.typed, false);
        EXPECT_EQ(typed.fit, c.fit) << FitName(typed.fit);
        if (c.fit != TypedValueFit::OutOfRange) {
            EXPECT_EQ(typed.value, c.value);
            EXPECT_EQ(typed.raw, c.raw);
        }
    }
}

// A typed value a float step off an end, as the parser may land on the text
// of an end with many digits, is still that end.
TEST(ValueRange, TheShownTextOfAnEndIsThatEnd)
{
    for (const ParameterDef* p : WrittenParameters())
        for (bool imperial : {false, true}) {
            const ValueRange range = GetValueRange(*p, imperial);
            for (const float end : {range.lowest, range.highest}) {
                const std::string text = FormatStepValue(end, range.step, p->decimals);
                SCOPED_TRACE(ToUtf8(p->name) + " " + text);
                for (const float typed : {end, std::nextafter(end, -1e30f), std::nextafter(end, 1e30f)}) {
                    const TypedValue fit = FitTypedValue(*p, typed, imperial);
                    EXPECT_EQ(fit.fit, TypedValueFit::Exact) << FitName(fit.fit);
                    EXPECT_EQ(fit.value, end);
                }
                EXPECT_EQ(FitTypedValue(*p, ParseDecimal(*FromUtf8(text)), imperial).value, end);
            }
        }
}

// Shapes the embedded data does not have: a reciprocal (not monotonic, not
// evenly spaced), an inverted on/off flag, and a width too wide to list.
TEST(ValueRange, ReciprocalFlagAndWideConversions)
{
    ParameterDef period;  // value = 1000 / raw; raw 0 reads 0
    period.coefficients[1] = 0.0f;
    period.coefficients[2] = 1000.0f;
    const ValueRange periodRange = GetValueRange(period, false);
    EXPECT_EQ(periodRange.lowest, 0.0f);
    EXPECT_EQ(periodRange.highest, 1000.0f);
    EXPECT_GT(periodRange.step, 0.0f);
    EXPECT_LT(periodRange.step, 0.1f);  // near raw 255 the steps are fine
    TypedValue typed = FitTypedValue(period, 700.0f, false);  // 1000 (raw 1) and 500 (raw 2) around it
    EXPECT_EQ(typed.fit, TypedValueFit::Rounded);
    EXPECT_EQ(typed.raw, 2);
    EXPECT_EQ(typed.value, 500.0f);
    typed = FitTypedValue(period, 250.0f, false);
    EXPECT_EQ(typed.fit, TypedValueFit::Exact);
    EXPECT_EQ(typed.raw, 4);
    EXPECT_EQ(FitTypedValue(period, 1001.0f, false).fit, TypedValueFit::OutOfRange);

    ParameterDef closed;  // on while its bit is clear
    closed.flags = PARAM_BOOLEAN | PARAM_WRITEABLE;
    closed.mask = 0x20;
    closed.coefficients[1] = -1.0f;
    const ValueRange flagRange = GetValueRange(closed, false);
    EXPECT_EQ(flagRange.lowest, 0.0f);
    EXPECT_EQ(flagRange.highest, 1.0f);
    EXPECT_EQ(flagRange.step, 1.0f);
    EXPECT_EQ(FitTypedValue(closed, 1.0f, false).raw, 0);
    EXPECT_EQ(FitTypedValue(closed, 0.0f, false).raw, 0x20);
    EXPECT_EQ(FitTypedValue(closed, 2.0f, false).fit, TypedValueFit::OutOfRange);

    ParameterDef wide;  // 24 bits, signed, half a unit a step
    wide.bits = 24;
    wide.flags = PARAM_SIGNED;
    wide.coefficients[1] = 0.5f;
    const ValueRange wideRange = GetValueRange(wide, false);
    EXPECT_EQ(wideRange.lowest, -4194304.0f);
    EXPECT_EQ(wideRange.highest, 4194303.5f);
    EXPECT_EQ(wideRange.step, 0.5f);
    struct Case {
        float typed;
        TypedValueFit fit;
        int32_t raw;
    };
    for (const Case& c : {Case{1000.5f, TypedValueFit::Exact, 2001}, Case{1000.25f, TypedValueFit::Rounded, 2001},
                          Case{-1.0f, TypedValueFit::Exact, 0xFFFFFE}, Case{-4194304.0f, TypedValueFit::Exact, 0x800000},
                          Case{4194303.5f, TypedValueFit::Exact, 0x7FFFFF}, Case{4194304.0f, TypedValueFit::OutOfRange, 0}}) {
        SCOPED_TRACE(c.typed);
        typed = FitTypedValue(wide, c.typed, false);
        EXPECT_EQ(typed.fit, c.fit) << FitName(typed.fit);
        if (c.fit != TypedValueFit::OutOfRange) {
            EXPECT_EQ(typed.raw, c.raw);
        }
    }
}

TEST(ValueRange, ValuesAreToldWithTheDigitsTheirStepsNeed)
{
    struct Case {
        float value;
        float step;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {-32.0f, 0.25f, 1, "-32.0"},
        {31.75f, 0.25f, 1, "31.75"},
        {0.0f, 1.0f, 0, "0"},
        {-0.0f, 0.25f, 1, "0.0"},
        {-0.0001f, 6.25f, 1, "0.0"},
        {1593.75f, 6.25f, 0, "1593.75"},
        {100.0f, 6.25f, 0, "100"},
        {49.609375f, 0.390625f, 1, "49.609"},
        {-57.999996f, 1.8f, 0, "-58"},        // -50 °C in °F, as the float conversion gives it
        {99.2251f, 0.7813f, 1, "99.225"},
        {1.0f, 0.25f, 3, "1.000"},
        {0.5f, 0.0f, 2, "0.50"},              // a single value: its exact digits
        {1.0f / 3, 0.0f, 0, "0.33333334"},
        {1.0f / 3, 1e-12f, 0, "0.33333334"},  // finer than the digits told
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStepValue(c.value, c.step, c.decimals), c.text) << c.value;

    CCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << CCommaLocale::MISSING;
    EXPECT_EQ(FormatStepValue(31.75f, 0.25f, 1), "31.75");
}
