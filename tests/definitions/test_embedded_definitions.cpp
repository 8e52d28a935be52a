// The definitions blob compiled into the program: its size, counts and a
// sample of its texts and numbers, and that writing it again reproduces it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "definitions/EmbeddedResource.h"
#include "tests/support/EmbeddedDefinitions.h"

namespace {

// Copies the blob found under IDR_DEFINITIONS into a vector, so it can be compared with bytes read
// back from a file.
std::vector<uint8_t> EmbeddedBytes()
{
    const std::span<const uint8_t> blob = FindEmbeddedResource(IDR_DEFINITIONS);
    return {blob.begin(), blob.end()};
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes one for one with the blob, so the vectors can be compared
    // directly.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own file under the system temporary directory and deletes it when the object
// goes out of scope.
class TempPath {
public:
    // The random seed and the current test's name are part of the file name, so two tests, or two
    // runs with different seeds, use different files.
    explicit TempPath(const char* name)
        : m_path(std::filesystem::temp_directory_path() /
                 (std::string("vorneth-") + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name))
    {
    }
    // std::filesystem::remove returns false rather than failing when the file was never written,
    // for example after an early ASSERT.
    ~TempPath() { std::filesystem::remove(m_path); }
    std::string str() const { return m_path.string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

TEST(EmbeddedDefinitionsTest, BlobSizeAndCounts)
{
    // Size in bytes of the whole embedded blob; any edit to the embedded data changes it.
    EXPECT_EQ(EmbeddedBytes().size(), 119766u);
    DefinitionDatabase& db = EmbeddedDatabase();
    EXPECT_EQ(db.units.size(), 13u);
    // ASSERT rather than EXPECT, because the totals checked after the loop only add up with all
    // seven vehicles present.
    ASSERT_EQ(db.vehicles.size(), 7u);
    size_t parameters = 0, groups = 0, codes = 0, maps = 0;
    for (const VehicleDef& vehicle : db.vehicles) {
        EXPECT_EQ(vehicle.manufacturer, u"Subaru");
        EXPECT_EQ(vehicle.protocol, 4);
        ASSERT_EQ(vehicle.modules.size(), 1u);
        const ModuleDef& module = vehicle.modules.front();
        EXPECT_EQ(module.name, u"ECU");
        EXPECT_EQ(module.description, u"Engine Control Unit");
        EXPECT_EQ(module.reservedA, 0xCDCDCDCDu);
        EXPECT_EQ(module.reservedB, 65536u);
        EXPECT_TRUE(module.namedValues.empty());
        // This compares addresses, not contents, so only the vehicle object at the front is
        // exempt.
        if (&vehicle != &db.vehicles.front()) {
            EXPECT_TRUE(module.troubleCodes.empty() && module.memoryMaps.empty()) << "only the first vehicle has them";
        }
        parameters += module.parameters.size();
        groups += module.groups.size();
        codes += module.troubleCodes.size();
        maps += module.memoryMaps.size();
    }
    // Totals over all seven modules. The 22 trouble codes and 3 memory maps come from the first
    // vehicle alone, which the tests below inspect one by one.
    EXPECT_EQ(parameters, 151u);
    EXPECT_EQ(groups, 8u);
    EXPECT_EQ(codes, 22u);
    EXPECT_EQ(maps, 3u);
}

TEST(EmbeddedDefinitionsTest, VehiclesInOrder)
{
    const std::vector<std::pair<DefString, DefString>> expected = {
        {u"Legacy SS", u"2.2L Turbo EJ22T, 1991-1994"},
        {u"SVX (Alcyone)", u"3.3L EG33, 1992 - 1995"},
        {u"Legacy RS/GT", u"2.0L Turbo EJ20G, 1989 - 1993"},
        {u"Impreza WRX/STi", u"2.0L Turbo EJ20G, 1992 - 1996"},
        {u"Legacy 5MT, 1990 - 1991", u"2.2L, 5MT"},
        {u"Legacy 4EAT, 1990 - 1991", u"2.2L, 4EAT"},
        {u"Legacy, 1992 - 1994", u"2.2L"},
    };
    size_t i = 0;
    for (const VehicleDef& vehicle : EmbeddedDatabase().vehicles) {
        // Fails on an eighth vehicle instead of reading past the end of expected.
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(vehicle.name, expected[i].first);
        EXPECT_EQ(vehicle.description, expected[i].second);
        ++i;
    }
}

TEST(EmbeddedDefinitionsTest, UnitsWithTheirLabelsAndConversions)
{
    const auto& units = EmbeddedDatabase().units;
    // Pointers copied in iteration order let the checks below pick units by position.
    std::vector<const UnitDef*> byIndex;
    for (const UnitDef& unit : units)
        byIndex.push_back(&unit);
    ASSERT_EQ(byIndex.size(), 13u);
    EXPECT_EQ(byIndex[1]->metricName, u" ");
    EXPECT_EQ(byIndex[4]->metricName, u"\u00B0BTDC");
    EXPECT_EQ(byIndex[6]->metricName, u"\u00B0C");
    EXPECT_EQ(byIndex[6]->imperialName, u"\u00B0F");
    // Converting to imperial applies these as 32 + 1.8 x metric, so 90 °C gives 194 °F, as the
    // coolant temperature case in the conversion tests expects.
    EXPECT_EQ(byIndex[6]->coefficients, (std::array<float, 6>{32.0f, 1.8f, 0, 0, 0, 0}));
    EXPECT_EQ(byIndex[11]->Label(true), u"psig");
    // psig = -14.695974 + 0.145038 x kPa, so 99.1 kPa gives about -0.3227 psig, the barometric
    // pressure case in the conversion tests.
    EXPECT_EQ(byIndex[11]->coefficients, (std::array<float, 6>{-14.695974f, 0.145038f, 0, 0, 0, 0}));
    int converting = 0;
    for (const UnitDef* unit : byIndex)
        converting += unit->metricName != unit->imperialName;
    EXPECT_EQ(converting, 4);
}

TEST(EmbeddedDefinitionsTest, FirstVehicleParameters)
{
    ModuleDef& module = FirstEmbeddedModule();
    ASSERT_EQ(module.parameters.size(), 92u);

    // The raw reading becomes -38.4 + 1.041667 x raw kPa, so raw 132 gives about 99.1 kPa.
    const ParameterDef* p = module.GetParameter(19);
    EXPECT_EQ(p->name, u"Manifold Absolute Pressure");
    EXPECT_EQ(p->address, 0x00BE);
    EXPECT_EQ(p->decimals, 1);
    EXPECT_EQ(p->coefficients[0], -38.4f);
    EXPECT_EQ(p->coefficients[1], 1.041667f);
    EXPECT_EQ(p->unit->metricName, u"kPa");
    EXPECT_EQ(p->description, u"Used for boost control.");

    // The stored name is cut at 63 characters, which is why it ends in an open parenthesis.
    EXPECT_EQ(module.GetParameter(57)->name, u"Error 45 - Pressure Sensor / Pressure Exchange Solenoid Valve (");
    EXPECT_EQ(module.GetParameter(57)->name.size(), 63u);

    const ParameterDef* camHistory = module.GetParameter(29);
    EXPECT_EQ(camHistory->name, u"Error 13 - Cam Angle Sensor (History)");
    EXPECT_EQ(camHistory->bits, 8);
    // With mask 0 and a zero scale factor, this parameter reads as 0 for every raw value.
    EXPECT_EQ(camHistory->mask, 0);
    EXPECT_EQ(camHistory->coefficients[1], 0.0f);
    EXPECT_EQ(camHistory->description, u"No signal from cam angle sensor.");

    const ParameterDef* trim = module.GetParameter(71);
    EXPECT_EQ(trim->name, u"Fuel Trim (Full Throttle)");
    // Flags combine as a bit set. The signed flag is what makes raw 128 of Spark Advance Trim read
    // as a negative value in the conversion tests.
    EXPECT_EQ(trim->flags, PARAM_WRITEABLE | PARAM_SIGNED);
    EXPECT_EQ(trim->coefficients[1], 0.7813f);

    const ParameterDef* testMode = module.GetParameter(76);
    // Boolean parameters test the mask bit instead of scaling. With the -1 factor, raw 0x20 reads
    // as 0 and raw 0 reads as 1 in the conversion tests.
    EXPECT_EQ(testMode->flags, PARAM_BOOLEAN);
    EXPECT_EQ(testMode->mask, 0x20);
    EXPECT_EQ(testMode->coefficients[1], -1.0f);
    EXPECT_EQ(module.GetParameter(83)->bits, 8) << "A/C Switch";
    EXPECT_EQ(module.GetParameter(91)->description.substr(0, 40), u"Set after throttle zero point has been u");

    // Both use a unit whose metric label is a single space.
    for (int32_t index : {69, 72})
        EXPECT_EQ(module.GetParameter(index)->unit->metricName, u" ");
}

TEST(EmbeddedDefinitionsTest, TroubleCodesGroupsAndMapsResolve)
{
    ModuleDef& module = FirstEmbeddedModule();
    ASSERT_EQ(module.troubleCodes.size(), 22u);
    for (const TroubleCodeDef& code : module.troubleCodes) {
        // ASSERT because the lines after it dereference both pointers.
        ASSERT_NE(code.current, nullptr);
        ASSERT_NE(code.history, nullptr);
        EXPECT_EQ(code.extra, nullptr);
        // The loader copies the current description onto the history parameter, so the two texts
        // match for all 22 codes.
        EXPECT_EQ(code.history->description, code.current->description);
        EXPECT_EQ(code.current->flags, PARAM_BOOLEAN);
    }
    EXPECT_EQ(module.troubleCodes[9].current, module.GetParameter(9));
    EXPECT_EQ(module.troubleCodes[21].current->name, u"Error 44 - Wastegate Control Solenoid Valve");
    // Current and history are separate parameters, each with its own address.
    EXPECT_EQ(module.troubleCodes[21].history->address, 0x1666);
    EXPECT_EQ(module.troubleCodes[1].current->description, u"");

    ASSERT_EQ(module.groups.size(), 2u);
    EXPECT_EQ(module.groups[0].name, u"Logging (Stock MAF)");
    ASSERT_EQ(module.groups[1].parameters.size(), 39u);
    // Group members are pointers into the module's parameter vector, so they compare equal by
    // address to what GetParameter returns.
    EXPECT_EQ(module.groups[1].parameters[4], module.GetParameter(24));
    EXPECT_EQ(module.groups[1].parameters[38], module.GetParameter(79));

    ASSERT_EQ(module.memoryMaps.size(), 3u);
    const MemoryMapDef& fuel = module.memoryMaps[0];
    EXPECT_EQ(fuel.baseAddress, 0x1670);
    EXPECT_EQ(fuel.rowLabels, std::vector<DefString>{u"%"});
    ASSERT_EQ(fuel.columnLabels.size(), 9u);
    EXPECT_EQ(fuel.columnLabels[8], u"Idle (A/C on)");
    // There is no row axis: the single row is labelled "%" and only the nine columns vary.
    EXPECT_EQ(fuel.rowAxis, nullptr);
    EXPECT_EQ(fuel.cell, module.GetParameter(73));
    const MemoryMapDef& knock = module.memoryMaps[2];
    EXPECT_EQ(knock.name, u"Memory - Knock Counts");
    EXPECT_EQ(knock.rowLabels.size(), 11u);
    EXPECT_EQ(knock.rowLabels[0], u"44");
    EXPECT_EQ(knock.columnLabels.size(), 16u);
    EXPECT_EQ(knock.columnLabels[15], u"6375");
    // The knock map has 11 rows by 16 columns, and each axis is read from a parameter.
    EXPECT_EQ(knock.rowAxis, module.GetParameter(66));
    EXPECT_EQ(knock.columnAxis, module.GetParameter(0));
    EXPECT_EQ(knock.cell, module.GetParameter(69));

    // Every vehicle's groups are checked, not only the first vehicle's; none may hold a null
    // member.
    for (const VehicleDef& vehicle : EmbeddedDatabase().vehicles) {
        for (const ParameterGroup& group : vehicle.modules.front().groups) {
            for (const ParameterDef* member : group.parameters)
                EXPECT_NE(member, nullptr) << "group " << group.parameters.size();
        }
    }
}

TEST(EmbeddedDefinitionsTest, TpsScalingDiffersBetweenVehicles)
{
    size_t vehicle = 0;
    for (VehicleDef& v : EmbeddedDatabase().vehicles) {
        const ParameterDef* tps = FindParameter(v.modules.front(), u"TPS Voltage");
        ASSERT_NE(tps, nullptr);
        // Vehicles 1 to 3 scale TPS voltage by 0.390625 per count; the others use 0.019531.
        EXPECT_EQ(tps->coefficients[1], vehicle >= 1 && vehicle <= 3 ? 0.390625f : 0.019531f) << "vehicle " << vehicle;
        EXPECT_EQ(tps->unit->metricName, u"V");
        ++vehicle;
    }
}

TEST(EmbeddedDefinitionsTest, FillBytesAfterTextsAndInReservedAreas)
{
    const std::vector<uint8_t> bytes = EmbeddedBytes();
    // The last byte checked is at parameter + 712 = 1780 + 712 = 2492, which is exactly this
    // bound.
    ASSERT_GE(bytes.size(), 16u + 13 * 64 + 716 + 208 + 720);
    // First vehicle's first parameter: header, 13 units, vehicle, module before it.
    const size_t parameter = 16 + 13 * 64 + 716 + 208 + 8;
    const uint8_t* p = bytes.data() + parameter;
    // Texts are UTF-16. The 12 characters of the name fill bytes 0 to 23, so the terminator starts
    // at byte 24.
    EXPECT_EQ(p[2 * 12], 0) << "terminator after \"Engine Speed\"";
    // The byte right after the two-byte terminator is already fill, so the rest of the fixed text
    // field is not zeroed.
    EXPECT_EQ(p[2 * 12 + 2], 0xCD);
    EXPECT_EQ(p[127], 0xCD);
    // A 24-byte run inside the parameter record that holds nothing but fill bytes.
    EXPECT_EQ(std::vector<uint8_t>(p + 688, p + 712), std::vector<uint8_t>(24, 0xCD));
}

TEST(EmbeddedDefinitionsTest, WritingTheLoadedDatabaseReproducesTheBlob)
{
    TempPath saved("saved.blob");
    // The saved file must match the embedded blob byte for byte, fill bytes and reserved fields
    // included. Whatever the loader reads has to come back out of the save unchanged.
    ASSERT_TRUE(EmbeddedDatabase().SaveToFile(saved.str()));
    EXPECT_EQ(ReadBytes(saved.path()), EmbeddedBytes());

    // A fresh database loaded from the saved file and saved again must give the same bytes, so the
    // round trip also holds when the data comes through a file.
    DefinitionDatabase reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(saved.str()));
    TempPath again("again.blob");
    ASSERT_TRUE(reloaded.SaveToFile(again.str()));
    EXPECT_EQ(ReadBytes(again.path()), ReadBytes(saved.path()));
}

}  // namespace
