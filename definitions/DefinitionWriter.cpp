// Writes the object model as a chunk stream: header, units, then each
// vehicle with its modules and their records, in the order a loader expects.
// References are written as positions: units in list order, parameters in
// their module's list.
#include <map>

#include "definitions/Chunk.h"
#include "definitions/Definitions.h"
#include "definitions/RecordBytes.h"
#include "definitions/RecordLayout.h"

namespace {

// Writes one database into a chunk as typed records; Run must emit the units before any module,
// because parameters look up their unit positions in m_unitIndex, which that pass fills.
class CDefinitionWriter {
public:
    CDefinitionWriter(const DefinitionDatabase& database, CChunk& chunk) : m_database(database), m_chunk(chunk) {}

    bool Run();

private:
    bool Emit(int32_t type, const CRecordWriter& record);
    bool WriteModule(const ModuleDef& module);
    void PutCoefficients(CRecordWriter& record, size_t offset, const std::array<float, 6>& coefficients);

    const DefinitionDatabase& m_database;
    CChunk& m_chunk;
    // Maps each unit's address to its position in database.units; lookups are by identity, not by
    // value.
    std::map<const UnitDef*, int32_t> m_unitIndex;
};

// Copies the record's bytes into the chunk's current record, then writes it; a false return stops
// the whole save at this record.
bool CDefinitionWriter::Emit(int32_t type, const CRecordWriter& record)
{
    const std::vector<uint8_t>& bytes = record.Bytes();
    m_chunk.SetRecord(type, static_cast<int32_t>(bytes.size()), bytes.data());
    return m_chunk.WriteRecord();
}

// Coefficients are stored as consecutive four-byte floats: starting at offset 100 they occupy 100,
// 104, up to 120.
void CDefinitionWriter::PutCoefficients(CRecordWriter& record, size_t offset, const std::array<float, 6>& coefficients)
{
    for (size_t i = 0; i < coefficients.size(); ++i)
        record.PutFloat(offset + 4 * i, coefficients[i]);
}

bool CDefinitionWriter::Run()
{
    // The header carries only the two counts, written ahead of all unit and vehicle records.
    CRecordWriter header(header_record::SIZE);
    header.PutUInt32(header_record::UNIT_COUNT, static_cast<uint32_t>(m_database.units.size()));
    header.PutUInt32(header_record::VEHICLE_COUNT, static_cast<uint32_t>(m_database.vehicles.size()));
    if (!Emit(CHUNK_HEADER, header))
        return false;

    for (const UnitDef& unit : m_database.units) {
        namespace u = unit_record;
        // The size is read before the insertion, so the first unit gets 0 and the second 1,
        // matching list order.
        m_unitIndex.emplace(&unit, static_cast<int32_t>(m_unitIndex.size()));
        CRecordWriter record(u::SIZE);
        record.PutTextField(u::METRIC_NAME, u::NAME_CAPACITY, unit.metricName);
        record.PutTextField(u::IMPERIAL_NAME, u::NAME_CAPACITY, unit.imperialName);
        PutCoefficients(record, u::COEFFICIENTS, unit.coefficients);
        if (!Emit(CHUNK_UNIT, record))
            return false;
    }

    // Each vehicle record is followed directly by all records of its modules, before the next
    // vehicle record.
    for (const VehicleDef& vehicle : m_database.vehicles) {
        namespace v = vehicle_record;
        CRecordWriter record(v::SIZE);
        record.PutTextField(v::NAME, v::NAME_CAPACITY, vehicle.name);
        record.PutTextField(v::DESCRIPTION, v::DESCRIPTION_CAPACITY, vehicle.description);
        record.PutTextField(v::MANUFACTURER, v::MANUFACTURER_CAPACITY, vehicle.manufacturer);
        record.PutInt32(v::PROTOCOL, vehicle.protocol);
        if (!Emit(CHUNK_VEHICLE, record))
            return false;
        // A failure in any module ends Run with false, and no later vehicle is written.
        for (const ModuleDef& module : vehicle.modules) {
            if (!WriteModule(module))
                return false;
        }
    }
    return true;
}

// Writes the module record, then its children in a fixed order: named values, parameters, groups,
// trouble codes, memory maps.
bool CDefinitionWriter::WriteModule(const ModuleDef& module)
{
    {
        namespace m = module_record;
        CRecordWriter record(m::SIZE);
        record.PutTextField(m::NAME, m::NAME_CAPACITY, module.name);
        record.PutTextField(m::DESCRIPTION, m::DESCRIPTION_CAPACITY, module.description);
        record.PutUInt32(m::RESERVED_A, module.reservedA);
        record.PutUInt32(m::RESERVED_B, module.reservedB);
        if (!Emit(CHUNK_MODULE, record))
            return false;
    }
    for (const NamedValueDef& value : module.namedValues) {
        namespace n = named_value_record;
        CRecordWriter record(n::SIZE);
        record.PutTextField(n::NAME, n::NAME_CAPACITY, value.name);
        record.PutInt32(n::VALUE1, value.value1);
        record.PutInt32(n::VALUE2, value.value2);
        if (!Emit(CHUNK_NAMED_VALUE, record))
            return false;
    }
    for (const ParameterDef& parameter : module.parameters) {
        namespace p = parameter_record;
        CRecordWriter record(p::SIZE);
        record.PutTextField(p::NAME, p::NAME_CAPACITY, parameter.name);
        record.PutTextField(p::DESCRIPTION, p::DESCRIPTION_CAPACITY, parameter.description);
        record.PutInt32(p::BITS, parameter.bits);
        record.PutInt32(p::DECIMALS, parameter.decimals);
        record.PutInt32(p::ADDRESS, parameter.address);
        record.PutInt32(p::MASK, parameter.mask);
        record.PutInt32(p::FLAGS, parameter.flags);
        PutCoefficients(record, p::COEFFICIENTS, parameter.coefficients);
        // A null unit, or one not in the database, is absent from the map and is stored as -1.
        const auto unit = m_unitIndex.find(parameter.unit);
        record.PutInt32(p::UNIT, unit == m_unitIndex.end() ? -1 : unit->second);
        if (!Emit(CHUNK_PARAMETER, record))
            return false;
    }
    for (const ParameterGroup& group : module.groups) {
        namespace g = group_record;
        // The record's length varies: four bytes per member after the fixed part, so three members
        // need FIXED_SIZE + 12.
        CRecordWriter record(g::FIXED_SIZE + 4 * group.parameters.size());
        record.PutTextField(g::NAME, g::NAME_CAPACITY, group.name);
        record.PutInt32(g::MEMBER_COUNT, static_cast<int32_t>(group.parameters.size()));
        // The reserved field is always written as -1.
        record.PutInt32(g::RESERVED, -1);
        for (size_t i = 0; i < group.parameters.size(); ++i)
            record.PutInt32(g::MEMBERS + 4 * i, module.IndexOfParameter(group.parameters[i]));
        if (!Emit(CHUNK_GROUP, record))
            return false;
    }
    for (const TroubleCodeDef& code : module.troubleCodes) {
        namespace t = trouble_code_record;
        CRecordWriter record(t::SIZE);
        // Stores the three parameter positions; whatever IndexOfParameter returns for a parameter
        // not in the module is stored unchanged.
        record.PutInt32(t::CURRENT, module.IndexOfParameter(code.current));
        record.PutInt32(t::EXTRA, module.IndexOfParameter(code.extra));
        record.PutInt32(t::HISTORY, module.IndexOfParameter(code.history));
        if (!Emit(CHUNK_TROUBLE_CODE, record))
            return false;
    }
    for (const MemoryMapDef& map : module.memoryMaps) {
        namespace m = memory_map_record;
        // Starts at the fixed size; AppendText then grows it with all row labels followed by all
        // column labels, and the ROWS and COLUMNS counts tell a reader where the first list ends.
        CRecordWriter record(m::FIXED_SIZE);
        record.PutTextField(m::NAME, m::NAME_CAPACITY, map.name);
        record.PutTextField(m::DESCRIPTION, m::DESCRIPTION_CAPACITY, map.description);
        record.PutInt32(m::BASE_ADDRESS, map.baseAddress);
        record.PutInt32(m::RESERVED_C, map.reservedC);
        record.PutInt32(m::ROWS, static_cast<int32_t>(map.rowLabels.size()));
        record.PutInt32(m::COLUMNS, static_cast<int32_t>(map.columnLabels.size()));
        record.PutInt32(m::ROW_AXIS, module.IndexOfParameter(map.rowAxis));
        record.PutInt32(m::COLUMN_AXIS, module.IndexOfParameter(map.columnAxis));
        record.PutInt32(m::CELL, module.IndexOfParameter(map.cell));
        for (const DefString& label : map.rowLabels)
            record.AppendText(label);
        for (const DefString& label : map.columnLabels)
            record.AppendText(label);
        if (!Emit(CHUNK_MEMORY_MAP, record))
            return false;
    }
    return true;
}

}  // namespace

// Builds a writer for this call only and returns false as soon as any record fails to write.
bool DefinitionDatabase::Save(CChunk& chunk) const
{
    return CDefinitionWriter(*this, chunk).Run();
}
