// The readable text form: reading it back gives the same database, and bad
// input is refused with the line and the reason.
#include <gtest/gtest.h>

#include <sstream>

#include "definitions/DefinitionText.h"
#include "tests/support/EmbeddedDefinitions.h"

namespace {

// Writes the database into a string with WriteDefinitionText, so the tests can compare databases
// by comparing their text. Two databases that give the same text agree in every field the writer
// emits.
std::string Text(const DefinitionDatabase& db)
{
    std::ostringstream out;
    WriteDefinitionText(out, db);
    return out.str();
}

TEST(DefinitionTextTest, EmbeddedDatabaseSurvivesTheTextForm)
{
    // The embedded database is written, read back and written again. Equal text at both ends shows
    // that the reader loses nothing the writer emits.
    const std::string text = Text(EmbeddedDatabase());
    DefinitionDatabase reread;
    std::string error;
    // ASSERT rather than EXPECT, because the comparisons that follow are meaningless for a
    // database that failed to read. The error string carries the reader's message into the failure
    // output.
    ASSERT_TRUE(ReadDefinitionText(text, reread, error)) << error;
    EXPECT_EQ(Text(reread), text);
    // Names are written in full inside quotes, including the parenthesis and the slash this one
    // holds.
    EXPECT_NE(text.find("name=\"Error 45 - Pressure Sensor / Pressure Exchange Solenoid Valve (\""), std::string::npos);
    // A group's members are written as parameter indices, each followed by a comment naming the
    // parameter, with later members on indented lines.
    EXPECT_NE(text.find("members=0,  # Engine Speed\n    70,  # Engine Speed (Coarse)"), std::string::npos)
        << "group members carry their names";
}

TEST(DefinitionTextTest, AwkwardTextsAndValuesRoundTrip)
{
    DefinitionDatabase db;
    // Only one unit is added, so `&db.units.front()` taken later stays valid while the test runs.
    UnitDef& unit = db.units.emplace_back();
    unit.metricName = u"\u00B0C";
    // The coefficients cover a tiny value, negative zero, a value near the float maximum and a
    // whole number. They must be written so that reading gives back the same floats, which is
    // checked later and again through the text comparison.
    unit.coefficients = {-14.695974f, 0.145038f, 1e-30f, -0.0f, 3.4e38f, 7};
    VehicleDef& vehicle = db.vehicles.emplace_back();
    // The name holds a quote, a backslash and a '#' that must not start a comment once written.
    vehicle.name = u"quote \" backslash \\ # not a comment";
    // The description holds control characters, a character outside the 16-bit range and a lone
    // surrogate. Each must be escaped so that the reread UTF-16 text is the same.
    vehicle.description = u"line\nbreak\ttab\r\u0001 \U0001F697 lone \xD800 end";
    ModuleDef& module = vehicle.modules.emplace_back();
    // This value does not fit a signed 32-bit integer, so the field must round-trip as unsigned.
    module.reservedA = 0xCDCDCDCD;
    ParameterDef& p = module.parameters.emplace_back();
    // The address of -1 and a mask of INT32_MIN test the ends of the signed range.
    p.address = -1;
    p.mask = INT32_MIN;
    p.unit = &db.units.front();
    // A group may list the same parameter twice, and both entries must survive.
    module.groups.push_back({u"g", {&p, &p}});
    // A trouble code with null references in its first two places must still be written in a form
    // the reader accepts back.
    module.troubleCodes.push_back({nullptr, nullptr, &p});
    module.namedValues.push_back({u"nv", -5, 7});
    module.memoryMaps.reserve(2);  // `map` stays valid when the second comes
    MemoryMapDef& map = module.memoryMaps.emplace_back();
    // The labels include an empty one and one holding a comma, which must not be read as a list
    // separator.
    map.rowLabels = {u"", u"a,b"};
    map.columnLabels = {u"\"x\""};
    map.cell = &p;
    // A map with no rows and no columns must still round-trip.
    module.memoryMaps.emplace_back().name = u"no rows, no columns";

    const std::string text = Text(db);
    DefinitionDatabase reread;
    std::string error;
    // The written text is printed on failure, so the line the reader names can be found.
    ASSERT_TRUE(ReadDefinitionText(text, reread, error)) << error << "\n" << text;
    EXPECT_EQ(Text(reread), text);
    const VehicleDef& v = reread.vehicles.front();
    EXPECT_EQ(v.name, vehicle.name);
    EXPECT_EQ(v.description, vehicle.description);
    const ModuleDef& m = v.modules.front();
    EXPECT_EQ(m.reservedA, 0xCDCDCDCDu);
    EXPECT_EQ(m.parameters.front().address, -1);
    EXPECT_EQ(m.parameters.front().mask, INT32_MIN);
    // After reading, the unit reference points into the reread database's own units, not into the
    // original's.
    EXPECT_EQ(m.parameters.front().unit, &reread.units.front());
    EXPECT_EQ(reread.units.front().coefficients, unit.coefficients);
    EXPECT_EQ(m.memoryMaps.front().rowLabels, map.rowLabels);
    EXPECT_EQ(m.memoryMaps.front().columnLabels, map.columnLabels);
    EXPECT_EQ(m.namedValues.front().value1, -5);
}

// The embedded definitions are within the limits a user's file is held to.
TEST(DefinitionTextTest, EmbeddedTextMeetsTheLimits)
{
    const std::string text = Text(EmbeddedDatabase());
    DefinitionDatabase reread;
    DefinitionTextError error;
    // DefinitionTextCheck::Limits adds the checks a user's file gets. This overload reports
    // through DefinitionTextError, with the line and the message kept apart.
    ASSERT_TRUE(ReadDefinitionText(text, reread, error, DefinitionTextCheck::Limits)) << error.line << ": " << error.message;
    EXPECT_EQ(Text(reread), text);
    // The embedded map is written with rows=11 and columns=16, and its row labels follow on an
    // indented line.
    EXPECT_NE(text.find("rows=11 columns=16\n  rowLabels=\"42\","), std::string::npos);
}

TEST(DefinitionTextTest, DefaultsReferencesAndTroubleCodeDescriptions)
{
    // Hand-written text that leans on the defaults. The first parameter gives no bits or decimals,
    // one unit is referred to by metricName and the other by index 0, and the second record is
    // continued on indented lines after a comment. The troubleCode record then links current=0
    // with history=1.
    const std::string text =
        "unit metricName=\"kPa\" imperialName=\"psig\" scale=0.145038\n"
        "vehicle name=\"V\"\n"
        "module name=\"ECU\"  # comment\n"
        "parameter name=\"current\" description=\"Fault.\" unit=\"kPa\"\n"
        "parameter index=1 name=\"history\" description=\"replaced\"\n"
        "  # a comment line inside a record\n"
        "  unit=0 flags=0x1\n"
        "troubleCode current=0 extra=none history=1\n";
    DefinitionDatabase db;
    std::string error;
    ASSERT_TRUE(ReadDefinitionText(text, db, error)) << error;
    const ModuleDef& module = db.vehicles.front().modules.front();
    const ParameterDef& current = module.parameters.front();
    // These are the values a parameter gets when bits and decimals are not given.
    EXPECT_EQ(current.bits, 8);
    EXPECT_EQ(current.decimals, 2);
    EXPECT_EQ(current.unit, &db.units.front());
    EXPECT_EQ(db.units.front().imperialName, u"psig");
    // scale=0.145038 leaves coefficients[0] at 0.
    EXPECT_EQ(db.units.front().coefficients[0], 0.0f);
    // The history parameter ends with the current parameter's description, "Fault.", not its own
    // "replaced". The troubleCode record is what brings this about.
    EXPECT_EQ(module.parameters.back().description, u"Fault.");
    // flags=0x1 reads as PARAM_BOOLEAN.
    EXPECT_EQ(module.parameters.back().flags, PARAM_BOOLEAN);
}

// Each case pairs a bad text with the exact message expected, written as "line: reason".
struct BadText {
    const char* text;
    const char* error;
};

class DefinitionTextErrorTest : public testing::TestWithParam<BadText> {};

// The std::string overload gives the line number and the reason joined in one message.
TEST_P(DefinitionTextErrorTest, NamesTheLineAndTheFault)
{
    DefinitionDatabase db;
    std::string error;
    EXPECT_FALSE(ReadDefinitionText(GetParam().text, db, error));
    EXPECT_EQ(error, GetParam().error);
}

#define PREFIX "vehicle name=\"V\"\nmodule name=\"ECU\"\n"

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionTextErrorTest, testing::Values(
    BadText{"vehicle name=\"V\"\nwidget name=\"x\"\n", "2: unknown record 'widget'"},
    BadText{"# comment\n  indented first line\n", "2: indented line before any record"},
    BadText{"\"vehicle\"\n", "1: unknown record '\"vehicle\"'"},
    BadText{"vehicle nmae=\"V\"\n", "1: unknown field 'nmae' in vehicle"},
    BadText{"vehicle name=\"V\" name=\"W\"\n", "1: field 'name' given twice"},
    BadText{"vehicle name=V\n", "1: field 'name' needs a quoted text"},
    BadText{"vehicle name=\"V\n", "1: text without closing quote"},
    BadText{"vehicle name=\"\\q\"\n", "1: unknown escape '\\q'"},
    BadText{"vehicle name=\"\\u12\"\n", "1: \\u needs four hex digits"},
    BadText{"vehicle name=\"\\u0000\"\n", "1: a text cannot hold \\u0000"},
    BadText{"vehicle name=\"\xC3\x28\"\n", "1: text is not valid UTF-8"},
    BadText{"vehicle name\n", "1: expected name=value, found 'name'"},
    BadText{"vehicle protocol=four\n", "1: field 'protocol' needs an integer from -2147483648 to 2147483647, not 'four'"},
    BadText{"vehicle protocol=2147483648\n",
            "1: field 'protocol' needs an integer from -2147483648 to 2147483647, not '2147483648'"},
    BadText{"module name=\"ECU\"\n", "1: module outside a vehicle"},
    BadText{"vehicle name=\"V\"\nparameter name=\"p\"\n", "2: parameter outside a module"},
    BadText{PREFIX "parameter index=1 name=\"p\"\n", "3: parameter index 1 out of order: this is parameter 0"},
    BadText{PREFIX "parameter name=\"p\" scale=fast\n", "3: field 'scale' needs a number, not 'fast'"},
    BadText{PREFIX "parameter name=\"p\" spare=1,2\n", "3: field 'spare' takes three numbers"},
    BadText{PREFIX "parameter name=\"p\" unit=\"kPa\"\n",
            "3: field 'unit' names \"kPa\", which no unit defined so far has as its metricName"},
    BadText{PREFIX "parameter name=\"p\" unit=3\n", "3: field 'unit' refers to unit 3, which is not defined (yet)"},
    BadText{PREFIX "parameter name=\"p\"\ngroup name=\"g\" members=0,1\n",
            "4: field 'members' refers to parameter 1, which the module does not have (yet)"},
    BadText{PREFIX "group name=\"g\" members=none\n",
            "3: field 'members' needs an integer from 0 to 2147483647, not 'none'"},
    BadText{PREFIX "troubleCode current=0\n",
            "3: field 'current' refers to parameter 0, which the module does not have (yet)"},
    BadText{PREFIX "memoryMap name=\"m\" cell=1,2\n", "3: field 'cell' takes one value"},
    BadText{PREFIX "memoryMap name=\"m\" rows=1 columns=0 columnLabels=\"a\"\n",
            "3: memoryMap 'm' has rows=1 but 0 rowLabels"}));

#undef PREFIX

}  // namespace
