// The simulated ECU answering as a vehicle of a definitions file: its values
// at its addresses and scaled as it says, its trouble codes and maps, and
// what it says about a file or a name it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "definitions/DefinitionFile.h"
#include "tests/support/UserDefinitionTexts.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuCommand.h"
#include "tools/ecusim/EcuResponder.h"
#include "tools/ecusim/EcuVehicleProfile.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary directory, named by process id and test name so parallel runs
// never share files; it writes the user vehicle text there and reads it into m_database, which the
// Parameter helper indexes.
class EcuVehicleProfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("vorneth-sim-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        m_file = WriteDefinitionsFile(m_dir, "legacy-rs.txt", USER_VEHICLE_TEXT);
        DefinitionFileProblem problem;
        // A failed read stops the test here with the problem's text, so no test body runs against
        // an empty database.
        ASSERT_TRUE(ReadDefinitionFile(m_file, m_database, problem)) << problem.Text();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Index into the first module of the first vehicle; the pointer is dereferenced unchecked, so
    // the index must exist in the user text.
    const ParameterDef& Parameter(int index) { return *m_database.vehicles.front().modules.front().GetParameter(index); }

    // The raw value of a parameter as the program reads it: its bytes, high first.
    static uint32_t Raw(const CEcuMemoryImage& image, const ParameterDef& p)
    {
        // Bytes are folded high byte first: for two bytes 0x01 then 0x2C the loop gives 0x01 << 8
        // | 0x2C = 0x012C, which is 300.
        uint32_t raw = 0;
        for (int i = 0; i < p.ReadByteCount(); ++i)
            raw = raw << 8 | image.Get(static_cast<uint16_t>(p.address + i));
        return raw;
    }

    fs::path m_dir;
    std::string m_file;
    DefinitionDatabase m_database;
};

TEST_F(EcuVehicleProfileTest, ValuesCodesAndMapsLieWhereTheDefinitionSays)
{
    CEcuMemoryImage image;
    std::shared_ptr<const EcuVehicleProfile> profile;
    std::string error;
    // An empty vehicle name is accepted here because the written file defines just one vehicle.
    ASSERT_TRUE(LoadEcuVehicleProfile(m_file, "", profile, error)) << error;
    image.SetVehicle(profile);

    // Three points of the animation, each of which must keep the values within these ranges.
    for (uint32_t ms : {0u, 7000u, 15000u}) {
        image.Animate(ms);
        const float rpm = Parameter(0).RawToValue(Raw(image, Parameter(0)), false);
        EXPECT_GE(rpm, 750);
        EXPECT_LE(rpm, 3500);
        const float boost = Parameter(2).RawToValue(Raw(image, Parameter(2)), false);
        EXPECT_GE(boost, 34) << "two bytes, high byte first";
        EXPECT_LE(boost, 156);
    }
    // Back to time zero, where the coolant must read near 20.
    image.Animate(0);
    EXPECT_NEAR(Parameter(1).RawToValue(Raw(image, Parameter(1)), false), 20, 1) << "a cold engine";
    // With a profile set, the built-in vehicle's layout is not written, so its engine-speed
    // address reads zero.
    EXPECT_EQ(image.Get(EcuAddr::ENGINE_SPEED), 0) << "nothing at the built-in vehicle's addresses";

    // The one trouble code, current and stored; the map's cells learned.
    EXPECT_EQ(Parameter(4).RawToValue(Raw(image, Parameter(4)), false), 1.0f);
    EXPECT_EQ(Parameter(5).RawToValue(Raw(image, Parameter(5)), false), 1.0f);
    int learned = 0;
    for (int cell = 0; cell < 4; ++cell)
        learned += image.Get(static_cast<uint16_t>(0x2100 + cell)) != 0;
    EXPECT_GE(learned, 2);
}

TEST_F(EcuVehicleProfileTest, ClearingWritesClearTheVehiclesOwnCodesAndWritesStick)
{
    CEcuResponder responder;
    std::shared_ptr<const EcuVehicleProfile> profile;
    std::string error;
    ASSERT_TRUE(LoadEcuVehicleProfile(m_file, "Legacy RS Turbo", profile, error)) << error;
    responder.Memory().SetVehicle(profile);
    // The command bytes are address high, address low, then value, as the write at 0x2102 below
    // confirms; this zero reaches only the stored codes.
    responder.Apply({{ECU_CMD_WRITE, 0x16, 0x64, 0x00}});
    EXPECT_EQ(Parameter(5).RawToValue(Raw(responder.Memory(), Parameter(5)), false), 0.0f);
    EXPECT_EQ(Parameter(4).RawToValue(Raw(responder.Memory(), Parameter(4)), false), 1.0f) << "only the stored ones";
    // A second zero write, at another address, is what clears the current code.
    responder.Apply({{ECU_CMD_WRITE, 0x00, 0x47, 0x00}});
    EXPECT_EQ(Parameter(4).RawToValue(Raw(responder.Memory(), Parameter(4)), false), 0.0f);

    // A byte written to an ordinary map cell reads back unchanged.
    responder.Apply({{ECU_CMD_WRITE, 0x21, 0x02, 0xF6}});
    EXPECT_EQ(responder.Memory().Get(0x2102), 0xF6);

    // Back to the built-in vehicle: its own memory again.
    responder.Memory().SetVehicle(nullptr);
    // Dropping the profile restores the built-in image, whose octane factor reads 16 again.
    EXPECT_EQ(responder.Memory().Get(EcuAddr::OCTANE_FACTOR), 16);
}

TEST_F(EcuVehicleProfileTest, AFileOrANameItCannotUseIsNamed)
{
    // Two vehicles in one file, the second speaking protocol 1, which the simulator refuses.
    const std::string two = WriteDefinitionsFile(
        m_dir, "two.txt",
        std::string(USER_VEHICLE_TEXT) +
            "vehicle name=\"Brat\" manufacturer=\"Subaru\" protocol=1\nmodule name=\"ECU\"\n"
            "parameter name=\"Speed\" address=1 scale=1\n");
    const std::string bad = WriteDefinitionsFile(m_dir, "bad.txt", "vehicle name=\"X\" protocol=4\n");
    const struct {
        std::string file;
        const char* vehicle;
        std::string error;
    } cases[] = {
        {two, "", two + " defines several vehicles; name one with --vehicle (Legacy RS Turbo, Brat)"},
        {two, "Brat", "'Brat' speaks protocol 1; the simulator answers as an SSM OBD1 (protocol 4) ECU only"},
        {m_file, "Brat", "no vehicle of " + m_file + " is named 'Brat' (Legacy RS Turbo)"},
        {bad, "X", bad + " line 1: vehicle 'X' lacks manufacturer=, which every vehicle needs"},
        {"", "Nothing", "no vehicle of the embedded definitions is named 'Nothing' (Legacy SS, SVX (Alcyone), "
                        "Legacy RS/GT, Impreza WRX/STi, Legacy 5MT, 1990 - 1991, Legacy 4EAT, 1990 - 1991, "
                        "Legacy, 1992 - 1994)"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<const EcuVehicleProfile> profile;
        std::string error;
        // Every case must fail and give exactly its message; an empty file names the embedded
        // definitions.
        EXPECT_FALSE(LoadEcuVehicleProfile(c.file, c.vehicle, profile, error));
        EXPECT_EQ(error, c.error);
    }
    std::shared_ptr<const EcuVehicleProfile> svx;
    std::string error;
    // An embedded vehicle loads by name alone when no file is given.
    ASSERT_TRUE(LoadEcuVehicleProfile("", "SVX (Alcyone)", svx, error)) << error;
    EXPECT_EQ(svx->liveValues.size(), 12u);
}

}  // namespace
