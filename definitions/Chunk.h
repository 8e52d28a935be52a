// The chunk stream that carries the vehicle definitions: a sequence of
// records, each an 8-byte header (type, payload size; 32-bit little-endian)
// followed by its payload, with no padding between records.
#pragma once

#include <cstdint>

enum : int32_t {
    CHUNK_HEADER = 1,
    CHUNK_UNIT = 2,
    CHUNK_VEHICLE = 3,
    CHUNK_MODULE = 4,
    CHUNK_NAMED_VALUE = 5,
    CHUNK_PARAMETER = 6,
    CHUNK_GROUP = 8,
    CHUNK_TROUBLE_CODE = 9,
    CHUNK_MEMORY_MAP = 10,
};

// Size of the record header in front of every payload.
constexpr int32_t CHUNK_HEADER_BYTES = 8;

// A cursor over a chunk stream. It holds the current record; the four
// operations keep this slot order. Chunks are always used as locals of their
// concrete class, so the destructor is protected and not virtual.
class CChunk {
public:
    // Make (type, size, payload) the record that the next WriteRecord writes.
    virtual void SetRecord(int32_t type, int32_t size, const uint8_t* payload) = 0;
    // Read the next record; false at the end of the stream or on a truncated record.
    virtual bool ReadNext() = 0;
    // Append the current record (header and payload); false on error.
    virtual bool WriteRecord() = 0;
    // Step back over the record just read, so that ReadNext returns it again.
    virtual void StepBack() = 0;

    int32_t m_nType = 0;
    int32_t m_nSize = 0;
    const uint8_t* m_pData = nullptr;  // m_nSize bytes, valid until the next call

protected:
    CChunk() = default;
    ~CChunk() = default;
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;
};
