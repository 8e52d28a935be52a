// Little-endian fields and fixed-width UTF-16 texts inside record payloads.
// Readers never look past the bytes they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "definitions/Definitions.h"

int32_t ReadInt32(const uint8_t* p);
uint32_t ReadUInt32(const uint8_t* p);
float ReadFloat(const uint8_t* p);

// A text field of `capacity` UTF-16 code units: the characters up to the
// terminator, or the whole field when it holds none.
DefString ReadTextField(const uint8_t* p, size_t capacity);

// The bytes after a text's terminator and the reserved bytes are written as
// this value, as in the embedded data.
constexpr uint8_t RECORD_FILL_BYTE = 0xCD;

// Builds one payload; a fresh writer is filled with RECORD_FILL_BYTE.
class CRecordWriter {
public:
    explicit CRecordWriter(size_t size) : m_bytes(size, RECORD_FILL_BYTE) {}

    void PutInt32(size_t offset, int32_t value);
    void PutUInt32(size_t offset, uint32_t value);
    void PutFloat(size_t offset, float value);
    // Cut to capacity - 1 characters and terminated.
    void PutTextField(size_t offset, size_t capacity, const DefString& text);
    // Appends a terminated text (memory map labels).
    void AppendText(const DefString& text);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
