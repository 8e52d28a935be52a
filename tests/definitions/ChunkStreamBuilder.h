// Hand-built chunk streams for the loader and chunk tests, and loading them
// through either chunk source.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "definitions/Chunk.h"
#include "definitions/Definitions.h"
#include "definitions/FileChunk.h"
#include "definitions/RecordBytes.h"
#include "definitions/RecordLayout.h"
#include "definitions/ResChunk.h"

// Builds a chunk stream by appending records to `bytes`. Each method returns the builder so calls
// chain, and callers take `bytes` when done.
class CChunkStreamBuilder {
public:
    // Records back to back, each a header and then its payload, with nothing between them.
    std::vector<uint8_t> bytes;

    CChunkStreamBuilder& Record(int32_t type, const std::vector<uint8_t>& payload)
    {
        // Type goes at offset 0 and the payload length at offset 4. The chunk tests find payloads
        // 8 bytes after a record's start.
        CRecordWriter header(CHUNK_HEADER_BYTES);
        header.PutInt32(0, type);
        // The length written is always the payload's real size; the chunk tests build bad lengths
        // by hand instead.
        header.PutUInt32(4, static_cast<uint32_t>(payload.size()));
        bytes.insert(bytes.end(), header.Bytes().begin(), header.Bytes().end());
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }

    CChunkStreamBuilder& Header(uint32_t units, uint32_t vehicles = 0)
    {
        CRecordWriter r(header_record::SIZE);
        r.PutUInt32(header_record::UNIT_COUNT, units);
        r.PutUInt32(header_record::VEHICLE_COUNT, vehicles);
        return Record(CHUNK_HEADER, r.Bytes());
    }

    CChunkStreamBuilder& Unit(const DefString& metric, const DefString& imperial = u"", float offset = 0, float scale = 1,
                              size_t size = unit_record::SIZE)
    {
        // A size larger than the record grows the writer, so the extra bytes are zero. A smaller
        // size is cut by the resize below, giving a short record.
        CRecordWriter r(size > unit_record::SIZE ? size : unit_record::SIZE);
        r.PutTextField(unit_record::METRIC_NAME, unit_record::NAME_CAPACITY, metric);
        // An empty imperial name repeats the metric one: Unit(u"RPM") writes RPM into both fields.
        r.PutTextField(unit_record::IMPERIAL_NAME, unit_record::NAME_CAPACITY, imperial.empty() ? metric : imperial);
        r.PutFloat(unit_record::COEFFICIENTS, offset);
        // The scale follows the offset, four bytes after COEFFICIENTS.
        r.PutFloat(unit_record::COEFFICIENTS + 4, scale);
        std::vector<uint8_t> payload = r.Bytes();
        payload.resize(size);
        return Record(CHUNK_UNIT, payload);
    }

    CChunkStreamBuilder& Vehicle(const DefString& name, size_t size = vehicle_record::SIZE)
    {
        // Written at full size, then cut or padded by Cut, so tests can build truncated or padded
        // vehicle records.
        CRecordWriter r(vehicle_record::SIZE);
        r.PutTextField(vehicle_record::NAME, vehicle_record::NAME_CAPACITY, name);
        r.PutTextField(vehicle_record::MANUFACTURER, vehicle_record::MANUFACTURER_CAPACITY, u"Maker");
        r.PutInt32(vehicle_record::PROTOCOL, 4);
        return Record(CHUNK_VEHICLE, Cut(r, size));
    }

    CChunkStreamBuilder& Module(const DefString& name, size_t size = module_record::SIZE)
    {
        CRecordWriter r(module_record::SIZE);
        r.PutTextField(module_record::NAME, module_record::NAME_CAPACITY, name);
        r.PutUInt32(module_record::RESERVED_B, 65536);
        return Record(CHUNK_MODULE, Cut(r, size));
    }

    CChunkStreamBuilder& Parameter(const DefString& name, int32_t unit = -1, const DefString& description = u"",
                                   size_t size = parameter_record::SIZE)
    {
        CRecordWriter r(parameter_record::SIZE);
        r.PutTextField(parameter_record::NAME, parameter_record::NAME_CAPACITY, name);
        r.PutTextField(parameter_record::DESCRIPTION, parameter_record::DESCRIPTION_CAPACITY, description);
        r.PutInt32(parameter_record::BITS, 8);
        r.PutInt32(parameter_record::DECIMALS, 1);
        r.PutInt32(parameter_record::MASK, 0);
        r.PutInt32(parameter_record::FLAGS, 0);
        for (int i = 0; i < 6; ++i)
            r.PutFloat(parameter_record::COEFFICIENTS + 4 * i, i == 1 ? 1.0f : 0.0f);
        r.PutInt32(parameter_record::UNIT, unit);
        return Record(CHUNK_PARAMETER, Cut(r, size));
    }

    // `count` is the member count written; by default the number of members.
    CChunkStreamBuilder& Group(const DefString& name, std::initializer_list<int32_t> members,
                               std::optional<int32_t> count = std::nullopt)
    {
        // Sized for exactly the members given: FIXED_SIZE plus four bytes each, so three members
        // add twelve bytes.
        CRecordWriter r(group_record::FIXED_SIZE + 4 * members.size());
        r.PutTextField(group_record::NAME, group_record::NAME_CAPACITY, name);
        // Passing `count` lets a test write a member count that disagrees with the members stored
        // after it.
        r.PutInt32(group_record::MEMBER_COUNT, count.value_or(static_cast<int32_t>(members.size())));
        r.PutInt32(group_record::RESERVED, -1);
        size_t offset = group_record::MEMBERS;
        for (int32_t member : members) {
            r.PutInt32(offset, member);
            offset += 4;
        }
        return Record(CHUNK_GROUP, r.Bytes());
    }

    CChunkStreamBuilder& TroubleCode(int32_t current, int32_t extra, int32_t history, size_t size = trouble_code_record::SIZE)
    {
        CRecordWriter r(trouble_code_record::SIZE);
        r.PutInt32(trouble_code_record::CURRENT, current);
        r.PutInt32(trouble_code_record::EXTRA, extra);
        r.PutInt32(trouble_code_record::HISTORY, history);
        std::vector<uint8_t> payload = r.Bytes();
        payload.resize(size, 0);
        return Record(CHUNK_TROUBLE_CODE, payload);
    }

    CChunkStreamBuilder& Map(const DefString& name, int32_t rows, int32_t columns, std::initializer_list<DefString> labels,
                             int32_t rowAxis = -1, int32_t columnAxis = -1, int32_t cell = -1)
    {
        namespace m = memory_map_record;
        // Only the fixed part is sized here. AppendText adds each label after it, so the payload
        // grows with the labels.
        CRecordWriter r(m::FIXED_SIZE);
        r.PutTextField(m::NAME, m::NAME_CAPACITY, name);
        r.PutTextField(m::DESCRIPTION, m::DESCRIPTION_CAPACITY, u"");
        r.PutInt32(m::BASE_ADDRESS, 0x1670);
        r.PutInt32(m::RESERVED_C, 0);
        r.PutInt32(m::ROWS, rows);
        r.PutInt32(m::COLUMNS, columns);
        r.PutInt32(m::ROW_AXIS, rowAxis);
        r.PutInt32(m::COLUMN_AXIS, columnAxis);
        r.PutInt32(m::CELL, cell);
        for (const DefString& label : labels)
            r.AppendText(label);
        return Record(CHUNK_MEMORY_MAP, r.Bytes());
    }

private:
    // Copies the writer's bytes and sets them to `size`, dropping the tail if smaller or adding
    // zero bytes if larger.
    static std::vector<uint8_t> Cut(const CRecordWriter& r, size_t size)
    {
        std::vector<uint8_t> payload = r.Bytes();
        payload.resize(size, 0);
        return payload;
    }
};

enum class ChunkSource { Memory, File };

// A printable name for each source, for test output.
inline const char* ChunkSourceName(ChunkSource source)
{
    return source == ChunkSource::Memory ? "Memory" : "File";
}

// Loads `bytes` through a CResChunk or through a CFileChunk over a real file.
inline bool LoadStream(ChunkSource source, const std::vector<uint8_t>& bytes, DefinitionDatabase& database)
{
    if (source == ChunkSource::Memory) {
        // The memory chunk reads straight from `bytes`, whose payloads it points into. It is used
        // only inside this branch, while `bytes` is alive.
        CResChunk chunk(bytes.data(), bytes.size());
        return database.Load(chunk);
    }
    // Returns false when no temporary file can be made, the same as a failed load.
    std::FILE* file = std::tmpfile();
    if (!file)
        return false;
    // An empty stream writes nothing and leaves an empty file.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Rewound so the chunk reads from the first byte, not from where writing ended.
    std::rewind(file);
    CFileChunk chunk(file);
    const bool loaded = database.Load(chunk);
    // Closed once Load returns. A tmpfile is removed when it is closed.
    std::fclose(file);
    return loaded;
}
