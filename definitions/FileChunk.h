// Reads and writes a chunk stream in a file. The caller opens the file and
// keeps owning it; the chunk owns only its payload buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "definitions/Chunk.h"

class CFileChunk : public CChunk {
public:
    explicit CFileChunk(std::FILE* file) : m_pFile(file) {}

    // Copies the payload; without one, makes a zeroed buffer of `size` bytes
    // that the caller fills through Buffer() before WriteRecord.
    void SetRecord(int32_t type, int32_t size, const uint8_t* payload) override;
    bool ReadNext() override;
    bool WriteRecord() override;
    void StepBack() override;

    uint8_t* Buffer() { return m_buffer.data(); }

private:
    bool ReadPayload(uint32_t size);

    std::FILE* m_pFile;
    std::vector<uint8_t> m_buffer;
};
