// Loading hand-built chunk streams: the nesting by record order, the records
// that are skipped, and references that resolve to none. Every case runs
// through both chunk sources.
#include <gtest/gtest.h>

#include "tests/definitions/ChunkStreamBuilder.h"

namespace {

// Each test runs once with the in-memory chunk source and once with the file source, and db starts
// empty in every test.
class LoaderTest : public testing::TestWithParam<ChunkSource> {
protected:
    // Loads into the fixture's db, using the source chosen by the test parameter.
    bool Load(const CChunkStreamBuilder& stream) { return LoadStream(GetParam(), stream.bytes, db); }
    // Valid only after a load that produced at least one vehicle with at least one module.
    ModuleDef& OnlyModule() { return db.vehicles.front().modules.front(); }

    DefinitionDatabase db;
};

TEST_P(LoaderTest, StreamsTooShortForARecordFailToLoad)
{
    // None of these lengths holds a whole record, so the load fails and the database stays empty.
    for (size_t length : {0, 1, 7}) {
        DefinitionDatabase empty;
        EXPECT_FALSE(LoadStream(GetParam(), std::vector<uint8_t>(length, 0x01), empty)) << length << " bytes";
        EXPECT_TRUE(empty.vehicles.empty());
    }
}

TEST_P(LoaderTest, StreamWithoutHeaderLoadsEmpty)
{
    // Without a header record first, the unit, vehicle and module are all ignored, yet the load
    // still reports success.
    EXPECT_TRUE(Load(CChunkStreamBuilder().Unit(u"kPa").Vehicle(u"A").Module(u"ECU")));
    EXPECT_TRUE(db.units.empty());
    EXPECT_TRUE(db.vehicles.empty());
}

TEST_P(LoaderTest, NestingFollowsRecordOrder)
{
    CChunkStreamBuilder stream;
    // Each module attaches to the latest vehicle and each parameter to the latest module. So B
    // gets ECU with p0 and p1, and TCU with q0.
    stream.Header(1, 3).Unit(u"V")
        .Vehicle(u"A")
        .Vehicle(u"B").Module(u"ECU").Parameter(u"p0", 0).Parameter(u"p1").Module(u"TCU").Parameter(u"q0")
        .Vehicle(u"C").Module(u"ECU");
    ASSERT_TRUE(Load(stream));
    ASSERT_EQ(db.vehicles.size(), 3u);
    auto vehicle = db.vehicles.begin();
    EXPECT_EQ(vehicle->name, u"A");
    EXPECT_TRUE(vehicle->modules.empty()) << "a vehicle followed by a vehicle has no modules";
    ++vehicle;
    ASSERT_EQ(vehicle->modules.size(), 2u);
    EXPECT_EQ(vehicle->modules.front().parameters.size(), 2u);
    // Unit reference 0 resolves to the first entry of the unit table.
    EXPECT_EQ(vehicle->modules.front().GetParameter(0)->unit, &db.units.front());
    EXPECT_EQ(vehicle->modules.back().name, u"TCU");
    EXPECT_EQ(vehicle->modules.back().parameters.size(), 1u);
    ++vehicle;
    EXPECT_EQ(vehicle->modules.size(), 1u);
}

TEST_P(LoaderTest, TruncatedChunkEndsTheLoadKeepingWhatWasRead)
{
    CChunkStreamBuilder stream;
    stream.Header(0).Vehicle(u"A").Module(u"ECU").Parameter(u"p0").Parameter(u"p1");
    stream.bytes.resize(stream.bytes.size() - 1);  // the last record's size now exceeds what remains
    // The load succeeds with the records read before the cut, so only p1 is lost.
    ASSERT_TRUE(Load(stream));
    ASSERT_EQ(db.vehicles.size(), 1u);
    EXPECT_EQ(OnlyModule().parameters.size(), 1u);
}

TEST_P(LoaderTest, RecordsOutOfPlaceAreSkipped)
{
    CChunkStreamBuilder stream;
    // Each record here that has no current parent, and each unknown or repeated record type, is
    // dropped, while the records after it still load.
    stream.Header(1)
        .Module(u"before any vehicle").Parameter(u"stray")
        .Unit(u"V")
        .Vehicle(u"A").Parameter(u"before any module").Group(u"g", {})
        .Module(u"ECU").Record(7, {1, 2, 3}).Record(CHUNK_HEADER, std::vector<uint8_t>(8, 0)).Unit(u"late")
        .Parameter(u"p0")
        .Record(99, {});
    ASSERT_TRUE(Load(stream));
    EXPECT_EQ(db.units.size(), 1u) << "unit records after the first vehicle are never units";
    ASSERT_EQ(db.vehicles.size(), 1u);
    ASSERT_EQ(db.vehicles.front().modules.size(), 1u);
    // Only p0 reaches ECU. The stray parameter before any module and the group before ECU are
    // dropped, and the second header, the types 7 and 99 and the late unit do not stop the load.
    EXPECT_EQ(OnlyModule().parameters.size(), 1u);
    EXPECT_TRUE(OnlyModule().groups.empty());
}

TEST_P(LoaderTest, RejectedUnitKeepsItsPositionAsNone)
{
    CChunkStreamBuilder stream;
    // The last argument, 55 or 57, makes the loader reject that unit. A rejected unit takes no
    // table entry but still uses up a position.
    stream.Header(4).Unit(u"A").Unit(u"bad", u"", 0, 1, 55).Unit(u"C").Unit(u"D", u"", 0, 1, 57)
        .Vehicle(u"V").Module(u"ECU");
    // References cover the four unit positions, one past them, a negative value, a large value and
    // INT32_MIN.
    for (int32_t reference : {0, 1, 2, 3, 4, -1, 1000, INT32_MIN})
        stream.Parameter(u"p", reference);
    ASSERT_TRUE(Load(stream));
    ASSERT_EQ(db.units.size(), 2u);
    // Position 2 maps to C, the second stored unit, because B's rejection left a gap. Positions 1
    // and 3 name rejected units and resolve to none, as does every reference outside 0 to 3.
    const std::vector<const UnitDef*> expected = {&db.units.front(), nullptr, &db.units.back(), nullptr,
                                                  nullptr, nullptr, nullptr, nullptr};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(OnlyModule().GetParameter(static_cast<int32_t>(i))->unit, expected[i]) << "parameter " << i;
    EXPECT_EQ(db.units.back().metricName, u"C");
}

TEST_P(LoaderTest, UnitsBeyondTheAnnouncedCountAreSkipped)
{
    // A huge announced count costs nothing: the table grows with the units that arrive.
    for (uint32_t announced : {1u, 0xFFFFFFFFu}) {
        DefinitionDatabase loaded;
        CChunkStreamBuilder stream;
        stream.Header(announced).Unit(u"A").Unit(u"B").Vehicle(u"V").Module(u"ECU").Parameter(u"p", 1);
        ASSERT_TRUE(LoadStream(GetParam(), stream.bytes, loaded));
        // With one unit announced, B is skipped and reference 1 finds nothing; with the maximum
        // announced, both units arrive and reference 1 is B.
        EXPECT_EQ(loaded.units.size(), announced == 1 ? 1u : 2u);
        EXPECT_EQ(loaded.vehicles.front().modules.front().parameters.front().unit,
                  announced == 1 ? nullptr : &loaded.units.back());
    }
}

TEST_P(LoaderTest, RecordsShorterThanTheirLayoutAreSkipped)
{
    CChunkStreamBuilder stream;
    // A record one byte short of its layout is skipped, and the records under it lose their
    // parent. The module after the short vehicle and the parameter after the short module are
    // dropped as well.
    stream.Header(0)
        .Vehicle(u"short", vehicle_record::SIZE - 1).Module(u"orphan").Parameter(u"orphan")
        .Vehicle(u"A").Module(u"short", module_record::SIZE - 1).Parameter(u"orphan")
        .Module(u"ECU").Parameter(u"short", -1, u"", parameter_record::SIZE - 1).Parameter(u"p0");
    ASSERT_TRUE(Load(stream));
    ASSERT_EQ(db.vehicles.size(), 1u);
    ASSERT_EQ(db.vehicles.front().modules.size(), 1u);
    ASSERT_EQ(OnlyModule().parameters.size(), 1u);
    // The short parameter takes no slot, so p0 is the first parameter.
    EXPECT_EQ(OnlyModule().parameters.front().name, u"p0");
}

TEST_P(LoaderTest, GroupsResolveMembersAndSkipShortRecords)
{
    CChunkStreamBuilder stream;
    // Members are parameter indexes resolved at load time. Only p0 and p1 exist when the groups
    // are read, because p2 comes after them.
    stream.Header(0).Vehicle(u"A").Module(u"ECU").Parameter(u"p0").Parameter(u"p1")
        .Group(u"ordered", {1, 0})
        .Group(u"count exceeds the members", {0}, 2)
        .Record(CHUNK_GROUP, std::vector<uint8_t>(group_record::FIXED_SIZE - 1, 0))
        .Group(u"references outside", {0, 2, -1, 1})
        .Group(u"negative count", {0}, -5)
        .Parameter(u"p2");
    ASSERT_TRUE(Load(stream));
    ModuleDef& module = OnlyModule();
    // Three of the five group records survive: the one whose count exceeds its members and the
    // short record are skipped.
    ASSERT_EQ(module.groups.size(), 3u);
    EXPECT_EQ(module.groups[0].parameters, (std::vector<ParameterDef*>{module.GetParameter(1), module.GetParameter(0)}));
    EXPECT_EQ(module.groups[1].name, u"references outside");
    EXPECT_EQ(module.groups[1].parameters, (std::vector<ParameterDef*>{module.GetParameter(0), module.GetParameter(1)}))
        << "a member that refers to nothing is left out";
    // A negative member count keeps the group, with no members.
    EXPECT_TRUE(module.groups[2].parameters.empty());
}

TEST_P(LoaderTest, TroubleCodesCopyTheCurrentDescription)
{
    CChunkStreamBuilder stream;
    // TroubleCode takes the current, extra and history parameter indexes in that order, then an
    // optional record size.
    stream.Header(0).Vehicle(u"A").Module(u"ECU")
        .Parameter(u"cur", -1, u"No signal.").Parameter(u"hist", -1, u"Other text.").Parameter(u"extra", -1, u"Extra.")
        .Parameter(u"orphan history", -1, u"Kept?")
        .TroubleCode(0, 2, 1)
        .TroubleCode(-1, -1, 3)
        .TroubleCode(7, -1, -1)
        .TroubleCode(0, -1, 1, 11)
        .TroubleCode(0, -1, 1, 13);
    ASSERT_TRUE(Load(stream));
    ModuleDef& module = OnlyModule();
    ASSERT_EQ(module.troubleCodes.size(), 3u) << "codes of a size other than 12 are skipped";
    EXPECT_EQ(module.troubleCodes[0].current, module.GetParameter(0));
    EXPECT_EQ(module.troubleCodes[0].extra, module.GetParameter(2));
    // The history parameter and the extra parameter both take the current parameter's description.
    EXPECT_EQ(module.GetParameter(1)->description, u"No signal.");
    EXPECT_EQ(module.GetParameter(2)->description, u"No signal.");
    EXPECT_EQ(module.troubleCodes[1].current, nullptr);
    EXPECT_EQ(module.GetParameter(3)->description, u"") << "no current bit empties the history description";
    // Index 7 lies beyond the four parameters loaded before the code, so it resolves to none.
    EXPECT_EQ(module.troubleCodes[2].current, nullptr) << "a forward reference resolves to none";
}

TEST_P(LoaderTest, MemoryMapLabelsAndCounts)
{
    CChunkStreamBuilder stream;
    // Map takes the name, the row and column counts, the labels, and then the row axis, column
    // axis and cell parameter indexes. The first labels go to the rows and the rest to the
    // columns.
    stream.Header(0).Vehicle(u"A").Module(u"ECU").Parameter(u"axis").Parameter(u"cell")
        .Map(u"exact", 1, 9, {u"%", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"Idle", u"Idle (A/C on)"}, -1, 0, 1)
        .Map(u"few labels", 2, 3, {u"r0", u"r1", u"c0"})
        .Record(CHUNK_MEMORY_MAP, std::vector<uint8_t>(memory_map_record::FIXED_SIZE - 1, 0))
        .Map(u"negative", -1, 4, {})
        .Map(u"huge", 0x7FFFFFFF, 0x7FFFFFFF, {})
        .Map(u"too many cells", 65537, 1, {})
        .Map(u"largest", 256, 256, {});
    ASSERT_TRUE(Load(stream));
    ModuleDef& module = OnlyModule();
    // The short record, the negative and the huge counts, and the map of 65537 cells are skipped.
    // 256 x 256 = 65536 cells is the largest map that is kept.
    ASSERT_EQ(module.memoryMaps.size(), 3u);

    const MemoryMapDef& exact = module.memoryMaps[0];
    EXPECT_EQ(exact.rowLabels, std::vector<DefString>{u"%"});
    ASSERT_EQ(exact.columnLabels.size(), 9u);
    EXPECT_EQ(exact.columnLabels.back(), u"Idle (A/C on)");
    EXPECT_EQ(exact.baseAddress, 0x1670);
    EXPECT_EQ(exact.rowAxis, nullptr);
    EXPECT_EQ(exact.columnAxis, module.GetParameter(0));
    EXPECT_EQ(exact.cell, module.GetParameter(1));

    const MemoryMapDef& few = module.memoryMaps[1];
    EXPECT_EQ(few.rowLabels, (std::vector<DefString>{u"r0", u"r1"}));
    // Three labels for two rows and three columns: r0 and r1 fill the rows, c0 takes the first
    // column, and the remaining columns get empty labels.
    EXPECT_EQ(few.columnLabels, (std::vector<DefString>{u"c0", u"", u""}));

    EXPECT_EQ(module.memoryMaps[2].name, u"largest");
    EXPECT_EQ(module.memoryMaps[2].rowLabels.size(), 256u);
}

TEST_P(LoaderTest, UnterminatedLabelRunsToThePayloadEnd)
{
    namespace m = memory_map_record;
    // The record is built by hand so that its label area can end without a terminator.
    CRecordWriter map(m::FIXED_SIZE);
    map.PutTextField(m::NAME, m::NAME_CAPACITY, u"m");
    map.PutInt32(m::ROWS, 1);
    map.PutInt32(m::COLUMNS, 2);
    map.AppendText(u"row");
    std::vector<uint8_t> payload = map.Bytes();
    payload.insert(payload.end(), {'c', 0, 'o', 0, 'l'});  // "co" without terminator, then half a character
    CChunkStreamBuilder stream;
    stream.Header(0).Vehicle(u"A").Module(u"ECU").Record(CHUNK_MEMORY_MAP, payload);
    ASSERT_TRUE(Load(stream));
    const MemoryMapDef& loaded = OnlyModule().memoryMaps.at(0);
    EXPECT_EQ(loaded.rowLabels, std::vector<DefString>{u"row"});
    // The label runs until the payload ends. The odd trailing byte is not a character, and the
    // second column, with no text left, stays empty.
    EXPECT_EQ(loaded.columnLabels, (std::vector<DefString>{u"co", u""}));
}

TEST_P(LoaderTest, TextsStopAtTheirTerminatorOrFieldEnd)
{
    const DefString longName(70, u'x');
    CChunkStreamBuilder stream;
    stream.Header(0).Vehicle(u"A").Module(u"ECU").Parameter(longName);
    ASSERT_TRUE(Load(stream));
    // A name longer than its field is cut at 63 characters, the same length as the longest
    // embedded name.
    EXPECT_EQ(OnlyModule().parameters.front().name, DefString(63, u'x'));
}

INSTANTIATE_TEST_SUITE_P(BothSources, LoaderTest, testing::Values(ChunkSource::Memory, ChunkSource::File),
                         [](const auto& info) { return ChunkSourceName(info.param); });

TEST(ModuleDefTest, ParameterLookupsByIndexAndPointer)
{
    ModuleDef module;
    module.parameters.resize(3);
    ModuleDef other;
    other.parameters.resize(1);
    EXPECT_EQ(module.GetParameter(0), &module.parameters.front());
    EXPECT_EQ(module.GetParameter(2), &module.parameters.back());
    // An index past the end or a negative index gives null instead of throwing.
    EXPECT_EQ(module.GetParameter(3), nullptr);
    EXPECT_EQ(module.GetParameter(-1), nullptr);
    EXPECT_EQ(module.IndexOfParameter(&module.parameters.back()), 2);
    EXPECT_EQ(module.IndexOfParameter(nullptr), -1);
    // The lookup is by address, so a parameter of another module is not found, even at a position
    // that is valid there.
    EXPECT_EQ(module.IndexOfParameter(&other.parameters.front()), -1);
}

TEST(DefinitionDatabaseTest, FindUnitIgnoresLetterCase)
{
    CChunkStreamBuilder stream;
    // KPA differs from kPa only in letter case, so the lookup matches both.
    stream.Header(3).Unit(u"°C", u"°F").Unit(u"kPa", u"psig").Unit(u"KPA", u"other");
    DefinitionDatabase db;
    ASSERT_TRUE(LoadStream(ChunkSource::Memory, stream.bytes, db));
    const UnitDef* kpa = db.FindUnit(u"kpa");
    ASSERT_NE(kpa, nullptr);
    EXPECT_EQ(kpa->imperialName, u"psig") << "the first unit in list order wins";
    ASSERT_NE(db.FindUnit(u"°c"), nullptr);
    EXPECT_EQ(db.FindUnit(u"°c")->imperialName, u"°F");
    // Matching is on the whole label, so a prefix finds nothing.
    EXPECT_EQ(db.FindUnit(u"kP"), nullptr);
    EXPECT_EQ(db.FindUnit(u""), nullptr);
}

TEST(DefinitionDatabaseTest, MissingFilesAndResourcesFail)
{
    DefinitionDatabase db;
    // Each of these calls reports failure by returning false.
    EXPECT_FALSE(db.LoadFromFile("/nonexistent/definitions.blob"));
    EXPECT_FALSE(db.LoadFromResource(12345));
    EXPECT_FALSE(db.SaveToFile("/nonexistent/dir/out.blob"));
}

}  // namespace
