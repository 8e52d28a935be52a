// Definitions files of the user's: read whole or not at all, every value a
// user can get wrong refused with the file, the line and the reason, and the
// vehicles added beside (or in place of) the embedded ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "definitions/DefinitionFile.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/UserDefinitions.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/UserDefinitionTexts.h"

namespace fs = std::filesystem;

namespace {

class DefinitionFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A folder for each process and test, so parallel runs and other tests never share files.
        // Any leftover from an earlier run is removed first.
        m_dir = fs::temp_directory_path() /
                ("vorneth-defs-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Removes the folder and everything the test wrote in it.
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

// The database written back as definition text. Comparing two of these compares whole databases.
std::string Text(const DefinitionDatabase& db)
{
    std::ostringstream out;
    WriteDefinitionText(out, db);
    return out.str();
}

// A file that starts as every good file does, then goes wrong.
#define VEHICLE "vehicle name=\"V\" manufacturer=\"M\" protocol=4\nmodule name=\"ECU\"\n"
#define RPM "unit metricName=\"RPM\" scale=1\n"

struct BadFile {
    const char* what;
    std::string bytes;
    // Names only the file's base name, while problem.path holds the full path.
    std::string reason;  // as the window shows it
};

TEST_F(DefinitionFilesTest, EveryFaultIsRefusedWithFileLineAndReason)
{
    const BadFile cases[] = {
        {"unknown key", VEHICLE "parameter name=\"Boost\" address=0x10 bitz=8\n",
         "bad.txt line 3: unknown field 'bitz' in parameter"},
        {"unknown record", VEHICLE "sensor name=\"x\"\n", "bad.txt line 3: unknown record 'sensor'"},
        {"missing address", VEHICLE "parameter name=\"Boost\" bits=8\n",
         "bad.txt line 3: parameter 'Boost' lacks address=, which every parameter needs"},
        {"missing manufacturer", "vehicle name=\"V\" protocol=4\n",
         "bad.txt line 1: vehicle 'V' lacks manufacturer=, which every vehicle needs"},
        {"missing trouble code bit", VEHICLE "troubleCode history=none\n",
         "bad.txt line 3: troubleCode lacks current=, which every troubleCode needs"},
        {"empty name", VEHICLE "parameter name=\"\" address=1\n", "bad.txt line 3: parameter has an empty name"},
        {"duplicate parameter", VEHICLE "parameter name=\"Boost\" address=1 scale=1\n\nparameter name=\"Boost\" address=2 scale=1\n",
         "bad.txt line 5: parameter 'Boost' is defined twice in its module (first at line 3)"},
        {"duplicate vehicle", VEHICLE VEHICLE, "bad.txt line 3: vehicle 'V' of 'M' is defined twice (first at line 1)"},
        {"duplicate unit", RPM RPM VEHICLE, "bad.txt line 2: unit 'RPM' is defined twice (first at line 1)"},
        {"duplicate map", VEHICLE
         "parameter name=\"c\" address=1 scale=1\n"
         "memoryMap name=\"m\" baseAddress=0x10 rowLabels=\"a\" columnLabels=\"b\"\n"
         "memoryMap name=\"m\" baseAddress=0x20 rowLabels=\"a\" columnLabels=\"b\"\n",
         "bad.txt line 5: memoryMap 'm' is defined twice in its module (first at line 4)"},
        {"bits", VEHICLE "\n\n\nparameter name=\"Boost\" address=0x10 bits=40 scale=1\n",
         "bad.txt line 6: parameter 'Boost' has bits=40; bits is 1 to 32"},
        {"no bits", VEHICLE "parameter name=\"Boost\" address=0x10 bits=0 scale=1\n",
         "bad.txt line 3: parameter 'Boost' has bits=0; bits is 1 to 32"},
        {"decimals", VEHICLE "parameter name=\"Boost\" address=0x10 decimals=-1 scale=1\n",
         "bad.txt line 3: parameter 'Boost' has decimals=-1; decimals is 0 to 9"},
        {"address", VEHICLE "parameter name=\"Boost\" address=0x10000 scale=1\n",
         "bad.txt line 3: parameter 'Boost' has address=0x10000; an address is 0x0 to 0xFFFF"},
        {"negative address", VEHICLE "parameter name=\"Boost\" address=-1 scale=1\n",
         "bad.txt line 3: parameter 'Boost' has address=0xFFFFFFFF; an address is 0x0 to 0xFFFF"},
        {"wide value at the end", VEHICLE "parameter name=\"Boost\" address=0xFFFF bits=16 scale=1\n",
         "bad.txt line 3: parameter 'Boost' has address=0xFFFF and bits=16, so its last byte is at 0x10000; an "
         "address is 0x0 to 0xFFFF"},
        {"flags", VEHICLE "parameter name=\"Boost\" address=1 flags=0x20 scale=1\n",
         "bad.txt line 3: parameter 'Boost' has flags=0x20; the flags are 0x1 (on/off), 0x4 (writeable) and 0x8 "
         "(signed)"},
        {"mask", VEHICLE "parameter name=\"Idle\" address=1 bits=1 mask=0x100 flags=0x1\n",
         "bad.txt line 3: parameter 'Idle' has mask=0x100, wider than the 1 byte(s) it reads"},
        {"scale 0", VEHICLE "parameter name=\"Boost\" address=1\n",
         "bad.txt line 3: parameter 'Boost' has scale=0; only an on/off parameter (flags 0x1) may have scale 0"},
        {"not a number", VEHICLE "parameter name=\"Boost\" address=1 scale=nan\n",
         "bad.txt line 3: parameter 'Boost' has scale=nan; a coefficient is a finite number"},
        {"writeable flag", VEHICLE "parameter name=\"Bits\" address=1 bits=4 flags=0x4 scale=1\n",
         "bad.txt line 3: parameter 'Bits' is writeable (flags 0x4) and has bits=4; a write covers whole bytes, so "
         "bits is 8, 16, 24 or 32"},
        {"unit index", RPM VEHICLE "parameter name=\"Boost\" address=1 scale=1 unit=1\n",
         "bad.txt line 4: field 'unit' refers to unit 1, which is not defined (yet)"},
        {"unit name", VEHICLE "parameter name=\"Boost\" address=1 scale=1 unit=\"psi\"\n",
         "bad.txt line 3: field 'unit' names \"psi\", which no unit defined so far has as its metricName"},
        {"unit scale", "unit metricName=\"kPa\" scale=0\n",
         "bad.txt line 1: unit 'kPa' has scale=0; the imperial value would not depend on the metric one"},
        {"protocol", "vehicle name=\"V\" manufacturer=\"M\" protocol=9\n",
         "bad.txt line 1: vehicle 'V' has protocol=9; protocol is 1 to 5"},
        {"vehicle without module", "vehicle name=\"V\" manufacturer=\"M\" protocol=4\n",
         "bad.txt line 1: vehicle 'V' has no module"},
        {"vehicle without module, another after it",
         "vehicle name=\"V\" manufacturer=\"M\" protocol=4\nvehicle name=\"W\" manufacturer=\"M\" protocol=4\n",
         "bad.txt line 1: vehicle 'V' has no module"},
        {"group member", VEHICLE "parameter name=\"a\" address=1 scale=1\ngroup name=\"g\" members=0,1\n",
         "bad.txt line 4: field 'members' refers to parameter 1, which the module does not have (yet)"},
        {"history index", VEHICLE "parameter name=\"a\" address=1 bits=1 mask=1 flags=1\n"
                                  "troubleCode current=0 history=7\n",
         "bad.txt line 4: field 'history' refers to parameter 7, which the module does not have (yet)"},
        {"map past 0xFFFF", VEHICLE "memoryMap name=\"Knock\" baseAddress=0xFFF0\n"
                                    "  rowLabels=\"1\",\"2\" columnLabels=\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\"\n",
         "bad.txt line 3: memoryMap 'Knock' runs from 0xFFF0 to 0x10001 (2 x 9 cells); its last cell must lie at "
         "0xFFFF at most"},
        {"map base address", VEHICLE "memoryMap name=\"Knock\" baseAddress=0x12345 rowLabels=\"1\" columnLabels=\"a\"\n",
         "bad.txt line 3: memoryMap 'Knock' has baseAddress=0x12345; an address is 0x0 to 0xFFFF"},
        {"map labels and size", VEHICLE "memoryMap name=\"Knock\" baseAddress=0x1000 rows=2 columns=1\n"
                                        "  rowLabels=\"1\" columnLabels=\"a\"\n",
         "bad.txt line 3: memoryMap 'Knock' has rows=2 but 1 rowLabels"},
        {"map without labels", VEHICLE "memoryMap name=\"Knock\" baseAddress=0x1000 rowLabels=\"1\"\n",
         "bad.txt line 3: memoryMap 'Knock' lacks columnLabels=, which every memoryMap needs"},
        {"map cell wider than a byte", VEHICLE "parameter name=\"Knock\" address=1 bits=16 scale=1\n"
                                               "memoryMap name=\"Knock\" baseAddress=0x1000\n  cell=0 rowLabels=\"1\" "
                                               "columnLabels=\"a\"\n",
         "bad.txt line 5: memoryMap 'Knock' has a cell parameter of bits=16; a map's cells are one byte each, so its "
         "cell parameter has bits=1 to 8"},
        {"member twice", VEHICLE "parameter name=\"a\" address=1 scale=1\ngroup name=\"g\"\n  members=0,\n  0\n",
         "bad.txt line 6: group 'g' lists parameter 0 twice"},
        {"address past 32 bits", VEHICLE "parameter name=\"a\" address=0x100000000 scale=1\n",
         "bad.txt line 3: field 'address' needs an integer from 0x0 to 0xFFFF, not '0x100000000'"},
        {"bits on the next line", VEHICLE "parameter name=\"Boost\" address=1\n  scale=1\n  bits=40\n",
         "bad.txt line 5: parameter 'Boost' has bits=40; bits is 1 to 32"},
        {"value on the next line", VEHICLE "parameter name=\"Boost\"\n  address=x1\n",
         "bad.txt line 4: field 'address' needs an integer from 0x0 to 0xFFFF, not 'x1'"},
        {"a line of 100,000 characters", VEHICLE + std::string(100'000, 'x') + "\n",
         "bad.txt line 3: unknown record '" + std::string(40, 'x') + "...'"},
        {"no vehicle", RPM, "bad.txt: defines no vehicle"},
        {"empty", "", "bad.txt: defines no vehicle"},
        {"UTF-16", std::string("\xFF\xFE" "v\0e\0", 6), "bad.txt line 1: the file is in UTF-16 or UTF-32; save it as UTF-8"},
        {"UTF-16 without a mark", "# x\n" + std::string("v\0e\0", 4),
         "bad.txt line 2: the file holds a NUL byte: it is no text, or UTF-16; save it as UTF-8"},
        {"neither UTF-8 nor Windows-1252", VEHICLE "parameter name=\"\x83\x81\" address=1 scale=1\n",
         "bad.txt line 3: byte 0x81 is neither UTF-8 nor Windows-1252; save the file as UTF-8"},
        {"UTF-8 mixed with Latin-1", "# \xC2\xB0" "C\n" VEHICLE "parameter name=\"\xB0" "F\" address=1 scale=1\n",
         "bad.txt line 4: the text is not valid UTF-8 here, though other lines are; save the file as UTF-8"},
        {"marked UTF-8 that is not", "\xEF\xBB\xBF" VEHICLE "# \xB0\n",
         "bad.txt line 3: the text is not valid UTF-8 here, though the file is marked as UTF-8"},
    };
    // Each case writes bad.txt again and reads it into an empty database; every read must fail.
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteDefinitionsFile(m_dir, "bad.txt", c.bytes);
        DefinitionDatabase db;
        DefinitionFileProblem problem;
        EXPECT_FALSE(ReadDefinitionFile(path, db, problem));
        EXPECT_EQ(problem.path, path);
        // The text is compared whole, so file name, line and wording must all match.
        EXPECT_EQ(problem.Text(), c.reason);
    }
}

// The last addresses are legal: a two-byte value at 0xFFFE ends at 0xFFFF.
TEST_F(DefinitionFilesTest, ValuesThatEndAtTheLastAddressAreAccepted)
{
    // 0xFFFE with bits=16 reads the two bytes 0xFFFE and 0xFFFF. The refused case above had 0xFFFF
    // with 16 bits, ending at 0x10000.
    const std::string path = WriteDefinitionsFile(m_dir, "edge.txt",
                                                  VEHICLE "parameter name=\"Wide\" address=0xFFFE bits=16 scale=1\n"
                                                          "parameter name=\"Last\" address=0xFFFF bits=8 scale=1\n");
    DefinitionDatabase db;
    DefinitionFileProblem problem;
    ASSERT_TRUE(ReadDefinitionFile(path, db, problem)) << problem.Text();
    const ModuleDef& module = db.vehicles.front().modules.front();
    ASSERT_EQ(module.parameters.size(), 2u);
    EXPECT_EQ(module.GetParameter(0)->address, 0xFFFE);
    // 16 bits read as two bytes.
    EXPECT_EQ(module.GetParameter(0)->ReadByteCount(), 2);
    EXPECT_EQ(module.GetParameter(1)->address, 0xFFFF);
}

TEST_F(DefinitionFilesTest, TooLargeOrNoFileIsRefusedWithoutReadingItAll)
{
    // Sparse: a hundred megabytes that take no room on the disk.
    const fs::path huge = m_dir / "huge.txt";
    WriteDefinitionsFile(m_dir, "huge.txt", VEHICLE);
    // The small valid file is stretched to 104857600 bytes. The reason names that size against the
    // 4194304-byte limit, so the size is checked without reading the content.
    fs::resize_file(huge, 100 * 1024 * 1024);
    // A folder whose name ends in .txt, to be refused as not a regular file.
    fs::create_directories(m_dir / "folder.txt");
    // A FIFO with no writer; opening it for reading would block, so it must be refused before it
    // is read.
    ASSERT_EQ(::mkfifo((m_dir / "pipe.txt").c_str(), 0600), 0);
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {huge, "huge.txt: holds 104857600 bytes; a definitions file holds at most 4194304 bytes (4 MiB)"},
        {m_dir / "folder.txt", "folder.txt: is not a regular file"},
        {m_dir / "pipe.txt", "pipe.txt: is not a regular file"},
        {m_dir / "none.txt", "none.txt: cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        DefinitionDatabase db;
        DefinitionFileProblem problem;
        EXPECT_FALSE(ReadDefinitionFile(c.path.string(), db, problem));
        // These reasons carry no line, as none of these files is read line by line.
        EXPECT_EQ(problem.Text(), c.reason);
    }
}

TEST_F(DefinitionFilesTest, Windows1252AndMarkedUtf8ReadAsUtf8Would)
{
    const std::string utf8 = "unit metricName=\"\xC2\xB0" "C\" scale=1\n" VEHICLE
                             "parameter name=\"Temp \xE2\x80\x93 A\" address=1 scale=1 unit=0\n";
    const std::string cp1252 = "unit metricName=\"\xB0" "C\" scale=1\n" VEHICLE
                               "parameter name=\"Temp \x96 A\" address=1 scale=1 unit=0\n";
    // UTF-8, UTF-8 with a byte-order mark, and Windows-1252 must all give the same database.
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, cp1252}) {
        DefinitionDatabase db;
        DefinitionFileProblem problem;
        ASSERT_TRUE(ReadDefinitionFile(WriteDefinitionsFile(m_dir, "ok.txt", bytes), db, problem)) << problem.Text();
        EXPECT_EQ(db.units.front().metricName, u"\u00B0C");
        // The Windows-1252 bytes 0xB0 and 0x96 must come out as the same degree sign and en dash
        // as the UTF-8 text.
        EXPECT_EQ(db.vehicles.front().modules.front().parameters.front().name, u"Temp \u2013 A");
        EXPECT_EQ(db.vehicles.front().source, (m_dir / "ok.txt").string());
        EXPECT_EQ(db.vehicles.front().sourceLine, 2);
    }
}

// Longer texts are cut to their record field, as the embedded ones are.
TEST_F(DefinitionFilesTest, LongTextsAreCutToTheirField)
{
    // Longer than each field below; the file is still accepted, and the texts are cut.
    const std::string longName(70, 'n');
    DefinitionDatabase db;
    DefinitionFileProblem problem;
    const std::string path = WriteDefinitionsFile(
        m_dir, "long.txt", "vehicle name=\"" + longName + "\" manufacturer=\"" + longName +
                               "\" protocol=4\nmodule name=\"ECU\"\nparameter name=\"" + longName +
                               "\" address=1 scale=1\n");
    ASSERT_TRUE(ReadDefinitionFile(path, db, problem)) << problem.Text();
    // Of 70 characters, the name keeps 63 and the manufacturer 31.
    EXPECT_EQ(db.vehicles.front().name.size(), 63u);
    EXPECT_EQ(db.vehicles.front().manufacturer.size(), 31u);
    EXPECT_EQ(db.vehicles.front().modules.front().parameters.front().name.size(), 63u);
}

class UserFoldersTest : public DefinitionFilesTest {
protected:
    fs::path User() const { return m_dir / "user"; }
    fs::path System() const { return m_dir / "system"; }
    // The user folder comes first; the tests below show that it wins over the system one.
    std::vector<std::string> Folders() const { return {User().string(), System().string()}; }

    // Linear search by name; returns null when no vehicle has it.
    static const VehicleDef* Find(const DefinitionDatabase& db, const char16_t* name)
    {
        for (const VehicleDef& v : db.vehicles)
            if (v.name == name)
                return &v;
        return nullptr;
    }
};

TEST_F(UserFoldersTest, NoUserFileLeavesTheEmbeddedDatabaseAsItIs)
{
    fs::create_directories(User());
    // The user folder is empty, and a .md file in the system folder is not a definitions file.
    WriteDefinitionsFile(System(), "notes.md", "not a definitions file");
    DefinitionDatabase db;
    ASSERT_TRUE(LoadProgramDefinitions(db, Folders()));
    // Nothing loaded, so the text equals that of the embedded database alone.
    EXPECT_EQ(Text(db), Text(EmbeddedDatabase()));
    EXPECT_TRUE(db.sources.files.empty());
    EXPECT_TRUE(db.sources.skipped.empty());
    EXPECT_TRUE(db.sources.replaced.empty());
    // The folders are recorded even when none held a file.
    EXPECT_EQ(db.sources.folders, Folders());
    for (const VehicleDef& v : db.vehicles)
        EXPECT_TRUE(v.source.empty());
}

TEST_F(UserFoldersTest, UsersVehiclesJoinAndReplaceInPlaceWithTheirUnitsShared)
{
    // Read in name order, legacy-rs.txt before legacy-ss.txt; the sources list below keeps that
    // order.
    const std::string own = WriteDefinitionsFile(User(), "legacy-rs.txt", USER_VEHICLE_TEXT);
    const std::string replacing = WriteDefinitionsFile(User(), "legacy-ss.txt", REPLACED_VEHICLE_TEXT);
    DefinitionDatabase db;
    ASSERT_TRUE(LoadProgramDefinitions(db, Folders()));

    ASSERT_EQ(db.vehicles.size(), 8u);
    const VehicleDef& first = db.vehicles.front();
    // The replacing vehicle takes the embedded one's place at the front instead of being appended.
    EXPECT_EQ(first.name, u"Legacy SS") << "in the place of the embedded one";
    EXPECT_EQ(first.source, replacing);
    EXPECT_EQ(first.modules.front().parameters.size(), 1u);
    EXPECT_EQ(first.modules.front().parameters.front().address, 0x2050);
    const VehicleDef& added = db.vehicles.back();
    EXPECT_EQ(added.name, u"Legacy RS Turbo");
    EXPECT_EQ(added.source, own);
    EXPECT_EQ(db.sources.files, (std::vector<std::string>{own, replacing}));
    ASSERT_EQ(db.sources.replaced.size(), 1u);
    // An empty source marks the replaced vehicle as an embedded one.
    EXPECT_EQ(db.sources.replaced.front().source, "");
    EXPECT_EQ(db.sources.replaced.front().replacedBy, replacing);

    // Units equal to embedded ones are those; only new ones are added.
    EXPECT_EQ(db.units.size(), 13u);
    const ModuleDef& module = added.modules.front();
    // Units are compared by pointer: the parameter refers to the database's own RPM unit.
    EXPECT_EQ(module.parameters.front().unit, db.FindUnit(u"RPM"));
    EXPECT_EQ(module.GetParameter(1)->unit, db.FindUnit(u"\u00B0C"));
    // References inside the vehicle survive the move into the database.
    EXPECT_EQ(module.groups.front().parameters[2], module.GetParameter(2));
    EXPECT_EQ(module.troubleCodes.front().history, module.GetParameter(5));
    EXPECT_EQ(module.troubleCodes.front().history->description, u"No signal from crank angle sensor.");
    EXPECT_EQ(module.memoryMaps.front().cell, module.GetParameter(6));

    std::string changedUnit = USER_VEHICLE_TEXT;
    // 19 is the length of "offset=32 scale=1.8", so only those coefficients change.
    changedUnit.replace(changedUnit.find("offset=32 scale=1.8"), 19, "offset=0 scale=1");
    WriteDefinitionsFile(User(), "legacy-rs.txt", changedUnit);
    DefinitionDatabase other;
    LoadProgramDefinitions(other, Folders());
    EXPECT_EQ(other.units.size(), 14u) << "a \u00B0C unit of other coefficients is a unit of its own";
    // The parameter's unit is the new one, not the embedded degree Celsius unit.
    EXPECT_NE(other.vehicles.back().modules.front().GetParameter(1)->unit, other.FindUnit(u"\u00B0C"));
}

TEST_F(UserFoldersTest, TheUsersFolderWinsAndABrokenFileIsSkippedWhole)
{
    // Read in name order; hidden files and other extensions are no definitions.
    std::string second = USER_VEHICLE_TEXT;
    // 15 is the length of "Legacy RS Turbo"; the renamed copy would be a new vehicle if b.txt were
    // loaded at all.
    second.replace(second.find("Legacy RS Turbo"), 15, "Legacy RS Other");
    const std::string a = WriteDefinitionsFile(User(), "a.txt", USER_VEHICLE_TEXT);
    // b.txt ends with a vehicle that has no module, so the whole file is refused, Legacy RS Other
    // included.
    WriteDefinitionsFile(User(), "b.txt", second + "\nvehicle name=\"Broken\" manufacturer=\"Subaru\" protocol=4\n");
    // c.txt repeats a.txt's vehicle and is refused as a duplicate.
    const std::string c = WriteDefinitionsFile(User(), "c.txt", USER_VEHICLE_TEXT);
    // A hidden file and a backup, neither of which is read.
    WriteDefinitionsFile(User(), ".#a.txt", "lock file of an editor");
    WriteDefinitionsFile(User(), "a.txt~", "backup");
    fs::create_directories(User() / "folder.txt");
    // The system folder holds the same vehicle as a.txt, so the user's copy replaces it.
    const std::string distributed = WriteDefinitionsFile(System(), "distributed.txt", USER_VEHICLE_TEXT);

    DefinitionDatabase db;
    LoadProgramDefinitions(db, Folders());
    // Eight vehicles, as in the previous test: the skipped files add none.
    ASSERT_EQ(db.vehicles.size(), 8u);
    EXPECT_EQ(db.vehicles.back().source, a);
    EXPECT_EQ(Find(db, u"Legacy RS Other"), nullptr) << "never half-loaded";
    // A folder named like a definitions file is named, not passed over.
    ASSERT_EQ(db.sources.skipped.size(), 3u);
    EXPECT_EQ(db.sources.skipped[0].Text(), "b.txt line 31: vehicle 'Broken' has no module");
    EXPECT_EQ(db.sources.skipped[1].Text(),
              "c.txt line 8: vehicle 'Legacy RS Turbo' of 'Subaru' is already defined in a.txt line 8");
    EXPECT_EQ(db.sources.skipped[2].Text(), "folder.txt: is not a regular file");
    // Only files that loaded are listed; b.txt and c.txt appear only among the skipped.
    EXPECT_EQ(db.sources.files, (std::vector<std::string>{a, distributed}));
    ASSERT_EQ(db.sources.replaced.size(), 1u);
    // The system file's vehicle is recorded as replaced by a.txt, the user's file.
    EXPECT_EQ(db.sources.replaced.front().source, distributed);
    EXPECT_EQ(db.sources.replaced.front().replacedBy, a);
}

TEST_F(UserFoldersTest, FoldersFollowTheXdgBaseDirectoryRules)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copies taken before setenv changes the environment, to restore it at the end.
    const std::string keptData = savedData ? savedData : "", keptHome = savedHome ? savedHome : "";
    ::setenv("HOME", "/home/driver", 1);
    // XDG_DATA_HOME is used only when it is an absolute path. Unset, empty or relative, the user
    // folder falls back to $HOME/.local/share, as the XDG rules say, and the system folder given
    // comes second.
    const struct {
        const char* dataHome;  // nullptr: unset
        std::vector<std::string> folders;
    } cases[] = {
        {"/data", {"/data/vorneth/definitions", "/sys/defs"}},
        {nullptr, {"/home/driver/.local/share/vorneth/definitions", "/sys/defs"}},
        {"", {"/home/driver/.local/share/vorneth/definitions", "/sys/defs"}},
        {"relative/data", {"/home/driver/.local/share/vorneth/definitions", "/sys/defs"}},
    };
    for (const auto& c : cases) {
        if (c.dataHome)
            ::setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(DefinitionFolders("/sys/defs"), c.folders);
    }
    // With no argument, the system folder is /usr/share/vorneth/definitions.
    EXPECT_EQ(DefinitionFolders().back(), "/usr/share/vorneth/definitions");
    ::setenv("HOME", keptHome.c_str(), 1);
    // Restores XDG_DATA_HOME as it was, unset again if it was unset.
    if (savedData)
        ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

#undef VEHICLE
#undef RPM

}  // namespace
