/*
 * Encodes and decodes the little-endian integers, floats and UTF-16 texts of record payloads byte
 * by byte, so the results do not depend on the host's byte order or alignment. CRecordWriter
 * writes into a buffer that starts out sized and filled with the fill byte.
 */
#include "definitions/RecordBytes.h"

#include <bit>

int32_t ReadInt32(const uint8_t* p)
{
    return static_cast<int32_t>(ReadUInt32(p));
}

uint32_t ReadUInt32(const uint8_t* p)
{
    // The bytes 01 02 03 04 read as 0x04030201.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float ReadFloat(const uint8_t* p)
{
    return std::bit_cast<float>(ReadUInt32(p));
}

DefString ReadTextField(const uint8_t* p, size_t capacity)
{
    DefString text;
    for (size_t i = 0; i < capacity; ++i) {
        // Each code unit is stored low byte first, so a field covers 2 × capacity bytes.
        const char16_t c = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

void CRecordWriter::PutInt32(size_t offset, int32_t value)
{
    PutUInt32(offset, static_cast<uint32_t>(value));
}

void CRecordWriter::PutUInt32(size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void CRecordWriter::PutFloat(size_t offset, float value)
{
    PutUInt32(offset, std::bit_cast<uint32_t>(value));
}

void CRecordWriter::PutTextField(size_t offset, size_t capacity, const DefString& text)
{
    // Leaves room for the terminator inside the field. With capacity 8, a 10-character text keeps
    // 7 characters and a 7-character text keeps all of them.
    const size_t length = text.size() < capacity ? text.size() : capacity - 1;
    for (size_t i = 0; i < length; ++i) {
        m_bytes[offset + 2 * i] = static_cast<uint8_t>(text[i]);
        m_bytes[offset + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    m_bytes[offset + 2 * length] = 0;
    m_bytes[offset + 2 * length + 1] = 0;
}

void CRecordWriter::AppendText(const DefString& text)
{
    for (char16_t c : text) {
        if (c == 0)
            break;  // a label ends at its first terminator, as a reader sees it
        m_bytes.push_back(static_cast<uint8_t>(c));
        m_bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The terminator is appended even for an empty text, so a reader finds two zero bytes for
    // every label.
    m_bytes.push_back(0);
    m_bytes.push_back(0);
}
