// Reads a chunk stream held in memory (the embedded definitions). Payloads
// point into that memory; nothing is copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "definitions/Chunk.h"

class CResChunk : public CChunk {
public:
    // The bytes must outlive the chunk.
    CResChunk(const uint8_t* data, size_t size) : m_pBase(data), m_nLength(size) {}

    void SetRecord(int32_t type, int32_t size, const uint8_t* payload) override;
    bool ReadNext() override;
    bool WriteRecord() override;
    void StepBack() override;

private:
    const uint8_t* m_pBase;
    size_t m_nLength;
    size_t m_nPosition = 0;
};
