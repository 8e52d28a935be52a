// Builds the object model from a chunk stream. Nesting is given only by the
// order of records: a nested reader that meets the first record of the next
// list steps back and returns. Bad records are skipped; the end of the data
// anywhere ends the load with everything read so far.
#include <array>
#include <cstdint>
#include <vector>

#include "definitions/Chunk.h"
#include "definitions/DefinitionLimits.h"
#include "definitions/Definitions.h"
#include "definitions/RecordBytes.h"
#include "definitions/RecordLayout.h"

namespace {

// No SSM1 address block exceeds 16 bits of address space, so a map of more
// cells than that is garbage; refusing it keeps a bad count from allocating
// millions of labels.
using definition_limits::MAX_MEMORY_MAP_CELLS;

std::array<float, 6> ReadCoefficients(const uint8_t* p)
{
    std::array<float, 6> c;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = ReadFloat(p + 4 * i);
    return c;
}

size_t PayloadSize(const CChunk& chunk)
{
    return static_cast<size_t>(chunk.m_nSize);
}

class CDefinitionLoader {
public:
    CDefinitionLoader(CChunk& chunk, DefinitionDatabase& database) : m_chunk(chunk), m_database(database) {}

    bool Run();

private:
    void ReadUnit();
    void ReadVehicle();
    void ReadModule(VehicleDef& vehicle);
    void ReadNamedValue(ModuleDef& module);
    void ReadParameter(ModuleDef& module);
    void ReadGroup(ModuleDef& module);
    void ReadTroubleCode(ModuleDef& module);
    void ReadMemoryMap(ModuleDef& module);

    CChunk& m_chunk;
    DefinitionDatabase& m_database;
    // Unit references by stream position; a rejected unit keeps its place as none.
    std::vector<const UnitDef*> m_unitTable;
    uint32_t m_nAnnouncedUnits = 0;
};

bool CDefinitionLoader::Run()
{
    if (!m_chunk.ReadNext())
        return false;
    if (m_chunk.m_nType != CHUNK_HEADER)
        return true;  // not a definitions stream: empty, but readable
    if (PayloadSize(m_chunk) >= header_record::UNIT_COUNT + 4)
        m_nAnnouncedUnits = ReadUInt32(m_chunk.m_pData + header_record::UNIT_COUNT);

    while (m_chunk.ReadNext()) {
        if (m_chunk.m_nType == CHUNK_UNIT)
            ReadUnit();
        else if (m_chunk.m_nType == CHUNK_VEHICLE)
            ReadVehicle();
    }
    return true;
}

void CDefinitionLoader::ReadUnit()
{
    // The table only grows as far as unit records really arrive, so a
    // garbage count in the header costs nothing.
    if (m_unitTable.size() >= m_nAnnouncedUnits)
        return;  // more units than announced: nothing can refer to them
    const UnitDef* accepted = nullptr;
    if (PayloadSize(m_chunk) == unit_record::SIZE) {
        namespace u = unit_record;
        UnitDef unit;
        unit.metricName = ReadTextField(m_chunk.m_pData + u::METRIC_NAME, u::NAME_CAPACITY);
        unit.imperialName = ReadTextField(m_chunk.m_pData + u::IMPERIAL_NAME, u::NAME_CAPACITY);
        unit.coefficients = ReadCoefficients(m_chunk.m_pData + u::COEFFICIENTS);
        m_database.units.push_back(std::move(unit));
        accepted = &m_database.units.back();
    }
    m_unitTable.push_back(accepted);
}

void CDefinitionLoader::ReadVehicle()
{
    if (PayloadSize(m_chunk) < vehicle_record::SIZE)
        return;  // its modules then fall outside any vehicle and are skipped
    namespace v = vehicle_record;
    VehicleDef& vehicle = m_database.vehicles.emplace_back();
    vehicle.name = ReadTextField(m_chunk.m_pData + v::NAME, v::NAME_CAPACITY);
    vehicle.description = ReadTextField(m_chunk.m_pData + v::DESCRIPTION, v::DESCRIPTION_CAPACITY);
    vehicle.manufacturer = ReadTextField(m_chunk.m_pData + v::MANUFACTURER, v::MANUFACTURER_CAPACITY);
    vehicle.protocol = ReadInt32(m_chunk.m_pData + v::PROTOCOL);

    while (m_chunk.ReadNext()) {
        if (m_chunk.m_nType == CHUNK_VEHICLE) {
            m_chunk.StepBack();
            return;
        }
        if (m_chunk.m_nType == CHUNK_MODULE)
            ReadModule(vehicle);
    }
}

void CDefinitionLoader::ReadModule(VehicleDef& vehicle)
{
    if (PayloadSize(m_chunk) < module_record::SIZE)
        return;
    namespace m = module_record;
    ModuleDef& module = vehicle.modules.emplace_back();
    module.name = ReadTextField(m_chunk.m_pData + m::NAME, m::NAME_CAPACITY);
    module.description = ReadTextField(m_chunk.m_pData + m::DESCRIPTION, m::DESCRIPTION_CAPACITY);
    module.reservedA = ReadUInt32(m_chunk.m_pData + m::RESERVED_A);
    module.reservedB = ReadUInt32(m_chunk.m_pData + m::RESERVED_B);

    while (m_chunk.ReadNext()) {
        switch (m_chunk.m_nType) {
        case CHUNK_VEHICLE:
        case CHUNK_MODULE:
            m_chunk.StepBack();
            return;
        case CHUNK_NAMED_VALUE:
            ReadNamedValue(module);
            break;
        case CHUNK_PARAMETER:
            ReadParameter(module);
            break;
        case CHUNK_GROUP:
            ReadGroup(module);
            break;
        case CHUNK_TROUBLE_CODE:
            ReadTroubleCode(module);
            break;
        case CHUNK_MEMORY_MAP:
            ReadMemoryMap(module);
            break;
        default:
            break;
        }
    }
}

void CDefinitionLoader::ReadNamedValue(ModuleDef& module)
{
    if (PayloadSize(m_chunk) != named_value_record::SIZE)
        return;
    namespace n = named_value_record;
    NamedValueDef& value = module.namedValues.emplace_back();
    value.name = ReadTextField(m_chunk.m_pData + n::NAME, n::NAME_CAPACITY);
    value.value1 = ReadInt32(m_chunk.m_pData + n::VALUE1);
    value.value2 = ReadInt32(m_chunk.m_pData + n::VALUE2);
}

void CDefinitionLoader::ReadParameter(ModuleDef& module)
{
    if (PayloadSize(m_chunk) < parameter_record::SIZE)
        return;
    namespace p = parameter_record;
    const uint8_t* data = m_chunk.m_pData;
    ParameterDef& parameter = module.parameters.emplace_back();
    parameter.name = ReadTextField(data + p::NAME, p::NAME_CAPACITY);
    parameter.description = ReadTextField(data + p::DESCRIPTION, p::DESCRIPTION_CAPACITY);
    parameter.bits = ReadInt32(data + p::BITS);
    parameter.decimals = ReadInt32(data + p::DECIMALS);
    parameter.address = ReadInt32(data + p::ADDRESS);
    parameter.mask = ReadInt32(data + p::MASK);
    parameter.flags = ReadInt32(data + p::FLAGS);
    parameter.coefficients = ReadCoefficients(data + p::COEFFICIENTS);
    // A reference outside the units read so far resolves to none.
    const int32_t unitIndex = ReadInt32(data + p::UNIT);
    if (unitIndex >= 0 && static_cast<size_t>(unitIndex) < m_unitTable.size())
        parameter.unit = m_unitTable[unitIndex];
}

void CDefinitionLoader::ReadGroup(ModuleDef& module)
{
    namespace g = group_record;
    const size_t size = PayloadSize(m_chunk);
    if (size < g::FIXED_SIZE)
        return;
    const int64_t count = ReadInt32(m_chunk.m_pData + g::MEMBER_COUNT);
    if (static_cast<int64_t>(size) < static_cast<int64_t>(g::FIXED_SIZE) + 4 * count)
        return;
    ParameterGroup& group = module.groups.emplace_back();
    group.name = ReadTextField(m_chunk.m_pData + g::NAME, g::NAME_CAPACITY);
    for (int64_t i = 0; i < count; ++i) {
        // Views show every member, so one that refers to nothing is left out
        // rather than kept as a null entry.
        if (ParameterDef* member = module.GetParameter(ReadInt32(m_chunk.m_pData + g::MEMBERS + 4 * i)))
            group.parameters.push_back(member);
    }
}

void CDefinitionLoader::ReadTroubleCode(ModuleDef& module)
{
    if (PayloadSize(m_chunk) != trouble_code_record::SIZE)
        return;
    namespace t = trouble_code_record;
    TroubleCodeDef& code = module.troubleCodes.emplace_back();
    code.current = module.GetParameter(ReadInt32(m_chunk.m_pData + t::CURRENT));
    code.extra = module.GetParameter(ReadInt32(m_chunk.m_pData + t::EXTRA));
    code.history = module.GetParameter(ReadInt32(m_chunk.m_pData + t::HISTORY));
    // The stored and extra bits explain the same fault as the current one.
    const DefString description = code.current ? code.current->description : DefString();
    if (code.extra)
        code.extra->description = description;
    if (code.history)
        code.history->description = description;
}

void CDefinitionLoader::ReadMemoryMap(ModuleDef& module)
{
    namespace m = memory_map_record;
    const size_t size = PayloadSize(m_chunk);
    if (size < m::FIXED_SIZE)
        return;
    const uint8_t* data = m_chunk.m_pData;
    const int64_t rows = ReadInt32(data + m::ROWS);
    const int64_t columns = ReadInt32(data + m::COLUMNS);
    if (rows < 0 || columns < 0 || rows > MAX_MEMORY_MAP_CELLS || columns > MAX_MEMORY_MAP_CELLS ||
        rows * columns > MAX_MEMORY_MAP_CELLS)
        return;

    MemoryMapDef& map = module.memoryMaps.emplace_back();
    map.name = ReadTextField(data + m::NAME, m::NAME_CAPACITY);
    map.description = ReadTextField(data + m::DESCRIPTION, m::DESCRIPTION_CAPACITY);
    map.baseAddress = ReadInt32(data + m::BASE_ADDRESS);
    map.reservedC = ReadInt32(data + m::RESERVED_C);
    map.rowAxis = module.GetParameter(ReadInt32(data + m::ROW_AXIS));
    map.columnAxis = module.GetParameter(ReadInt32(data + m::COLUMN_AXIS));
    map.cell = module.GetParameter(ReadInt32(data + m::CELL));

    // Packed labels, rows first; each runs to its terminator or the payload's end.
    size_t position = m::LABELS;
    auto readLabel = [&](std::vector<DefString>& labels) {
        const size_t units = (size - position) / 2;
        DefString label = ReadTextField(data + position, units);
        position += 2 * (label.size() + 1);
        if (position > size)
            position = size;
        labels.push_back(std::move(label));
    };
    while (map.rowLabels.size() < static_cast<size_t>(rows) && size - position >= 2)
        readLabel(map.rowLabels);
    while (map.columnLabels.size() < static_cast<size_t>(columns) && size - position >= 2)
        readLabel(map.columnLabels);
    map.rowLabels.resize(static_cast<size_t>(rows));
    map.columnLabels.resize(static_cast<size_t>(columns));
}

}  // namespace

bool DefinitionDatabase::Load(CChunk& chunk)
{
    return CDefinitionLoader(chunk, *this).Run();
}
