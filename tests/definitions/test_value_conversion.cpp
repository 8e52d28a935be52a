// Raw values to engineering values and back, with the parameters and units
// of the embedded definitions, and the lenient number parser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/CommaLocale.h"
#include "tests/support/EmbeddedDefinitions.h"

namespace {

const ParameterDef& Param(const char16_t* name)
{
    // Looks a parameter up by name in the first embedded module.
    const ParameterDef* p = FindParameter(FirstEmbeddedModule(), name);
    // Throwing makes gtest report a failure instead of dereferencing null.
    if (!p)
        throw std::runtime_error("no embedded parameter of that name");
    return *p;
}

struct RawCase {
    const char16_t* parameter;
    uint32_t raw;
    bool imperial;
    float expected;
};

class RawToValueTest : public testing::TestWithParam<RawCase> {};

TEST_P(RawToValueTest, GivesTheSinglePrecisionValue)
{
    const RawCase& c = GetParam();
    // EXPECT_EQ on floats, so the result must match to the last bit.
    EXPECT_EQ(Param(c.parameter).RawToValue(c.raw, c.imperial), c.expected);
}

// Engine Speed raw 200 gives 5000, so 25 per count. Spark Advance Trim 246 is -10 as a signed byte
// and 0.25 per count gives -2.5, while 128 is -128 and gives -32. Vehicle Speed in imperial is the
// product rounded once to float.
INSTANTIATE_TEST_SUITE_P(Embedded, RawToValueTest, testing::Values(
    RawCase{u"Coolant Temperature", 140, false, 90.0f},
    RawCase{u"Coolant Temperature", 140, true, 194.0f},
    RawCase{u"Coolant Temperature", 50, false, 0.0f},
    RawCase{u"Coolant Temperature", 50, true, 32.0f},
    RawCase{u"Vehicle Speed", 0, true, 0.0f},
    RawCase{u"Vehicle Speed", 100, true, static_cast<float>(100.0 * double(0.621371f))},
    RawCase{u"Engine Speed", 200, false, 5000.0f},
    RawCase{u"Engine Speed", 0x1C8, false, 5000.0f},  // only the low 8 bits count
    RawCase{u"Spark Advance Trim", 246, false, -2.5f},
    RawCase{u"Spark Advance Trim", 127, false, 31.75f},
    RawCase{u"Spark Advance Trim", 128, false, -32.0f},
    RawCase{u"Test Mode Connector", 0x20, false, 0.0f},
    RawCase{u"Test Mode Connector", 0x00, false, 1.0f},
    RawCase{u"Test Mode Connector", 0x00, true, 1.0f},  // booleans ignore units
    RawCase{u"4EAT Mode", 0x40, false, 1.0f},
    RawCase{u"4EAT Mode", 0xBF, false, 0.0f},
    RawCase{u"Barometric Pressure", 132, false, 99.10004f},
    RawCase{u"Error 13 - Cam Angle Sensor (History)", 0xFF, false, 0.0f},
    RawCase{u"Error 13 - Cam Angle Sensor (History)", 0x00, false, 0.0f}));

TEST(RawToValueTest, BarometricPressureInImperialUnits)
{
    const float psig = Param(u"Barometric Pressure").RawToValue(132, true);
    EXPECT_NEAR(psig, -0.3227f, 0.00005f);
    // The metric value is rounded to single precision before the unit applies.
    const double metric = static_cast<float>(132.0 * double(1.041667f) + double(-38.4f));
    // 99.10004 x 0.145038 - 14.695974 is about -0.3227. Computing it in double and rounding once
    // reproduces the result exactly.
    EXPECT_EQ(psig, static_cast<float>(metric * double(0.145038f) + double(-14.695974f)));
}

// A read brings back one reply per byte and at least one; a write covers whole bytes only.
TEST(ParameterWidth, ByteCountsOfReadsAndWrites)
{
    struct Case {
        int32_t bits;
        int32_t readBytes;
        int32_t writeBytes;
    };
    // Read bytes are bits / 8 rounded up, with a minimum of one. Write bytes are bits / 8 rounded
    // down, so 9 bits read 2 bytes but write 1.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{7, 1, 0}, Case{8, 1, 1}, Case{9, 2, 1}, Case{16, 2, 2},
                          Case{24, 3, 3}, Case{32, 4, 4}}) {
        ParameterDef p;
        p.bits = c.bits;
        EXPECT_EQ(p.ReadByteCount(), c.readBytes) << "bits " << c.bits;
        EXPECT_EQ(p.WriteByteCount(), c.writeBytes) << "bits " << c.bits;
    }
}

TEST(RawToValueTest, EveryWidthKeepsItsLowBits)
{
    for (int32_t bits = 1; bits <= 32; ++bits) {
        ParameterDef p;
        p.bits = bits;
        p.coefficients[1] = 1.0f;
        // The value with all its low bits set, 2^bits - 1; for example, 255 for 8 bits.
        const double expected = bits == 32 ? 4294967295.0 : std::ldexp(1.0, bits) - 1.0;
        EXPECT_EQ(p.RawToValue(0xFFFFFFFFu, false), static_cast<float>(expected)) << "bits " << bits;

        p.flags = PARAM_SIGNED;
        // Beyond 24 bits the unsigned value is rounded to single precision
        // before the sign is applied, so only narrower widths give exactly -1.
        if (bits <= 24) {
            EXPECT_EQ(p.RawToValue(0xFFFFFFFFu, false), -1.0f) << "signed, bits " << bits;
        }
        // Writing -1 sets all the low bits, 2^bits - 1, which for 32 bits is the int32 value -1.
        EXPECT_EQ(p.ValueToRaw(-1.0f, false), bits == 32 ? -1 : static_cast<int32_t>(expected)) << "bits " << bits;
    }
}

TEST(RawToValueTest, ReciprocalTermsUseTheUnsignedRaw)
{
    UnitDef unit;
    unit.coefficients = {0, 1, 100, 0, 0, 0};
    ParameterDef p;
    p.coefficients = {0, 1, 8, 0, 0, 0};
    p.unit = &unit;
    // The third coefficient is divided by the value it applies to. Raw 4 gives 4 + 8 / 4 = 6, and
    // in imperial 6 + 100 / 6.
    EXPECT_EQ(p.RawToValue(0, false), 0.0f) << "no division by a zero raw value";
    EXPECT_EQ(p.RawToValue(4, false), 6.0f);
    EXPECT_EQ(p.RawToValue(4, true), static_cast<float>(6.0 + 100.0 / 6.0));
    EXPECT_EQ(p.RawToValue(0, true), 0.0f) << "no division by a zero value";
}

TEST(RawToValueTest, ParameterWithoutUnitIsNeverConverted)
{
    ParameterDef p;
    p.coefficients[1] = 2.0f;
    // Without a unit the imperial flag has no effect, so 21 x 2 = 42 in both directions.
    EXPECT_EQ(p.RawToValue(21, true), 42.0f);
    EXPECT_EQ(p.ValueToRaw(42.0f, true), 21);
}

struct WriteCase {
    const char16_t* parameter;
    float value;
    bool imperial;
    int32_t expected;
};

class ValueToRawTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ValueToRawTest, TruncatesAndWrapsToTheWidth)
{
    const WriteCase& c = GetParam();
    EXPECT_EQ(Param(c.parameter).ValueToRaw(c.value, c.imperial), c.expected);
}

// Writing divides by the scale and truncates toward zero. 50 / 6.25 = 8 and 52 / 6.25 = 8.32 both
// give 8. 1600 gives 256, which an 8-bit width wraps to 0. -10 is stored as 246. Any nonzero
// boolean value sets the mask bit.
INSTANTIATE_TEST_SUITE_P(Embedded, ValueToRawTest, testing::Values(
    WriteCase{u"Octane Factor", 50.0f, false, 8},
    WriteCase{u"Octane Factor", 52.0f, false, 8},
    WriteCase{u"Octane Factor", 1600.0f, false, 0},  // 256 wraps to 0
    WriteCase{u"Spark Advance Trim", -2.5f, false, 246},
    WriteCase{u"Spark Advance Trim", -2.4f, false, 247},  // -9.6 truncates to -9
    WriteCase{u"Fuel Trim (Full Throttle)", 7.8f, false, 9},  // 9.98... truncates
    WriteCase{u"Coolant Temperature", 194.0f, true, 140},
    WriteCase{u"Coolant Temperature", 90.0f, false, 140},
    WriteCase{u"Test Mode Connector", 0.0f, false, 0},
    WriteCase{u"Test Mode Connector", 0.5f, false, 0x20},
    WriteCase{u"Test Mode Connector", -1.0f, false, 0x20}));

TEST(ValueToRawTest, ValuesOutsideThirtyTwoBitsWrapInsteadOfBeingUndefined)
{
    ParameterDef p;
    p.bits = 32;
    p.coefficients[1] = 1.0f;
    // 3e9 does not fit in an int32, so it comes back as the same 32 bits read as signed.
    EXPECT_EQ(p.ValueToRaw(3.0e9f, false), static_cast<int32_t>(3000000000u));
    // 2^32 + 512 wraps modulo 2^32 to 512.
    EXPECT_EQ(p.ValueToRaw(4294967296.0f + 512.0f, false), 512);
    EXPECT_EQ(p.ValueToRaw(std::numeric_limits<float>::infinity(), false), 0);
    EXPECT_EQ(p.ValueToRaw(std::numeric_limits<float>::quiet_NaN(), false), 0);
    p.coefficients[1] = 0.0f;  // a zero scale divides to infinity
    EXPECT_EQ(p.ValueToRaw(5.0f, false), 0);
}

struct ParseCase {
    const char16_t* text;
    float expected;
};

class ParseDecimalTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDecimalTest, ParsesLeniently)
{
    EXPECT_EQ(ParseDecimal(GetParam().text), GetParam().expected) << std::u16string(GetParam().text).size();
}

// Characters other than digits, the point and the minus are skipped, so "1,5" is 15, "2e3" is 23
// and " 9 9 " is 99. Only the first point starts the fraction, so "1.2.3" is 1.23, and a second
// minus does not cancel the first.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDecimalTest, testing::Values(
    ParseCase{u"", 0.0f},
    ParseCase{u"abc", 0.0f},
    ParseCase{u"42", 42.0f},
    ParseCase{u"-1.5", -1.5f},
    ParseCase{u"1.5-", -15.0f},   // the minus replaces the fraction's scale
    ParseCase{u"1,5", 15.0f},
    ParseCase{u"2e3", 23.0f},
    ParseCase{u"+7", 7.0f},
    ParseCase{u" 9 9 ", 99.0f},
    ParseCase{u"1.2.3", 1.23f},
    ParseCase{u"0.1", 0.1f},
    ParseCase{u"99.1", 99.1f},
    ParseCase{u"--3", -3.0f},
    ParseCase{u"2.50000000000", 2.5f},  // more fraction digits than a 32-bit divisor holds
    ParseCase{u"0.0000000001", 1e-10f}));

TEST(ParseDecimalTest, OverlongNumbersGiveInfinityOrZeroNeverNaN)
{
    const DefString digits(60, u'9');
    EXPECT_EQ(ParseDecimal(digits), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseDecimal(u"-" + digits), -std::numeric_limits<float>::infinity());
    // The digits and the divisor both overflow to infinity, and the parser returns 0 there rather
    // than NaN.
    EXPECT_EQ(ParseDecimal(u"1." + DefString(400, u'0')), 0.0f) << "infinity over infinity";
}

}  // namespace

struct FormatCase {
    float value;
    int decimals;
};

// The printf rule in the C locale is the reference; FormatDecimal must give
// the same bytes under a comma locale.
TEST(FormatDecimalTest, MatchesPrintfInTheCLocaleWhateverTheProcessLocale)
{
    // For 12.5 with -1 decimals, printf treats a negative precision as absent and writes six
    // digits, 12.500000.
    const FormatCase cases[] = {{4.6875f, 2}, {2500.0f, 0}, {-1.0f, 1}, {0.125f, 2}, {0.375f, 2}, {-0.06f, 1},
                                {1.0f, 0},    {2.5f, 0},    {3.5f, 0},  {1e20f, 3},  {12.5f, -1}, {0.1f, 30}};
    // The references are taken before the locale switch, so they use the C locale's decimal point.
    std::vector<std::string> reference;
    for (const FormatCase& c : cases) {
        char text[128];
        std::snprintf(text, sizeof text, "%.*f", c.decimals, static_cast<double>(c.value));
        reference.emplace_back(text);
    }
    CCommaLocale comma;
    // The test is skipped when the process cannot switch to a comma locale.
    if (!comma.IsActive())
        GTEST_SKIP() << CCommaLocale::MISSING;
    char probe[16];
    // Formatting with printf itself proves the switch took effect.
    std::snprintf(probe, sizeof probe, "%.1f", 4.5);
    ASSERT_STREQ(probe, "4,5") << "the locale switch did not take";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FormatDecimal(cases[i].value, cases[i].decimals), reference[i])
            << cases[i].value << " with " << cases[i].decimals << " decimals";
}

// printf writes "-0.0" for a small negative value; nobody reads that as a
// measurement ("Barometric Pressure" a hair under one atmosphere, in psig).
TEST(FormatDecimalTest, AValueThatRoundsToZeroHasNoSign)
{
    const FormatCase cases[] = {{-0.0f, 2}, {-0.02f, 1}, {-0.4f, 0}, {-0.004f, 2}};
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatDecimal(c.value, c.decimals), c.decimals == 0 ? "0" : "0." + std::string(c.decimals, '0'))
            << c.value;
    // -0.05f is slightly larger than 0.05 in magnitude, so it rounds away from zero to -0.1 and
    // keeps its sign.
    EXPECT_EQ(FormatDecimal(-0.05f, 1), "-0.1");
    // "Barometric Pressure" at raw 134 reads -0.0207 psig.
    EXPECT_EQ(FormatDecimal(-0.0207f, 1), "0.0");
}

TEST(FormatDecimalTest, DigitsBeyondAFloatsExactValueAreZeros)
{
    const std::string text = FormatDecimal(0.5f, 200);
    // 0.5 is exact in binary, so every digit after the 5 is a zero.
    EXPECT_EQ(text, "0.5" + std::string(199, '0'));
}
